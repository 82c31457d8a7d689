// Feeds arbitrary file contents to INPUT # of strings and numbers (and LINE
// INPUT #, INPUT$): nothing may crash, and the position must never pass the
// end of the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/console/input_types.h"
#include "runtime/files/file_system.h"
#include "runtime/files/text_files.h"
#include "support/test_platform.h"

namespace quendrel {
namespace {

// Discards all screen output.
class NoScreen : public ScreenDevice {
public:
    void print(StringDescriptor*, bool) override {}
};
// Never delivers a key: each poll returns a new empty temporary.
class NoKeys : public KeySource {
public:
    explicit NoKeys(StringHeap& heap) : heap_(heap) {}
    StringDescriptor* poll_key() override { return heap_.string_new(0, true); }

private:
    StringHeap& heap_;
};

// Eleven types, matching the % 11 that picks among them below.
constexpr int32_t kTypes[] = {kTypeInt8,   kTypeUInt8,  kTypeInt16,   kTypeUInt16,
                              kTypeInt32,  kTypeUInt32, kTypeInt64,   kTypeUInt64,
                              kTypeSingle, kTypeDouble, kTypeExtended};

// Members are built in declaration order, and each initializer uses the members above it.
// Reordering them would hand an object an unbuilt dependency.
struct World {
    TestPlatform platform;
    RunState run;
    RuntimeErrors errors{run, platform};
    EmulatedMemory memory;
    StringHeap heap{errors, memory};
    FileSystem files{errors, heap};
    NoScreen screen;
    NoKeys keys{heap};
    TextFiles text{files, screen, keys};
    // A non-temporary string that every string read assigns into.
    StringDescriptor* variable = heap.string_new(0, false);
    StringDescriptor* name = nullptr;
    std::string path;

    // mkdtemp fills in the X's. The shared-memory folder is tried first, then /tmp, and the run
    // aborts if neither can be made.
    World() {
        // Memory-backed when the machine has it: the file is rewritten per run.
        char pattern[] = "/dev/shm/quendrel-fuzz-XXXXXX";
        char fallback[] = "/tmp/quendrel-fuzz-XXXXXX";
        char* folder = mkdtemp(pattern);
        if (!folder) folder = mkdtemp(fallback);
        if (!folder) abort();
        path = std::string(folder) + "/field.txt";
    }
};

// The World is built on the first call and never deleted, so it lasts across every fuzz input. The
// exit handler removes the file, then the folder taken from the path up to its last slash.
World& world() {
    static World* w = nullptr;
    if (!w) {
        w = new World;
        std::atexit([] {
            std::string folder = world().path.substr(0, world().path.rfind('/'));
            unlink(world().path.c_str());
            rmdir(folder.c_str());
        });
    }
    return *w;
}

}  // namespace
}  // namespace quendrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quendrel;
    World& w = world();
    // The first bytes choose the statements, the rest is the file.
    size_t choices = size < 8 ? size : 8;
    FILE* out = std::fopen(w.path.c_str(), "wb");
    if (!out) abort();
    if (size > choices) std::fwrite(data + choices, 1, size - choices, out);
    std::fclose(out);
    // The file's length is the bound that no read position may pass.
    int64_t length = int64_t(size - choices);

    uint32_t mark = w.heap.temp_count();
    w.files.file_open(w.heap.string_from_text(w.path.c_str()), kOpenInput, kAccessNone, kLockNone,
                      1, -1, false);
    // Opening a file just written must not fail. exchange also clears the pending error.
    if (w.run.pending_error.exchange(0) != 0) abort();
    // The handle gives the raw position after each statement.
    int32_t handle = w.files.handle_of(1);

    for (int step = 0; step < 128; ++step) {
        // The choice bytes repeat in turn. An input of no bytes makes every choice 0, a string
        // input.
        uint8_t choice = choices ? data[size_t(step) % choices] : 0;
        uint8_t value[32];
        // Remainders 0 to 2 read a string, 3 a line, and 4 reads 1 + choice / 16 characters. The
        // rest read a number. For 37 the remainder is 5, and the type index (2 + 37) % 11 = 6
        // picks kTypeInt64.
        switch (choice % 16) {
            case 0:
            case 1:
            case 2: w.text.file_input_string(1, w.variable); break;
            case 3: w.text.file_line_input(1, w.variable); break;
            case 4: w.heap.free_if_temporary(w.text.input_chars(1 + choice / 16, 1, true)); break;
            default: w.text.file_input_number(1, kTypes[(choice / 16 + choice) % 11], value); break;
        }
        int64_t position = w.files.handles().handle_position(handle);
        // The position must stay within 0 and the file length after every statement.
        if (position < 0 || position > length) __builtin_trap();
        int32_t error = w.run.pending_error.exchange(0);
        // Only errors 6 and 62 are tolerated. Error 62 stops the statements for this input.
        if (error != 0 && error != 6 && error != 62) __builtin_trap();
        if (error == 62) break;
        // Temporaries made by the statement are released back to the mark after each step.
        w.heap.temp_cleanup(mark, 0);
    }
    // All files are closed so the next input can open number 1 again.
    w.files.close_all();
    w.heap.temp_cleanup(mark, 0);
    return 0;
}
