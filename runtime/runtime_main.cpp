#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/platform/host_platform.h"
#include "runtime/runtime.h"
#include "runtime/terminal/terminal_front_end.h"
#include "runtime/window/glut_window.h"
#include "runtime/window/window_front_end.h"

namespace quendrel {

namespace {

// Removes every `option` from the command line, so that the program sees
// only its own arguments. True when there was one.
bool take_option(int& argc, char** argv, const char* option) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

// Takes --scale=K or --scale K off the command line: the whole factor the
// window shows frames at. 0 when absent (the screen's size chooses), -1
// when K is not a whole number from 1 to 64.
int32_t take_scale_option(int& argc, char** argv) {
    int32_t scale = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (std::strncmp(argv[i], "--scale=", 8) == 0) {
            value = argv[i] + 8;
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            value = i + 1 < argc ? argv[++i] : "";
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long k = std::strtol(value, &end, 10);
        scale = *value >= '0' && *value <= '9' && *end == 0 && k >= 1 && k <= 64 ? int32_t(k) : -1;
    }
    argc = kept;
    argv[argc] = nullptr;
    return scale;
}

enum class FrontEndKind { Window, Terminal, None };

// --terminal asks for the terminal; otherwise the window when a display
// answers, else the terminal when there is one.
FrontEndKind choose_front_end(bool terminal_asked) {
    if (terminal_asked) {
        if (TerminalFrontEnd::usable()) return FrontEndKind::Terminal;
        std::fprintf(stderr, "--terminal needs standard input and output to be a terminal.\n");
        return FrontEndKind::None;
    }
    if (GlutWindow::display_available()) return FrontEndKind::Window;
    if (TerminalFrontEnd::usable()) return FrontEndKind::Terminal;
    std::fprintf(stderr,
                 "Cannot open %s and standard input and output are not a terminal: set DISPLAY "
                 "to a running X server, or run in a terminal.\n",
                 GlutWindow::display_description().c_str());
    return FrontEndKind::None;
}

}  // namespace

int runtime_main(int argc, char** argv, ProgramMain program) {
    const int32_t scale = take_scale_option(argc, argv);
    if (scale < 0) {
        std::fprintf(stderr, "--scale needs a whole number from 1 to 64, as in --scale=2.\n");
        return 1;
    }
    const FrontEndKind kind = choose_front_end(take_option(argc, argv, "--terminal"));
    if (kind == FrontEndKind::None) return 1;  // the status for a display that is not available

    // Never destroyed: the threads use them until the process exit, and an
    // exit() from a library must not tear them down under the threads.
    HostPlatform& platform = *new HostPlatform;
    Runtime& runtime = *new Runtime(platform);
    runtime.window.requested_scale = scale;
    // Resolved before start-up moves to the program's folder.
    std::error_code ignored;
    const char* dump = std::getenv("QUENDREL_SHOWN_FRAMES");
    const std::filesystem::path dump_path =
        dump && *dump ? std::filesystem::absolute(dump, ignored) : std::filesystem::path();
    runtime.start_up(argc, argv, [&](const FrontEndParts& parts) -> std::unique_ptr<FrontEnd> {
        if (kind == FrontEndKind::Terminal)
            return std::make_unique<TerminalFrontEnd>(parts,
                                                      TerminalFrontEnd::options_from_environment());
        auto window = std::make_unique<WindowFrontEnd>(parts);
        // QUENDREL_SHOWN_FRAMES=path: each frame shown goes to path.N (int32 width, height,
        // pixels).
        if (!dump_path.empty()) window->presenter().dump_shown_frames_to(dump_path.string());
        return window;
    });
    runtime.start_threads(program);
    // The front-end keeps the main thread; the frame thread ends the process.
    runtime.front_end->run(argc, argv);
    return 1;  // not reached
}

}  // namespace quendrel
