// A small ledger, as a translator emits it: every statement carries its
// source line and follows the statement protocol (runtime/statements.h).
// The entries live in LEDGER.DAT in the current folder: a header line, then
// one WRITE # line per entry (the item in quotes, then the amount).
//
// The source, one statement a line number:
//
//  10 DIM entry AS STRING * 16, amount AS SINGLE
//  11 DIM item(1 TO 20) AS STRING * 16, price(1 TO 20) AS SINGLE
//  20 OPEN "LEDGER.DAT" FOR APPEND AS #1
//  21 CLOSE #1
//  22 OPEN "LEDGER.DAT" FOR INPUT AS #1
//  23 IF NOT EOF(1) THEN LINE INPUT #1, head$
//  24 DO WHILE NOT EOF(1) AND count < 20
//  25   count = count + 1
//  26   INPUT #1, item(count), price(count)
//  27 LOOP
//  28 CLOSE #1
//  30 KEY OFF
//  31 ON KEY(1) GOSUB 600: KEY(1) ON
//  32 ON KEY(10) GOSUB 610: KEY(10) ON
//  33 ON TIMER(1) GOSUB 700: TIMER ON
//  40 GOSUB 500
//  41 SLEEP 1
//  42 IF choice = 1 THEN GOSUB 100
//  43 IF choice = 10 THEN 300
//  44 GOTO 41
// 100 choice = 0: KEY(1) STOP: TIMER STOP
// 101 IF count = 20 THEN 110
// 102 COLOR 14, 1: LOCATE 22, 1: INPUT "Item"; entry
// 103 LOCATE 23, 1: INPUT "Amount"; amount
// 104 count = count + 1: item(count) = entry: price(count) = amount
// 110 KEY(1) ON: TIMER ON: GOSUB 500: RETURN
// 300 OPEN "LEDGER.DAT" FOR OUTPUT AS #1
// 301 PRINT #1, "LEDGER"
// 302 FOR i = 1 TO count
// 303   WRITE #1, RTRIM$(item(i)), price(i)
// 304 NEXT
// 305 CLOSE #1
// 306 COLOR 7, 0: CLS
// 307 PRINT "Saved"; count; "entries."
// 308 END
// 500 COLOR 15, 1: CLS
// 501 PRINT " Ledger   F1 add an entry   F10 save and end"
// 502 COLOR 7, 1: total = 0
// 503 FOR i = 1 TO count
// 504   LOCATE 2 + i, 3: PRINT USING "\              \ #####.##"; item(i); price(i)
// 505   total = total + price(i)
// 506 NEXT
// 507 COLOR 14, 1: LOCATE 4 + count, 3: PRINT USING "Total            #####.##"; total
// 508 RETURN
// 600 choice = 1: RETURN
// 610 choice = 10: RETURN
// 700 ticks = ticks + 1: r = CSRLIN: c = POS(0)
// 701 COLOR 11, 1: LOCATE 1, 66: PRINT USING "open ####s"; ticks;
// 702 COLOR 15, 1: LOCATE r, c: RETURN
#pragma once

#include <cstdint>

#include "runtime/program_runtime.h"
#include "runtime/statements.h"

namespace ledger {

using quendrel::ProgramRuntime;
using quendrel::Statements;
using quendrel::StringDescriptor;

class Ledger {
public:
    static constexpr int32_t kEntries = 20;
    static constexpr int32_t kItemLength = 16;

    explicit Ledger(ProgramRuntime& rt);
    // Lines 10 to 44; never returns (the run ends through END).
    [[noreturn]] void main_program();

private:
    void load();                       // lines 20-28
    void add_entry();                  // lines 100-110
    [[noreturn]] void save_and_end();  // lines 300-308
    void draw();                       // lines 500-508
    void timer_tick();                 // lines 700-702

    StringDescriptor* literal(const char* text);
    StringDescriptor* item(int32_t i);  // item(i), a fixed-length string
    float& price(int32_t i);
    void color(int32_t foreground, int32_t background);
    void locate(int32_t row, int32_t column);

    ProgramRuntime& rt_;
    Statements s_;

    // Program variables, carved from the static arena.
    uint8_t* items_;  // kEntries x kItemLength bytes
    float* prices_;
    uint8_t* entry_;  // kItemLength bytes
    float& amount_;
    int16_t& count_;
    int16_t& choice_;
    int16_t& ticks_;
    float& total_;
    StringDescriptor* head_;
};

// The translated program's main routine.
void ledger_main(ProgramRuntime& rt);

}  // namespace ledger
