// Number formatting on the runtime's heap beside the C library's printf
// doing the digit work the runtime's routines are built on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/strings/format_using.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_heap.h"
#include "support/test_platform.h"

namespace quendrel {
namespace {

struct ClockReading {
    float minutes, seconds;
};

// Minutes and seconds split as the game splits the remaining time, so the
// seconds carry the binary fractions a real clock shows.
constexpr double kRemaining[] = {1799.984, 1234.5671, 905.002, 600.0, 421.37, 59.999, 7.25, 0.013};
constexpr size_t kReadings = sizeof kRemaining / sizeof kRemaining[0];

ClockReading reading(double remaining) {
    const float minutes = float(std::floor(remaining / 60));
    return {minutes, float(remaining - 60 * double(minutes))};
}

constexpr float kSingles[] = {0.0f,    1.0f,     -3.25f,      0.1f,        123456.7f,
                              1.0e10f, -2.5e-7f, 3.14159265f, 16777216.0f, 9.999999e37f};
constexpr size_t kSingleCount = sizeof kSingles / sizeof kSingles[0];

struct Heap {
    TestPlatform platform;
    RunState run;
    RuntimeErrors errors{run, platform};
    EmulatedMemory memory;
    StringHeap heap{errors, memory};
    Heap() {
        heap.reset_segment();
        heap.create_permanent_strings();
    }
};

void BM_FormatClock(benchmark::State& state) {
    Heap rt;
    StringHeap& h = rt.heap;
    FormatUsing format(h, rt.errors);
    ClockReading readings[kReadings];
    for (size_t i = 0; i < kReadings; ++i) readings[i] = reading(kRemaining[i]);
    const uint32_t mark = h.temp_count();
    size_t i = 0;
    for (auto _ : state) {
        const ClockReading& r = readings[i];
        i = i + 1 == kReadings ? 0 : i + 1;
        // The game's case clock statement, then its statement-end cleanup.
        StringDescriptor* clock = h.string_new(0, false);
        StringDescriptor* tmpl = h.string_literal(" ###:##.###", 11);
        int32_t at = format.format_using_single(tmpl, r.minutes, 0, clock);
        format.format_using_single(tmpl, r.seconds, at, clock);
        benchmark::DoNotOptimize(clock->text);
        // The template is 11 characters and both values fit their fields.
        if (clock->length != 11 || rt.errors.pending()) {
            state.SkipWithError("the clock text is not what the game shows");
            break;
        }
        h.string_free(clock);
        h.temp_cleanup(mark, 0);
    }
}
BENCHMARK(BM_FormatClock);

// The exact expansion the engine takes its digits from, once per value.
void BM_ExactExpansionReference(benchmark::State& state) {
    ClockReading readings[kReadings];
    for (size_t i = 0; i < kReadings; ++i) readings[i] = reading(kRemaining[i]);
    char buf[300];
    size_t i = 0;
    for (auto _ : state) {
        const ClockReading& r = readings[i];
        i = i + 1 == kReadings ? 0 : i + 1;
        int n = std::snprintf(buf, sizeof buf, "% .255E", double(r.minutes));
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
        n = std::snprintf(buf, sizeof buf, "% .255E", double(r.seconds));
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ExactExpansionReference);

void BM_NumberTextSingle(benchmark::State& state) {
    Heap rt;
    StringHeap& h = rt.heap;
    NumberText numbers(h);
    const uint32_t mark = h.temp_count();
    size_t i = 0;
    for (auto _ : state) {
        const float v = kSingles[i];
        i = i + 1 == kSingleCount ? 0 : i + 1;
        StringDescriptor* text = numbers.number_text_single(v);
        benchmark::DoNotOptimize(text->text);
        benchmark::DoNotOptimize(text->length);
        h.temp_cleanup(mark, 0);
    }
}
BENCHMARK(BM_NumberTextSingle);

void BM_PrintfSingleReference(benchmark::State& state) {
    char buf[32];
    size_t i = 0;
    for (auto _ : state) {
        const float v = kSingles[i];
        i = i + 1 == kSingleCount ? 0 : i + 1;
        int n = std::snprintf(buf, sizeof buf, "% .6E", double(v));
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PrintfSingleReference);

}  // namespace
}  // namespace quendrel

BENCHMARK_MAIN();
