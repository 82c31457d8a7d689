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
    const FrontEndKind kind = choose_front_end(take_option(argc, argv, "--terminal"));
    if (kind == FrontEndKind::None) return 1;  // the status for a display that is not available

    // Never destroyed: the threads use them until the process exit, and an
    // exit() from a library must not tear them down under the threads.
    HostPlatform& platform = *new HostPlatform;
    Runtime& runtime = *new Runtime(platform);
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
