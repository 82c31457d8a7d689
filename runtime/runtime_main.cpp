#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/platform/host_platform.h"
#include "runtime/runtime.h"
#include "runtime/terminal/terminal_front_end.h"
#if QUENDREL_WINDOW
#include "runtime/window/glut_window.h"
#include "runtime/window/window_front_end.h"
#endif

namespace quendrel {

namespace {

struct RuntimeOptions {
    bool terminal = false, help = false, version = false;
    // The whole factor the window shows frames at: 0 when absent (the
    // screen's size chooses), -1 when K is not a whole number from 1 to 64.
    int32_t scale = 0;
};

int32_t parse_scale(const char* value) {
    char* end = nullptr;
    const long k = std::strtol(value, &end, 10);
    return *value >= '0' && *value <= '9' && *end == 0 && k >= 1 && k <= 64 ? int32_t(k) : -1;
}

// The runtime's options lead the command line; the first argument that is
// not one of them, or "--", ends them. Everything after is the program's own
// (without the "--") and is left out of `argv` only up to that point, so a
// program's argument never reads as a runtime option.
RuntimeOptions take_runtime_options(int& argc, char** argv) {
    RuntimeOptions options;
    int first = 1;
    for (; first < argc; ++first) {
        const char* a = argv[first];
        if (std::strcmp(a, "--terminal") == 0) {
            options.terminal = true;
        } else if (std::strcmp(a, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            options.version = true;
        } else if (std::strncmp(a, "--scale=", 8) == 0) {
            options.scale = parse_scale(a + 8);
        } else if (std::strcmp(a, "--scale") == 0) {
            options.scale = parse_scale(first + 1 < argc ? argv[++first] : "");
        } else {
            if (std::strcmp(a, "--") == 0) ++first;
            break;
        }
    }
    int kept = 1;
    for (int i = first; i < argc; ++i) argv[kept++] = argv[i];
    argc = kept;
    argv[argc] = nullptr;
    return options;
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
#if QUENDREL_WINDOW
    if (GlutWindow::display_available()) return FrontEndKind::Window;
    if (TerminalFrontEnd::usable()) return FrontEndKind::Terminal;
    std::fprintf(stderr,
                 "Cannot open %s and standard input and output are not a terminal: set DISPLAY "
                 "to a running X server, or run in a terminal.\n",
                 GlutWindow::display_description().c_str());
#else
    // Built without the window: the terminal is the only screen.
    if (TerminalFrontEnd::usable()) return FrontEndKind::Terminal;
    std::fprintf(stderr, "Standard input and output are not a terminal: run in a terminal.\n");
#endif
    return FrontEndKind::None;
}

}  // namespace

int runtime_main(int argc, char** argv, ProgramMain program, const ProgramAbout& about) {
    const RuntimeOptions options = take_runtime_options(argc, argv);
    // Before anything opens a display or sets the terminal's modes.
    if (options.help || options.version) {
        const char* text = options.help ? about.help : about.version;
        std::fputs(text ? text : "", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.scale < 0) {
        std::fprintf(stderr, "--scale needs a whole number from 1 to 64, as in --scale=2.\n");
        return 1;
    }
    const FrontEndKind kind = choose_front_end(options.terminal);
    if (kind == FrontEndKind::None) return 1;  // the status for a display that is not available

    // Never destroyed: the threads use them until the process exit, and an
    // exit() from a library must not tear them down under the threads.
    HostPlatform& platform = *new HostPlatform;
    Runtime& runtime = *new Runtime(platform);
    runtime.window.requested_scale = options.scale;
    // Resolved before start-up moves to the program's folder.
    std::error_code ignored;
    const char* dump = std::getenv("QUENDREL_SHOWN_FRAMES");
    const std::filesystem::path dump_path =
        dump && *dump ? std::filesystem::absolute(dump, ignored) : std::filesystem::path();
    // QUENDREL_FRAME_DUMP=path: each frame the program shows goes to path.N.
    const char* built = std::getenv("QUENDREL_FRAME_DUMP");
    if (built && *built)
        runtime.dump_built_frames_to(std::filesystem::absolute(built, ignored).string());
    runtime.start_up(argc, argv, [&](const FrontEndParts& parts) -> std::unique_ptr<FrontEnd> {
        if (kind == FrontEndKind::Terminal)
            return std::make_unique<TerminalFrontEnd>(parts,
                                                      TerminalFrontEnd::options_from_environment());
#if QUENDREL_WINDOW
        auto window = std::make_unique<WindowFrontEnd>(parts);
        // QUENDREL_SHOWN_FRAMES=path: each frame shown goes to path.N (int32 width, height,
        // pixels).
        if (!dump_path.empty()) window->presenter().dump_shown_frames_to(dump_path.string());
        return window;
#else
        return nullptr;
#endif
    });
    runtime.start_threads(program);
    // The front-end keeps the main thread; the frame thread ends the process.
    // It sees the program's name only: FreeGLUT would take arguments such as
    // -display or -iconic as its own, and they are the program's.
    char* name_only[] = {argv[0], nullptr};
    int name_count = 1;
    runtime.run_front_end(name_count, name_only);
    return 1;  // not reached
}

}  // namespace quendrel
