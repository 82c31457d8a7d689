/*
 * Tests the start-up helpers: joining arguments into a command line, cutting the program directory
 * from a path, and take_time_base. take_time_base ties the processor clock to the start of a
 * calendar second and records the milliseconds since midnight, and milliseconds_since_midnight
 * checks it. The last test runs Runtime::start_up on a TestPlatform and checks the directories,
 * strings, tables and screen page it leaves.
 */
#include "runtime/kernel/startup.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "support/test_platform.h"

namespace quendrel {
namespace {

// Argument 0 is the program name and is never joined, so an argc of 0 or 1 gives the empty string.
// An argument holding a space is kept whole.
TEST(StartupTest, CommandLineJoinsArgumentsWithSingleSpaces) {
    const char* none[] = {"quendrel"};
    EXPECT_EQ(join_command_line(1, none), "");
    EXPECT_EQ(join_command_line(0, none), "");
    const char* two[] = {"quendrel", "first", "second part"};
    EXPECT_EQ(join_command_line(3, two), "first second part");
}

TEST(StartupTest, ProgramDirectoryCutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/opt/quendrel/bin/quendrel", "/opt/quendrel/bin"},
        {"C:\\GAMES\\QUENDREL.EXE", "C:\\GAMES"},
        {"C:QUENDREL.EXE", "C:"},
        {"D:\\a/b:c", "D:\\a/b:"},
        {"/quendrel", "/"},
        {"quendrel", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(program_directory_of(c.path), c.folder) << c.path;
}

// The base is the clock reading minus the calendar milliseconds past the second, for example 50000
// − 250 = 49750. The subtraction is unsigned, so 100 − 700 wraps to 0xFFFFFDA8. After a moved
// clock the steady reread gives 50003 − 400.
TEST(StartupTest, TimeBaseLiesOnTheStartOfTheCalendarSecondWithoutWaiting) {
    const int32_t at_10_30_15 = (10 * 3600 + 30 * 60 + 15) * 1000;
    struct Case {
        const char* name;
        uint32_t clock, past;  // processor clock and calendar milliseconds at the read
        uint32_t clock_moves;  // how far the clock moves during the first read
        uint32_t expected_base;
    } cases[] = {
        {"on the second", 50000, 0, 0, 50000},
        {"a quarter past", 50000, 250, 0, 49750},
        {"just before the next", 50000, 999, 0, 49001},
        // The second began before the clock's zero: the base wraps.
        {"before the clock's zero", 100, 700, 0, 0xFFFFFDA8u},
        // The clock moved during the first read: the pair is read again and
        // the base comes from the second, steady reading.
        {"clock moved while read", 50000, 400, 3, 50003 - 400},
    };
    for (const Case& c : cases) {
        TestPlatform platform;
        platform.local = {2026, 12, 11, 10, 30, 15};
        platform.calendar_milliseconds = c.past;
        platform.clock_moves_on_next_calendar_read = c.clock_moves;
        platform.set_clock_ms(c.clock);
        platform.sleeps_advance_clock = true;
        RunState run;
        take_time_base(platform, run);
        EXPECT_EQ(uint32_t(run.clock_base_ms), c.expected_base) << c.name;
        EXPECT_EQ(run.midnight_base_ms, at_10_30_15) << c.name;
        // Read at once, the clock tells the milliseconds past the second,
        // and the next second starts exactly when the calendar's does.
        const uint32_t now = platform.clock_ms();
        // now − base is taken unsigned, so in the wrapped case it still gives the small elapsed
        // time past the second.
        EXPECT_EQ(milliseconds_since_midnight(platform, run),
                  at_10_30_15 + int64_t(now - c.expected_base))
            << c.name;
        // One second after the base, every case, the wrapped one included, reads exactly one
        // second past 10:30:15.
        platform.set_clock_ms(c.expected_base + 1000);
        EXPECT_EQ(milliseconds_since_midnight(platform, run), at_10_30_15 + 1000) << c.name;
    }
}

// When local time fails, only midnight_base_ms falls back to 0, and the base still subtracts the
// 300 calendar milliseconds. When the calendar fails as well, the base is the clock reading
// itself.
TEST(StartupTest, TimeBaseWithoutCalendarOrLocalTimeStartsAtMidnight) {
    TestPlatform platform;
    platform.set_clock_ms(50000);
    platform.calendar_milliseconds = 300;
    platform.local_fails = true;
    RunState run;
    take_time_base(platform, run);
    EXPECT_EQ(run.midnight_base_ms, 0);
    EXPECT_EQ(run.clock_base_ms, 49700);
    platform.calendar_fails = true;
    take_time_base(platform, run);
    EXPECT_EQ(run.midnight_base_ms, 0);
    EXPECT_EQ(run.clock_base_ms, 50000);
}

// start_up changes into the executable's folder and keeps both that folder and the former working
// directory. The command line is built only from the arguments after the program name.
TEST(StartupTest, RuntimeStartUpPreparesTheTables) {
    TestPlatform platform;
    platform.executable = "/games/tallowby/quendrel";
    platform.directory = "/home/player";
    Runtime rt(platform);
    const char* args[] = {"quendrel", "--seat", "14 C"};
    rt.start_up(3, args);
    // Text is built from the descriptor's bytes and its length field rather than from a
    // terminator.
    auto str = [](StringDescriptor* d) {
        return std::string(reinterpret_cast<char*>(d->text), size_t(d->length));
    };
    EXPECT_EQ(str(rt.start_directory), "/home/player");
    EXPECT_EQ(platform.directory_changes, std::vector<std::string>{"/games/tallowby"});
    EXPECT_EQ(str(rt.program_directory), "/games/tallowby");
    EXPECT_EQ(str(rt.command_line), "--seat 14 C");
    EXPECT_EQ(str(rt.strings.space_string_1()), " ");
    EXPECT_EQ(rt.strings.empty_string()->length, 0);
    const StartUpTables& tables = rt.start_up_tables();
    EXPECT_EQ(tables.keyboard_port_latch, 0x81);
    EXPECT_EQ(tables.mouse_queues->count(), 1);
    EXPECT_GE(tables.environment_count, 1u);
    EXPECT_EQ(tables.input_devices.size(), 2u);
    ASSERT_NE(rt.screen.display_page(), nullptr);
    EXPECT_EQ(rt.screen.display_page()->width, 80);
    EXPECT_EQ(rt.screen.display_page()->height, 25);
    EXPECT_EQ(rt.tables.default_palette_256[6], 0xFFAA5500u);
    EXPECT_EQ(rt.run.pending_error.load(), 0);
}

}  // namespace
}  // namespace quendrel
