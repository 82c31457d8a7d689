#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/platform/host_platform.h"
#include "runtime/runtime.h"
#include "runtime/window/window_front_end.h"

namespace quendrel {

int runtime_main(int argc, char** argv, ProgramMain program) {
    // Never destroyed: the threads use them until the process exit, and an
    // exit() from a library must not tear them down under the threads.
    HostPlatform& platform = *new HostPlatform;
    Runtime& runtime = *new Runtime(platform);
    // Resolved before start-up moves to the program's folder.
    std::error_code ignored;
    const char* dump = std::getenv("QUENDREL_SHOWN_FRAMES");
    const std::filesystem::path dump_path =
        dump && *dump ? std::filesystem::absolute(dump, ignored) : std::filesystem::path();
    runtime.start_up(argc, argv, [&](const FrontEndParts& parts) {
        auto window = std::make_unique<WindowFrontEnd>(parts);
        // QUENDREL_SHOWN_FRAMES=path: each frame shown goes to path.N (int32 width, height, pixels).
        if (!dump_path.empty()) window->presenter().dump_shown_frames_to(dump_path.string());
        return window;
    });
    runtime.start_threads(program);
    // The front-end keeps the main thread; the frame thread ends the process.
    runtime.front_end->run(argc, argv);
    return 1;  // not reached
}

}  // namespace quendrel
