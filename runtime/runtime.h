// The Runtime owns one of each subsystem, builds them in start-up order and
// hands each its collaborators. A translated program never sees it: it is
// started with the Runtime's ProgramRuntime, the program surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/console/clock.h"
#include "runtime/console/display_state.h"
#include "runtime/console/display_tables.h"
#include "runtime/console/font_select.h"
#include "runtime/console/input_editor.h"
#include "runtime/console/key_layer.h"
#include "runtime/console/key_traps.h"
#include "runtime/console/mouse_ring.h"
#include "runtime/console/screen.h"
#include "runtime/console/text_output.h"
#include "runtime/display/display_order.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/front_end.h"
#include "runtime/display/hardware_images.h"
#include "runtime/display/window_state.h"
#include "runtime/files/file_system.h"
#include "runtime/files/screen_device.h"
#include "runtime/files/text_files.h"
#include "runtime/kernel/emulated_memory.h"
#include "runtime/kernel/messages.h"
#include "runtime/kernel/object_list.h"
#include "runtime/kernel/return_stack.h"
#include "runtime/kernel/run_state.h"
#include "runtime/kernel/runtime_errors.h"
#include "runtime/kernel/threads.h"
#include "runtime/platform/platform.h"
#include "runtime/program_runtime.h"
#include "runtime/strings/format_using.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_heap.h"

namespace quendrel {

// Makes the front-end of a run from the parts it shows and feeds.
using FrontEndMaker = std::function<std::unique_ptr<FrontEnd>(const FrontEndParts&)>;

// The screen device of the file statements prints through text output.
class ScreenPrinter : public ScreenDevice {
public:
    explicit ScreenPrinter(TextOutput& text) : text_(text) {}
    void print(StringDescriptor* s, bool line_end) override { text_.print_string(s, line_end); }

private:
    TextOutput& text_;
};

// One entry of the device list.
struct InputDevice {
    std::string name, description;
    int32_t kind = 0, buttons = 0, axes = 0, wheels = 0;
};

// What start-up makes beside the subsystems, in its fixed order.
struct StartUpTables {
    // Mouse event queues of 32-byte records; start-up adds the first.
    std::unique_ptr<ObjectList> mouse_queues;
    // 16-byte file records, made in the fixed order though the file statements keep their own.
    std::unique_ptr<ObjectList> file_handles;
    // Lists of 40, 40 and 112-byte records, made in the fixed order though nothing here reads them.
    std::unique_ptr<ObjectList> lists_40a, lists_40b, lists_112;
    // The first mouse queue's ring, 65,536 entries of 12 bytes, that Runtime::mouse_ring works on.
    std::vector<uint8_t> first_mouse_ring;
    // Environment strings plus the terminating slot, counted though nothing here reads the count.
    uint32_t environment_count = 0;
    // The keyboard port latch, set to 0x81 at start-up though nothing in this program reads it.
    uint8_t keyboard_port_latch = 0;
    // The devices a device query lists (keyboard, mouse), made though nothing here asks.
    std::vector<InputDevice> input_devices;
};

class Runtime {
public:
    explicit Runtime(Platform& platform);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Start-up up to the threads, in the fixed order. Without a maker the
    // run has no screen (NullFrontEnd).
    void start_up(int argc, const char* const* argv, const FrontEndMaker& make_front_end = {});
    // Starts the program, timer and frame threads.
    void start_threads(ProgramMain program);
    // Main thread, after start_threads: the front-end shows the page and
    // delivers keys until the frame thread ends the process.
    [[noreturn]] void run_front_end(int argc, char** argv);

    // The END of a translated program: the closing prompt on the bottom
    // row, one key, then the run stops. Program thread only.
    [[noreturn]] void program_end();

    // From now on each display_frame writes the frame the builder made last
    // to path.N (N = 1, 2, ...): width and height as 32-bit words, then the
    // pixels. For tests.
    void dump_built_frames_to(const std::string& path);

    // What the program is handed: its statements' side of the subsystems below.
    ProgramRuntime& program() { return program_; }
    const StartUpTables& start_up_tables() const { return start_up_tables_; }

    // The subsystems, in construction order. Public are those the session,
    // runtime_main and the tests of start-up and shutdown reach; the program
    // reaches the rest through its ProgramRuntime. The access labels follow
    // the order, which must not change.
private:
    friend class ProgramRuntime;
    friend class ProgramMouse;
    Platform& platform;

public:
    RunState run;
    EmulatedMemory memory;

private:
    MessageBoxes boxes{platform};

public:
    RuntimeErrors errors{run, platform};

private:
    StaticArena arena{errors};

public:
    StringHeap strings{errors, memory};

private:
    StringFunctions functions{strings, errors};
    NumberText numbers{strings};
    FormatUsing format{strings, errors};
    ReturnStack return_stack{errors};
    TimerTable timers{run};

public:
    KernelThreads threads{run, platform, memory, errors, timers};
    DisplayState display;
    DisplayTables tables;
    Screen screen{errors, platform, memory, tables, display};

private:
    TextOutput text{errors, screen, platform};
    FontSelector fonts{errors, tables, screen, display};
    KeyTrapTable traps{errors, strings};

public:
    KeyLayer keys{errors, platform, memory, strings, traps};

private:
    Clock clock{errors, platform, display, keys};
    InputEditor input{errors, platform, screen, text, strings, keys};

public:
    FileSystem files{errors, strings};

private:
    ScreenPrinter screen_printer{text};
    TextFiles text_files{files, screen_printer, keys};
    FrameRing frame_ring;
    DisplayOrder display_order{errors};
    FrameBuilder frame_builder{screen, tables, display, frame_ring, display_order, boxes, platform};

public:
    WindowState window{errors, display};

private:
    HardwareCommandList hardware_commands{boxes};
    // Before the members below, so that the mouse ring's storage outlives them.
    StartUpTables start_up_tables_;
    std::unique_ptr<ObjectList> hardware_images;
    // Made by start_up over the first mouse queue's ring.
    std::unique_ptr<MouseRing> mouse_ring;
    std::unique_ptr<FrontEnd> front_end_;

public:
    StringDescriptor* start_directory = nullptr;
    StringDescriptor* program_directory = nullptr;
    StringDescriptor* command_line = nullptr;

private:
    ProgramRuntime program_{*this};

    // The frame thread's alternate passes: a frame slot, the lock keys.
    class FramePass : public FramePassWork {
    public:
        explicit FramePass(Runtime& rt) : rt_(rt) {}
        void frame_slot() override { rt_.frame_builder.frame_slot(); }
        void sync_lock_keys() override { rt_.keys.sync_lock_keys(rt_.platform.lock_key_toggles()); }

    private:
        Runtime& rt_;
    };
    FramePass frame_pass_{*this};

    StringDescriptor* read_current_directory();
    StringDescriptor* variable_from(const std::string& text);
};

}  // namespace quendrel
