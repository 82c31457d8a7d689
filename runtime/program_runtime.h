// What a translated program's statements use of the runtime. The program
// is handed this view, not the Runtime: the frames, the front-end, the
// threads and the start-up tables are none of its business.
#pragma once

#include "runtime/console/clock.h"
#include "runtime/console/font_select.h"
#include "runtime/console/input_editor.h"
#include "runtime/console/key_layer.h"
#include "runtime/console/screen.h"
#include "runtime/console/text_output.h"
#include "runtime/display/window_state.h"
#include "runtime/files/file_system.h"
#include "runtime/kernel/return_stack.h"
#include "runtime/kernel/run_state.h"
#include "runtime/kernel/runtime_errors.h"
#include "runtime/strings/format_using.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_heap.h"

namespace quendrel {

class Runtime;

class ProgramRuntime {
public:
    explicit ProgramRuntime(Runtime& rt);

    // The checkpoint words and the error machinery.
    RunState& run;
    RuntimeErrors& errors;
    ReturnStack& return_stack;
    // Variables and strings.
    StaticArena& arena;
    StringHeap& strings;
    StringFunctions& functions;
    NumberText& numbers;
    FormatUsing& format;
    // The screen, keyboard and clock statements.
    Screen& screen;
    TextOutput& text;
    FontSelector& fonts;
    KeyLayer& keys;
    Clock& clock;
    InputEditor& input;
    WindowState& window;
    // Files and devices.
    FileSystem& files;

    // END: the closing prompt, one key, then the run stops.
    [[noreturn]] void program_end();

private:
    Runtime& runtime_;
};

}  // namespace quendrel
