#include "runtime/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/console/key_codes.h"
#include "runtime/console/screen_image.h"
#include "runtime/platform/host_platform.h"
#include "runtime/console/cp437_unicode.h"

namespace quendrel {

namespace {

// Signals, message-box requests and the bell wake the main thread through
// this pipe: one byte each, the signal number, kBoxByte or kBellByte.
int wake_pipe[2] = {-1, -1};
constexpr unsigned char kBoxByte = 0;
constexpr unsigned char kBellByte = 255;
constexpr int kHandledSignals[] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT};

void wake(unsigned char byte) {
    const int saved = errno;
    if (wake_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved;
}

void on_signal(int signal) { wake(static_cast<unsigned char>(signal)); }

void handle_signal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// All of it, unless the terminal is gone (a close request then follows).
void write_all(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

bool mentions_utf8(const char* value) {
    if (!value) return false;
    std::string v(value);
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(const FrontEndParts& parts, TerminalOptions options)
    : parts_(parts),
      decoder_([this](int32_t code, bool pressed) { key(code, pressed); }),
      painter_(options) {}

bool TerminalFrontEnd::usable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

TerminalOptions TerminalFrontEnd::options_from_environment() {
    TerminalOptions options;
    // The first of these that is set decides, as for the C library.
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    options.utf8 = mentions_utf8(locale);
    const char* colour = std::getenv("COLORTERM");
    options.true_colour =
        colour && (std::strcmp(colour, "truecolor") == 0 || std::strcmp(colour, "24bit") == 0);
    return options;
}

// ------------------------------------------------------------------ opening and closing

void TerminalFrontEnd::run(int, char**) {
    if (!open()) {
        std::fprintf(stderr,
                     "Standard input and output are not a terminal: run in a terminal, or set "
                     "DISPLAY for the window.\n");
        parts_.platform.exit_process(1);
    }
    serve();
}

bool TerminalFrontEnd::open() {
    if (!usable() || tcgetattr(STDIN_FILENO, &saved_modes_) != 0) return false;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    for (int signal : kHandledSignals) handle_signal(signal, on_signal);
    // Hung before the first paint: a frame made after it rings.
    parts_.frames.ready_bell.hang(this);
    parts_.window.bell.hang(this);
    enter_raw_mode();
    resize();
    serving_.store(true);
    paint(true);
    return true;
}

void TerminalFrontEnd::enter_raw_mode() {
    termios raw = saved_modes_;
    cfmakeraw(&raw);
    // The suspend key still suspends, as in every terminal program; Ctrl+C
    // and Ctrl+\ reach the program as keys. Output keeps its line
    // discipline off too: the painter places every character itself.
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    std::unique_lock lock(output_);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    std::string bytes = painter_.enter();
    if (!title_pushed_) {
        bytes += "\x1b[22;0t";  // keep the terminal's own title to give back
        title_pushed_ = true;
    }
    write_all(bytes);
    raw_.store(true);
}

void TerminalFrontEnd::leave_raw_mode() {
    std::unique_lock lock(output_);
    leave_raw_mode_locked();
}

void TerminalFrontEnd::leave_raw_mode_locked() {
    if (!raw_.exchange(false)) return;
    std::string bytes = painter_.leave();
    if (title_pushed_) bytes += "\x1b[23;0t";
    write_all(bytes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes_);
}

void TerminalFrontEnd::restore_before_exit() {
    // A paint in progress on the main thread finishes first; one stuck on a
    // terminal that takes no output does not keep the process alive.
    const bool locked = output_.try_lock_for(std::chrono::seconds(1));
    serving_.store(false);
    leave_raw_mode_locked();
    // Held until the exit: nothing may draw over the restored screen.
    (void)locked;
}

void TerminalFrontEnd::write_out(const std::string& bytes) {
    if (bytes.empty()) return;
    std::unique_lock lock(output_);
    if (!raw_.load()) return;
    write_all(bytes);
}

// ------------------------------------------------------------------ the main loop

void TerminalFrontEnd::serve() {
    for (;;) {
        // Asleep until a key, a signal, a box or the bell; awake sooner only
        // for a held escape sequence or the look after a torn read.
        int wait_ms = -1;
        if (look_again_) {
            const auto left = look_again_at_ - std::chrono::steady_clock::now();
            // Rounded up: a wait cut to 0 ms would spin until the time.
            wait_ms = std::max(0, int(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        const int key_wait = decoder_.timeout_ms(parts_.platform.clock_ms());
        if (key_wait >= 0 && (wait_ms < 0 || key_wait < wait_ms)) wait_ms = key_wait;

        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready > 0 && (fds[1].revents & POLLIN)) take_signals();
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_keys();
        if (decoder_.pending()) decoder_.expire(parts_.platform.clock_ms());
        if (look_again_ && std::chrono::steady_clock::now() >= look_again_at_) tick();
    }
}

void TerminalFrontEnd::ring() {
    // One byte however often it rings before the main thread looks.
    if (!bell_pending_.exchange(true)) wake(kBellByte);
}

void TerminalFrontEnd::read_keys() {
    char bytes[4096];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
        decoder_.feed(bytes, size_t(n), parts_.platform.clock_ms());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal went away: end the run as a closed window would.
    parts_.run.exit_requests.fetch_or(bit(ExitRequest::CloseRequest));
    for (;;) parts_.platform.sleep_ms(1000);
}

void TerminalFrontEnd::take_signals() {
    unsigned char bytes[64];
    ssize_t n;
    while ((n = ::read(wake_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (bytes[i]) {
                case kBoxByte: show_pending_box(); break;
                case kBellByte:
                    bell_pending_.store(false);
                    tick();
                    break;
                case SIGWINCH:
                    resize();
                    paint(true);
                    break;
                case SIGTERM:
                case SIGHUP:
                case SIGINT:
                    // As a window's close request: the exit sequence, status 0.
                    parts_.run.exit_requests.fetch_or(bit(ExitRequest::CloseRequest));
                    break;
                case SIGTSTP: suspend(); break;
                case SIGCONT:
                    // The shell may have changed the modes while we were stopped.
                    leave_raw_mode();
                    enter_raw_mode();
                    resize();
                    paint(true);
                    break;
                default: break;
            }
        }
    }
}

void TerminalFrontEnd::suspend() {
    leave_raw_mode();
    handle_signal(SIGTSTP, SIG_DFL);
    kill(getpid(), SIGTSTP);
    // Here once continued; SIGCONT's own byte then redraws.
    handle_signal(SIGTSTP, on_signal);
    enter_raw_mode();
    resize();
    paint(true);
}

void TerminalFrontEnd::resize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
        painter_.resize(size.ws_col, size.ws_row);
    else
        painter_.resize(80, 25);
}

// ------------------------------------------------------------------ keys

void TerminalFrontEnd::key(int32_t code, bool pressed) {
    {
        std::lock_guard lock(box_mutex_);
        if (box_ && box_shown_) {
            if (pressed) box_key(code);
            return;
        }
    }
    if (pressed)
        parts_.keys.key_down(code);
    else
        parts_.keys.key_up(code);
}

// ------------------------------------------------------------------ painting

void TerminalFrontEnd::tick() {
    apply_title();
    // The frame builder makes a frame only when something visible changed:
    // its serial says when to look. A page read while the program was
    // writing it is put right by one more look on the next tick.
    const int64_t serial = parts_.frames.latest_frame_serial.load();
    if (serial == painted_serial_ && !look_again_) return;
    look_again_ = serial != painted_serial_;
    look_again_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLookAgainMs);
    painted_serial_ = serial;
    paint(false);
}

TerminalPicture TerminalFrontEnd::picture() {
    TerminalPicture p;
    const ScreenImage* page = parts_.screen.display_page();
    if (!page || !page->is_text || !page->data) {
        cells_.assign(size_t(p.columns) * size_t(p.rows), text_cell(' ', 0x07));
        p.cells = cells_.data();
        p.cursor_visible = false;
        return p;
    }
    p.columns = page->width;
    p.rows = page->height;
    cells_.resize(size_t(p.columns) * size_t(p.rows));
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = load_cell(*page, uint32_t(i));
    p.cells = cells_.data();
    for (size_t i = 0; i < p.palette.size(); ++i)
        p.palette[i] = page->palette ? load_shared(page->palette[i]) & 0xFFFFFF : 0;
    p.cursor_visible = load_shared(page->cursor_visible) != 0;
    p.cursor_row = load_shared(page->cursor_row) - 1;
    p.cursor_column = load_shared(page->cursor_column) - 1;
    // Blinking cells show their text while the builder's phase bit is clear.
    p.blink_phase = ((parts_.display.blink_counter.load() >> 3) & 1) == 0;
    return p;
}

void TerminalFrontEnd::paint(bool whole) {
    const TerminalPicture p = picture();
    write_out(whole ? painter_.full_repaint(p) : painter_.paint(p));
}

void TerminalFrontEnd::apply_title() {
    // Only a title the program set: the window's "Untitled" is no name for
    // a terminal.
    std::unique_ptr<char[]> title = parts_.window.take_title();
    if (!title) return;
    write_out("\x1b]2;" + safe_text(title.get(), painter_.options().utf8) + "\x07");
}

// ------------------------------------------------------------------ message boxes

int TerminalFrontEnd::message_box(const std::string& text, const std::string& caption,
                                  uint32_t style) {
    BoxRequest request{text, caption, (style & 0xF) == kBoxYesNo, 0};
    std::unique_lock lock(box_mutex_);
    if (!serving_.load() || box_) {
        lock.unlock();
        return message_box_on_stderr(text, caption, style);
    }
    box_ = &request;
    box_shown_ = false;
    wake(kBoxByte);
    box_answered_.wait(lock, [&] { return request.result != 0; });
    return request.result;
}

void TerminalFrontEnd::show_pending_box() {
    TerminalBox box;
    {
        std::lock_guard lock(box_mutex_);
        if (!box_ || box_shown_) return;
        box_shown_ = true;
        box.caption = box_->caption;
        box.text = box_->text;
        box.buttons =
            box_->yes_no ? std::vector<std::string>{"Yes", "No"} : std::vector<std::string>{"OK"};
        box.selected = 0;
    }
    painter_.set_box(box);
    paint(false);
}

void TerminalFrontEnd::box_key(int32_t code) {
    // The keys of the window's own dialog: Enter takes the first button,
    // Esc the last; Y and N answer a Yes/No box.
    int result = 0;
    const bool yes_no = box_->yes_no;
    if (code == kKeyEnter)
        result = yes_no ? kBoxResultYes : kBoxResultOk;
    else if (code == 27)
        result = yes_no ? kBoxResultNo : kBoxResultOk;
    else if (yes_no && (code == 'y' || code == 'Y'))
        result = kBoxResultYes;
    else if (yes_no && (code == 'n' || code == 'N'))
        result = kBoxResultNo;
    if (result == 0) return;
    box_->result = result;
    box_ = nullptr;
    box_shown_ = false;
    painter_.set_box(std::nullopt);
    look_again_ = true;  // the page under the box is painted at the next tick
    box_answered_.notify_all();
}

}  // namespace quendrel
