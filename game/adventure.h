// Tallowby Episode Ten: Quendrel, as a translator emits it: every statement
// carries its source line and follows the statement protocol (runtime/statements.h).
//
// Source lines: 1-81 start-up and main loop, 84-97 describe_location,
// 99-259 run_command, 261-312 the location texts, 314-348 the solved-case
// ending, 352-388 read_command with the failure ending.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/statements.h"
#include "runtime/program_runtime.h"

namespace quendrel {

class Adventure {
public:
    explicit Adventure(ProgramRuntime& rt);
    // Lines 1 to 81; never returns (the run ends through program_end).
    [[noreturn]] void main_program();

private:
    // Title sequence and main screen.
    void draw_main_screen();
    void key_pause(int32_t drain_line, int32_t wait_line);
    void wait_for_key(int32_t line);
    void print_fitted(StringDescriptor* text);
    void print_fitted_line(StringDescriptor* text);
    void print_line(int32_t line, const char* text);
    void print_text(int32_t line, const char* text);
    void print_line(int32_t line, StringDescriptor* text);
    void empty_line(int32_t line);
    StringDescriptor* literal(const char* text);
    StringDescriptor* current_exits();

    // A program variable of the static arena, set to zero as translated code does.
    template <typename T>
    static T& program_variable(StaticArena& arena) {
        T* p = static_cast<T*>(arena.static_alloc(sizeof(T)));
        *p = T(0);
        return *p;
    }

    // Command reader and case clock, lines 352-388.
    StringDescriptor* read_command();
    // read_command's locals, made on every call.
    struct ReaderLocals;
    // Lines 356-359: both key queues emptied.
    void drain_key_queues(Statements& s, ReaderLocals& local);
    // Lines 361-368: the typed text shown again, and one key taken into it.
    void edit_typed_command(Statements& s, ReaderLocals& local);
    // Lines 371-375: the time left, and the failure ending when it has run out.
    void show_case_clock(Statements& s, ReaderLocals& local);
    [[noreturn]] void failure_ending(Statements& s);

    // Command interpreter: lines 99-102, the commands, then 258-259.
    void run_command();
    // Lines 103-142: QUIT, HELP, LOOK and INVENTORY.
    void game_commands();
    // Lines 144-172; true when the player moved (GOTO 258).
    bool move_commands();
    // Lines 176-255: the knife, the people and the evidence.
    void case_commands();
    // -1 when the command is one of `words`, else 0.
    int32_t command_is(std::initializer_list<const char*> words);
    // -1 when the player is at `place`, else 0.
    int32_t located_at(float place);
    void text_screen(std::initializer_list<std::pair<int32_t, const char*>> rows,
                     int32_t clear_line, int32_t drain_line, int32_t wait_line);

    // Locations and moves.
    void describe_location();
    bool move(std::initializer_list<std::pair<int32_t, std::pair<float, float>>> steps);

    // The solved case.
    [[noreturn]] void win_ending();

    ProgramRuntime& rt_;
    Statements s_;

    // Program variables, carved from the static arena as translated code does.
    float& location_;
    float& has_knife_;
    float& clock_minutes_;
    float& clock_seconds_;
    float& clock_total_;
    double& deadline_;
    StringDescriptor* exits_[12];
    StringDescriptor* command_;

    // Banner rows built once from their parts.
    std::string banner_[7];
};

}  // namespace quendrel
