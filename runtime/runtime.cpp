#include "runtime/runtime.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/kernel/startup.h"

extern char** environ;

namespace quendrel {

Runtime::Runtime(Platform& p) : platform(p) {
    traps.set_soft_key_redraw(&text);
    text.set_soft_key_texts(&traps);
    threads.set_frame_work(&frame_pass_);
    clock.set_frame_source(&frame_builder);
    keys.set_window(&window);
    // The checkpoint runs the program's timer handlers.
    errors.set_event_source(RuntimeErrors::EventKind::Timer, &timers);
}

void Runtime::run_front_end(int argc, char** argv) {
    front_end_->run(argc, argv);
    std::abort();  // not reached: a front-end's run never returns
}

StringDescriptor* Runtime::variable_from(const std::string& text) {
    StringDescriptor* s = strings.string_new(0, false);
    StringDescriptor* t = strings.string_new(uint32_t(text.size()), true);
    std::memcpy(t->text, text.data(), text.size());
    return strings.string_assign(s, t);
}

StringDescriptor* Runtime::read_current_directory() {
    std::string dir;
    if (!platform.current_directory(dir)) {
        errors.raise_error(ErrorCode::InternalError);
        return variable_from("");
    }
    return variable_from(dir);
}

void Runtime::start_up(int count, const char* const* values, const FrontEndMaker& make_front_end) {
    // A write to a pipe whose reader has gone is an error the statement
    // reports, never the end of the run; the runtime starts no children
    // that could inherit the setting unawares.
    signal(SIGPIPE, SIG_IGN);

    // No frame is held yet.
    frame_ring.reset();

    // Object lists, and the first mouse queue.
    start_up_tables_.mouse_queues = std::make_unique<ObjectList>(boxes, 32, false);
    start_up_tables_.file_handles = std::make_unique<ObjectList>(boxes, 16, false);
    start_up_tables_.lists_40a = std::make_unique<ObjectList>(boxes, 40, false);
    start_up_tables_.lists_40b = std::make_unique<ObjectList>(boxes, 40, false);
    start_up_tables_.lists_112 = std::make_unique<ObjectList>(boxes, 112, false);
    hardware_images = std::make_unique<ObjectList>(boxes, 80, true);
    start_up_tables_.mouse_queues->list_add();
    start_up_tables_.first_mouse_ring.assign(65536u * 12u, 0);
    mouse_ring = std::make_unique<MouseRing>(start_up_tables_.first_mouse_ring.data());
    const FrontEndParts parts{
        run,     platform,   boxes,         keys,   *mouse_ring,      screen,
        display, frame_ring, display_order, window, *hardware_images, hardware_commands};
    if (make_front_end) front_end_ = make_front_end(parts);
    if (!front_end_) front_end_ = std::make_unique<NullFrontEnd>(platform);
    // From here on its message boxes and lock keys are the platform's.
    platform.set_front_end(front_end_.get());

    // Timer 0 exists but is switched off.
    timers.timer(0).allocated = true;
    timers.timer(0).on = false;

    start_up_tables_.environment_count = 1;  // the terminating empty slot counts
    for (char** e = environ; e && *e; ++e) ++start_up_tables_.environment_count;

    start_up_tables_.keyboard_port_latch = 0x81;

    memory.zero();
    strings.reset_segment();
    strings.create_permanent_strings();

    start_directory = read_current_directory();
    std::string folder = program_directory_of(platform.executable_path());
    if (!folder.empty()) platform.change_directory(folder);
    program_directory = read_current_directory();

    command_line = variable_from(join_command_line(count, values));

    take_time_base(platform, run);

    // Lock and modifier keys as the system has them; the key buffer empty.
    keys.start_up(platform.lock_key_states());

    // Fonts, palettes and metrics before the first image; then the text screen.
    tables.init_display_tables();
    screen.start_up();

    // The shutdown closes every file the program left open.
    threads.set_close_files([this] { files.close_all(); });

    start_up_tables_.input_devices = {
        {"Keyboard", "[KEYBOARD][BUTTON]", 2, 512, 0, 0},
        {"Mouse", "[MOUSE][BUTTON][AXIS][WHEEL]", 3, 3, 2, 3},
    };
}

void Runtime::dump_built_frames_to(const std::string& path) {
    clock.set_after_display([this, path, sequence = 0]() mutable {
        // Display is manual and only this thread builds, so the newest
        // picture's pixels stay as they are while they are written out.
        const int i = frame_ring.most_recent_picture();
        if (i < 0) return;
        const SoftwareFrame& f = frame_ring.frame(i);
        const std::string final_path = path + "." + std::to_string(++sequence);
        const std::string temporary = final_path + ".tmp";
        FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out) return;
        const int32_t size[2] = {f.width, f.height};
        std::fwrite(size, sizeof size, 1, out);
        std::fwrite(f.pixels.get(), 4, size_t(f.width) * size_t(f.height), out);
        std::fclose(out);
        std::rename(temporary.c_str(), final_path.c_str());
    });
}

void Runtime::start_threads(ProgramMain program) {
    threads.start([this, program] { program(program_); });
}

}  // namespace quendrel
