/*
 * Drives a Runtime from a test. The constructor builds the runtime on a SessionPlatform and runs
 * its start-up, and start launches the program's threads. press sends each key's down and up to
 * runtime_.keys, and the readers take the displayed page from screen.display_page(), where each
 * cell's low byte is the character and its high byte the attribute. Every wait polls in real time
 * against a deadline.
 */
#include "runtime/session/session.h"

#include <chrono>
#include <thread>
#include <vector>

#include "runtime/runtime.h"

namespace quendrel {

// Never destroyed: the halted threads keep using them.
Session::Session(std::initializer_list<const char*> args) : Session(*new SessionPlatform, args) {}

Session::Session(SessionPlatform& platform, std::initializer_list<const char*> args)
    : platform_(platform), runtime_(*new Runtime(platform_)) {
    platform_.park_on_exit = true;
    platform_.real_sleep_cap_ms = 2;
    std::vector<const char*> argv(args);
    // start_up always gets at least a program name as argv[0].
    if (argv.empty()) argv.push_back("program");
    runtime_.start_up(int(argv.size()), argv.data());
}

void Session::start(ProgramMain program) { runtime_.start_threads(program); }

void Session::press(int32_t code) {
    runtime_.keys.key_down(code);
    runtime_.keys.key_up(code);
}

void Session::type(std::string_view text) {
    // The cast keeps bytes above 127 as codes 128 to 255, where a plain char could make them
    // negative.
    for (char c : text) press(static_cast<unsigned char>(c));
}

bool Session::type_as_read(std::string_view text, int timeout_ms) {
    for (char c : text) {
        press(static_cast<unsigned char>(c));
        // On a timeout the rest of text is never typed.
        if (!wait_until([&] { return keys_read(); }, timeout_ms)) return false;
    }
    return true;
}

bool Session::keys_read() {
    // Head equal to tail counts as the empty buffer, read from the runtime's memory at the key
    // layer's fixed offsets.
    return runtime_.memory.load16(KeyLayer::kBufferHead) ==
           runtime_.memory.load16(KeyLayer::kBufferTail);
}

int Session::rows() { return runtime_.screen.display_page()->height; }
int Session::columns() { return runtime_.screen.display_page()->width; }

std::string Session::row(int row) {
    const ScreenImage* page = runtime_.screen.display_page();
    std::string text;
    for (int c = 0; c < page->width; ++c)
        text += char(load_cell(*page, uint32_t((row - 1) * page->width + c)) & 0xFF);
    return text;
}

bool Session::row_is(int r, std::string_view text) {
    const std::string shown = row(r);
    // find_first_not_of from past the row's end gives npos, so a text as long as the row only has
    // to match.
    return std::string_view(shown).substr(0, text.size()) == text &&
           shown.find_first_not_of(' ', text.size()) == std::string::npos;
}

uint8_t Session::character(int row, int column) {
    const ScreenImage* page = runtime_.screen.display_page();
    return uint8_t(load_cell(*page, uint32_t((row - 1) * page->width + column - 1)) & 0xFF);
}

uint8_t Session::attribute(int row, int column) {
    const ScreenImage* page = runtime_.screen.display_page();
    return uint8_t(load_cell(*page, uint32_t((row - 1) * page->width + column - 1)) >> 8);
}

std::string Session::screen() {
    std::string all;
    const int n = rows();
    for (int r = 1; r <= n; ++r) all += row(r) + "\n";
    return all;
}

bool Session::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Polls every 2 ms of real time; the check after the loop lets a timeout of 0 still test the
    // condition once.
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

bool Session::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_until([&] { return shows(text); }, timeout_ms);
}

// Sets bit 0 of exit_requests atomically and leaves any other bits already set.
void Session::close() { runtime_.run.exit_requests.fetch_or(1); }

bool Session::wait_for_end(int timeout_ms) {
    return wait_until([&] { return ended(); }, timeout_ms);
}

bool Session::press_until_ended(int32_t code, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        press(code);
        // The deadline is checked only after each half-second wait, so at least one key is pressed
        // and the call can run up to 500 ms past timeout_ms.
        if (wait_for_end(500)) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace quendrel
