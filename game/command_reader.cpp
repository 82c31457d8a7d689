// read_command: the timed command reader with the case clock, lines 352-388.
#include <cmath>

#include "game/adventure.h"
#include "game/story.h"

namespace quendrel {

// Holds references into the static arena plus three heap strings. read_command builds a fresh set
// on each call and releases it before returning, so none of these values carry over between
// commands.
struct Adventure::ReaderLocals {
    float& start_column;
    float& start_row;
    float& key_code;
    long double& remaining;
    float& shown_minutes;
    float& shown_seconds;
    StringDescriptor* input_text;
    StringDescriptor* drained;
    StringDescriptor* result;
};

StringDescriptor* Adventure::read_command() {
    StringHeap& h = rt_.strings;
    TextOutput& text = rt_.text;
    Statements s(rt_);  // the reader's own temporary mark

    // Locals, fresh on every call.
    StaticArena& arena = rt_.arena;
    // The arena position and string segment top are saved before the locals are made. They are
    // restored at the end, so each call's locals are released together.
    uint8_t* const saved_arena = arena.current();
    const uint32_t saved_segment_top = h.segment_top();
    ReaderLocals local{
        .start_column = program_variable<float>(arena),
        .start_row = program_variable<float>(arena),
        .key_code = program_variable<float>(arena),
        .remaining = program_variable<long double>(arena),
        .shown_minutes = program_variable<float>(arena),
        .shown_seconds = program_variable<float>(arena),
        .input_text = h.string_new(0, false),
        .drained = h.string_new(0, false),
        .result = h.string_new(0, false),
    };

    // Captures the cursor where run_command's "> " prompt left it, so every redraw of the typed
    // text lands in the same spot.
    s.run(352, [&] { local.start_column = float(text.current_column()); });
    s.run(353, [&] { local.start_row = float(text.current_row()); });
    s.run(354, [] {});
    s.run(355, [&] { rt_.screen.page_copy(0, 1); });
    drain_key_queues(s, local);

    for (;;) {
        if (s.loop_head(360)) continue;
        edit_typed_command(s, local);
        show_case_clock(s, local);
        s.run(376, [&] { rt_.clock.display_frame(); });
        int32_t entered = 0;
        // Key code 13 is Enter. It ends the loop, and so does a pending error.
        s.run(379, [&] { entered = local.key_code == 13 ? -1 : 0; });
        if (entered || rt_.errors.pending()) break;
    }

    s.run(380, [&] { h.string_assign(local.result, local.input_text); });
    s.run(381, [&] { rt_.clock.auto_display(); });
    s.run(382, [] {});  // RETURN

    h.string_free(local.input_text);
    h.string_free(local.drained);
    h.set_segment_top(saved_segment_top);
    arena.release_to(saved_arena);
    return h.string_make_temporary(local.result);
}

void Adventure::drain_key_queues(Statements& s, ReaderLocals& local) {
    StringHeap& h = rt_.strings;
    StringFunctions& fn = rt_.functions;
    // Each pass takes one key-hit event and two characters.
    for (;;) {
        if (s.loop_head(356)) continue;
        s.run(357, [&] { local.key_code = float(rt_.keys.key_hit()); });
        s.run(358, [&] { h.string_assign(local.drained, rt_.keys.poll_key()); });
        int32_t done = 0;
        s.run(359, [&] {
            // The drain ends only when key_hit gave 0 and a further poll_key is also empty: -1 &
            // -1 gives -1.
            int32_t none = local.key_code == 0 ? -1 : 0;
            done = h.temp_cleanup(s.mark(),
                                  none & fn.string_equal(rt_.keys.poll_key(), h.empty_string()));
        });
        if (done || rt_.errors.pending()) break;
    }
}

void Adventure::edit_typed_command(Statements& s, ReaderLocals& local) {
    StringHeap& h = rt_.strings;
    StringFunctions& fn = rt_.functions;
    StringDescriptor* const input_text = local.input_text;
    float& key_code = local.key_code;
    s.run(361, [&] { rt_.clock.frame_limit(30); });
    s.run(362, [&] { rt_.screen.page_copy(1, 0); });
    s.run(363, [&] {
        rt_.text.set_cursor(int32_t(std::lrint(local.start_row)),
                            int32_t(std::lrint(local.start_column)), 0, 0, 0,
                            LocateArgs::Row | LocateArgs::Column);
    });
    s.run(363, [&] { print_fitted_line(input_text); });
    s.run(364, [&] { key_code = float(rt_.keys.key_hit()); });

    // Backspace (8) drops the last character of the typed text.
    if (s.when(365, [&] { return key_code == 8 ? -1 : 0; }))
        s.run(366, [&] {
            h.string_assign(input_text, fn.left_string(input_text, input_text->length - 1));
        });
    // Only A-Z, a-z and space are accepted. Each is appended and the whole text upper-cased, so
    // key 97 adds "A"; digits and punctuation are ignored.
    const bool letter =
        (key_code >= 65 && key_code <= 90) || (key_code >= 97 && key_code <= 122) || key_code == 32;
    if (s.when(367, [&] { return letter ? -1 : 0; }))
        s.run(368, [&] {
            h.string_assign(input_text,
                            fn.upper_case(h.string_concat(
                                input_text, fn.char_string(int32_t(std::lrint(key_code))))));
        });
}

void Adventure::show_case_clock(Statements& s, ReaderLocals& local) {
    StringHeap& h = rt_.strings;
    TextOutput& text = rt_.text;
    s.run(371, [&] {
        local.remaining = (long double)(deadline_ - rt_.clock.timer_seconds(0.001, true));
    });
    // For example, 1234.5 seconds left gives floor(1234.5/60) = 20 minutes, and then 1234.5 - 1200
    // = 34.5 seconds.
    s.run(372, [&] { local.shown_minutes = float(std::floor(local.remaining / 60)); });
    s.run(373, [&] {
        local.shown_seconds = float(local.remaining - 60 * (long double)local.shown_minutes);
    });
    // The clock is drawn at row 2, column 32, on every pass.
    s.run(374, [&] { text.set_cursor(2, 32, 0, 0, 0, LocateArgs::Row | LocateArgs::Column); });
    s.run(374, [&] {
        StringDescriptor* clock = h.string_new(0, false);
        StringDescriptor* tmpl = h.string_literal(" ###:##.###", 11);
        int32_t at = rt_.format.format_using_single(tmpl, local.shown_minutes, 0, clock);
        // The second call starts at the position the first one returned, so minutes and seconds
        // end up in the same clock string.
        rt_.format.format_using_single(tmpl, local.shown_seconds, at, clock);
        text.print_string(clock, true);
        h.string_free(clock);
    });
    // This check comes after the clock is drawn, so the ending follows the last display.
    if (s.when(375, [&] { return local.remaining <= 0 ? -1 : 0; })) failure_ending(s);
}

// Shows two rows, presents the frame and then ends the run.
void Adventure::failure_ending(Statements& s) {
    s.target(383);
    s.run(384, [&] { rt_.text.clear_screen(0, 0, ClsArgs::None); });
    s.run(385, [&] { print_fitted_line(literal(story::kFailFirst)); });
    s.run(386, [&] { print_fitted_line(literal(story::kFailSecond)); });
    s.run(387, [&] { rt_.clock.display_frame(); });
    rt_.program_end();
}

}  // namespace quendrel
