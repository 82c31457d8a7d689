/*
 * Runs the ledger program. The constructor carves every program variable from the static arena.
 * main_program then loads LEDGER.DAT, sets up the F1, F10 and timer traps, draws the page, and
 * loops on SLEEP until a trap handler sets choice_. Every statement is wrapped in an s_ call
 * carrying its source line number, with target marking lines that are jumped to and when returning
 * the condition's -1/0 truth value. add_entry stops the F1 and timer traps while it reads input
 * and turns them back on before redrawing; save_and_end rewrites the file and ends the run.
 */
#include "ledger.h"

#include <cstring>

#include "runtime/console/input_types.h"

namespace ledger {

using namespace quendrel;

namespace {

// Takes sizeof(T) * count bytes from the arena and sets each element to T(0), so numeric variables
// start at zero; count must not be negative.
template <typename T>
T* program_array(StaticArena& arena, int32_t count) {
    T* p = static_cast<T*>(arena.static_alloc(sizeof(T) * uint32_t(count)));
    for (int32_t i = 0; i < count; ++i) p[i] = T(0);
    return p;
}

template <typename T>
T& program_variable(StaticArena& arena) {
    return *program_array<T>(arena, 1);
}

// The file number (#1) used by every OPEN, CLOSE, INPUT # and PRINT # below.
constexpr int32_t kFile = 1;

}  // namespace

// Line 10-11: the variables; fixed-length strings start as spaces.
Ledger::Ledger(ProgramRuntime& rt)
    : rt_(rt),
      s_(rt),
      items_(program_array<uint8_t>(rt.arena, kEntries * kItemLength)),
      prices_(program_array<float>(rt.arena, kEntries)),
      entry_(program_array<uint8_t>(rt.arena, kItemLength)),
      amount_(program_variable<float>(rt.arena)),
      count_(program_variable<int16_t>(rt.arena)),
      choice_(program_variable<int16_t>(rt.arena)),
      ticks_(program_variable<int16_t>(rt.arena)),
      total_(program_variable<float>(rt.arena)) {
    // Overwrites the zero fill, so all 20 x 16 = 320 item bytes and the 16 entry bytes read as
    // blank fixed-length strings.
    std::memset(items_, ' ', size_t(kEntries * kItemLength));
    std::memset(entry_, ' ', size_t(kItemLength));
    // head$ is a variable-length string, unlike the fixed-length item and entry buffers.
    head_ = rt.strings.string_new(0, false);
}

StringDescriptor* Ledger::literal(const char* text) { return rt_.strings.string_from_text(text); }

// Subscripts are 1-based; the conversion makes i = 0 become uint64_t(-1), so the one check sees
// too-low subscripts as very large ones. The descriptor views items_ in place, e.g. item(3) starts
// at byte 32.
StringDescriptor* Ledger::item(int32_t i) {
    const uint64_t at = rt_.errors.array_index_check(uint64_t(i - 1), kEntries);
    return rt_.strings.string_fixed(items_ + at * kItemLength, kItemLength);
}

float& Ledger::price(int32_t i) {
    return prices_[rt_.errors.array_index_check(uint64_t(i - 1), kEntries)];
}

// The flags tell set_color which arguments were given, so the unused third value is ignored.
void Ledger::color(int32_t foreground, int32_t background) {
    rt_.text.set_color(uint32_t(foreground), uint32_t(background), 0,
                       ColorArgs::Foreground | ColorArgs::Background);
}

void Ledger::locate(int32_t row, int32_t column) {
    rt_.text.set_cursor(row, column, 0, 0, 0, LocateArgs::Row | LocateArgs::Column);
}

void Ledger::main_program() {
    install_fpu_handling(rt_.errors);
    load();
    s_.run(30, [&] { rt_.keys.show_soft_keys(false); });
    s_.run(31, [&] {
        rt_.keys.on_key(1, [this] { choice_ = 1; });  // line 600
        rt_.keys.key_trap(1, TrapState::On);
    });
    s_.run(32, [&] {
        rt_.keys.on_key(10, [this] { choice_ = 10; });  // line 610
        rt_.keys.key_trap(10, TrapState::On);
    });
    s_.run(33, [&] {
        rt_.timer.on_timer(1, [this] { timer_tick(); });
        rt_.timer.set_state(TrapState::On);
    });
    s_.call(40, [&] { draw(); });
    for (;;) {
        s_.target(41, [&] { rt_.clock.sleep_statement(1, true); });
        if (s_.when(42, [&] { return choice_ == 1 ? -1 : 0; })) s_.call(42, [&] { add_entry(); });
        if (s_.when(43, [&] { return choice_ == 10 ? -1 : 0; })) save_and_end();
        // GOTO 41 is the enclosing for loop; the statement itself does no work.
        s_.run(44, [] {});
    }
}

void Ledger::load() {
    StringHeap& h = rt_.strings;
    s_.run(20, [&] {
        rt_.files.file_open(literal("LEDGER.DAT"), kOpenAppend, kAccessNone, kLockNone, kFile, 0,
                            false);
    });
    s_.run(21, [&] { rt_.files.file_close(kFile, true); });
    s_.run(22, [&] {
        rt_.files.file_open(literal("LEDGER.DAT"), kOpenInput, kAccessNone, kLockNone, kFile, 0,
                            false);
    });
    // ~ is BASIC's bitwise NOT of the -1/0 EOF value: ~(-1) is 0 and ~0 is -1.
    if (s_.when(23, [&] { return ~rt_.files.file_at_end(kFile); }))
        s_.run(23, [&] { rt_.text_files.file_line_input(kFile, head_); });
    for (;;) {
        // The & is BASIC's bitwise AND. Once 20 entries are read, the loop stops even if the file
        // holds more lines.
        const bool more = s_.when(
            24, [&] { return ~rt_.files.file_at_end(kFile) & (count_ < kEntries ? -1 : 0); });
        if (!more) break;
        s_.run(25, [&] { count_ = int16_t(count_ + 1); });
        s_.run(26, [&] {
            rt_.text_files.file_input_string(kFile, item(count_));
            rt_.text_files.file_input_number(kFile, kTypeSingle, &price(count_));
        });
        s_.run(27, [] {});
    }
    s_.run(28, [&] { rt_.files.file_close(kFile, true); });
    (void)h;
}

void Ledger::add_entry() {
    s_.run(100, [&] {
        choice_ = 0;
        rt_.keys.key_trap(1, TrapState::Stopped);
        rt_.timer.set_state(TrapState::Stopped);
    });
    if (!s_.when(101, [&] { return count_ == kEntries ? -1 : 0; })) {
        s_.run(102, [&] {
            color(14, 1);
            locate(22, 1);
            rt_.text.print_string(literal("Item? "), false);
            rt_.input.variables.clear();
            // INPUT writes straight into entry_'s 16 bytes through this fixed-length descriptor.
            rt_.input.variables.set(1, rt_.strings.string_fixed(entry_, kItemLength), kTypeString);
            rt_.input.input_editor(1, true);
        });
        s_.run(103, [&] {
            locate(23, 1);
            rt_.text.print_string(literal("Amount? "), false);
            rt_.input.variables.clear();
            rt_.input.variables.set(1, &amount_, kTypeSingle);
            rt_.input.input_editor(1, true);
        });
        s_.run(104, [&] {
            // count_ goes up first, so the new entry lands at the next 1-based slot.
            count_ = int16_t(count_ + 1);
            rt_.strings.string_assign(item(count_), rt_.strings.string_fixed(entry_, kItemLength));
            price(count_) = amount_;
        });
    }
    s_.target(110, [&] {
        rt_.keys.key_trap(1, TrapState::On);
        rt_.timer.set_state(TrapState::On);
    });
    s_.call(110, [&] { draw(); });
}

void Ledger::save_and_end() {
    StringHeap& h = rt_.strings;
    StringFunctions& fn = rt_.functions;
    s_.target(300, [&] {
        rt_.files.file_open(literal("LEDGER.DAT"), kOpenOutput, kAccessNone, kLockNone, kFile, 0,
                            false);
    });
    s_.run(301,
           [&] { rt_.text_files.file_print_text(kFile, literal("LEDGER"), false, false, true); });
    for (int32_t i = 1; i <= count_; ++i) {
        s_.loop_head(302);
        s_.run(303, [&] {
            // CHR$(34) is a double quote, so an item "bread" padded to 16 is written as "bread",
            // followed by its amount with leading spaces trimmed.
            StringDescriptor* quote = fn.char_string(34);
            StringDescriptor* quoted =
                h.string_concat(h.string_concat(quote, fn.trim_right(item(i))), fn.char_string(34));
            rt_.text_files.file_print_text(kFile, h.string_concat(quoted, literal(",")), false,
                                           false, false);
            rt_.text_files.file_print_text(
                kFile, fn.trim_left(rt_.numbers.number_text_single(price(i))), false, false, true);
        });
        s_.run(304, [] {});
    }
    s_.run(305, [&] { rt_.files.file_close(kFile, true); });
    s_.run(306, [&] {
        color(7, 0);
        rt_.text.clear_screen(0, 0, ClsArgs::None);
    });
    s_.run(307, [&] {
        rt_.text.print_string(literal("Saved"), false);
        rt_.text.print_string(rt_.numbers.number_text_i16(count_), false);
        rt_.text.print_string(literal(" entries."), true);
    });
    s_.run(308, [] {});
    rt_.program_end();
}

void Ledger::draw() {
    StringHeap& h = rt_.strings;
    s_.target(500, [&] {
        color(15, 1);
        rt_.text.clear_screen(0, 0, ClsArgs::None);
    });
    s_.run(501, [&] {
        rt_.text.print_string(literal(" Ledger   F1 add an entry   F10 save and end"), true);
    });
    s_.run(502, [&] {
        color(7, 1);
        total_ = 0;
    });
    for (int32_t i = 1; i <= count_; ++i) {
        s_.loop_head(503);
        s_.run(504, [&] {
            locate(2 + i, 3);
            StringDescriptor* line = h.string_new(0, false);
            // The backslash field is 16 wide (two backslashes and 14 spaces), matching
            // kItemLength; the full template is 25 characters.
            StringDescriptor* tmpl = h.string_literal("\\              \\ #####.##", 25);
            // The returned position lets the second call carry on into the #####.## field of the
            // same template.
            const int32_t at = rt_.format.format_using(tmpl, 0, line, item(i));
            rt_.format.format_using_single(tmpl, price(i), at, line);
            rt_.text.print_string(line, true);
            // The line comes from string_new, not from a statement temporary, so it is freed here.
            h.string_free(line);
        });
        s_.run(505, [&] { total_ += price(i); });
        s_.run(506, [] {});
    }
    s_.run(507, [&] {
        color(14, 1);
        // The entries sit on rows 3 to 2 + count, so the total skips one row; with count 2 it
        // lands on row 6.
        locate(4 + count_, 3);
        StringDescriptor* line = h.string_new(0, false);
        StringDescriptor* tmpl = h.string_literal("Total            #####.##", 25);
        rt_.format.format_using_single(tmpl, total_, 0, line);
        rt_.text.print_string(line, true);
        h.string_free(line);
    });
}

void Ledger::timer_tick() {
    StringHeap& h = rt_.strings;
    int32_t row = 0, column = 0;
    s_.target(700, [&] {
        ticks_ = int16_t(ticks_ + 1);
        row = rt_.text.current_row();
        column = rt_.text.current_column();
    });
    s_.run(701, [&] {
        color(11, 1);
        locate(1, 66);
        StringDescriptor* line = h.string_new(0, false);
        StringDescriptor* tmpl = h.string_literal("open ####s", 10);
        rt_.format.format_using_int64(tmpl, ticks_, 0, line);
        rt_.text.print_string(line, false);
        h.string_free(line);
    });
    s_.run(702, [&] {
        color(15, 1);
        locate(row, column);
    });
}

void ledger_main(ProgramRuntime& rt) {
    // Lives for the rest of the run: the program never returns.
    auto* program = new Ledger(rt);
    program->main_program();
}

}  // namespace ledger
