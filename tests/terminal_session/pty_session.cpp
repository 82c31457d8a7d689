/*
 * Runs a program on a pseudo-terminal and feeds everything it writes through libvterm, so a test
 * can read back the screen a terminal would show. The constructor sets up the vterm screen, builds
 * the child's environment and argument arrays, and starts the child with forkpty in cooked mode on
 * a nonblocking master. pump copies what the master holds into both the raw output log and the
 * vterm. wait_until, type and wait_exit all pump, so the child's output keeps flowing while the
 * test waits or writes. row, screen, cell and the cursor reads see only what the last pump
 * delivered.
 */
#include "terminal_session/pty_session.h"

#include "runtime/terminal/cp437_unicode.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace quendrel::pty_test {

// A libvterm callback that records cursor visibility and the alternate screen on the session
// passed as user data; as a friend it sets the private fields directly.
struct PtyCallbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* session = static_cast<PtySession*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = value->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) session->alternate_screen_ = value->boolean;
        return 1;
    }
};

namespace {

// Resolves an indexed or default colour to RGB through the screen's palette, then packs it as
// 0xRRGGBB; e.g. red 0xAA, green 0x55, blue 0 gives 0xAA5500.
uint32_t rgb_of(const VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return uint32_t(colour.rgb.red) << 16 | uint32_t(colour.rgb.green) << 8 | colour.rgb.blue;
}

}  // namespace

PtySession::PtySession(int rows, int columns, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env)
    : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static, so every session shares one table and it outlives each vterm that points at it; the
    // session itself goes in as user data.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = &PtyCallbacks::settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    // Everything the child needs is made before the fork.
    std::vector<std::string> environment;
    // An inherited entry is dropped when env names the same variable, compared on the text up to
    // and including '='; e.g. "LANG=en_US" gives way to "LANG=C.UTF-8".
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const std::string& mine : env)
            if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1))
                replaced = true;
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& mine : env)
        if (mine.back() != '=') environment.push_back(mine);  // "NAME=" removes NAME
    // These pointers point into environment and arguments, which must not change until execve, so
    // that the child has only to call execve or _exit.
    std::vector<char*> envp, args;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    for (std::string& a : arguments) args.push_back(a.data());
    args.push_back(nullptr);

    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(columns);
    termios modes{};
    // The flag words set below replace the raw ones whole, so only the other fields cfmakeraw sets
    // are kept.
    cfmakeraw(&modes);
    // A terminal as a shell leaves it: cooked, echoing, signals on.
    modes.c_iflag = ICRNL | IXON | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    modes.c_cflag = CS8 | CREAD;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    char name[256] = {};
    pid_ = forkpty(&master_, name, &modes, &size);
    if (pid_ == 0) {
        // execve does not search PATH, so argv[0] must be a path; a failed exec ends the child
        // with 127.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    slave_name_ = name;
    // Nonblocking, so pump's read loop ends once the master is drained and type sees EAGAIN
    // instead of blocking on a full buffer.
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // A child not yet reaped is killed and waited for, so none is left behind.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(vt_);
}

void PtySession::pump(int ms) {
    if (master_ < 0) return;
    pollfd fd{master_, POLLIN, 0};
    // Waits only for the first byte, then reads until read returns 0 or less, which the
    // nonblocking master gives once it is empty.
    if (::poll(&fd, 1, ms) <= 0) return;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        bytes_read_ += size_t(n);
        output_.append(buffer, size_t(n));
        vterm_input_write(vt_, buffer, size_t(n));
    }
}

bool PtySession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        pump(20);
    }
    // One last pump at the deadline, so output that came in the final slice still counts.
    pump(0);
    return condition();
}

bool PtySession::wait_for_text(const std::string& text, int timeout_ms) {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

void PtySession::type(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (errno == EAGAIN) {
            // With the child's input full, draining its output lets a child that is blocked on
            // writing go on to read.
            pump(5);  // the program has not read yet; keep its output flowing
        } else if (errno != EINTR) {
            return;
        }
    }
}

void PtySession::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtySession::signal(int number) {
    if (pid_ > 0 && !exited_) kill(pid_, number);
}

int PtySession::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
            // An end by a signal reports -1, the same as a timeout.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        pump(10);
    }
    // Collects what the child wrote just before it ended.
    pump(0);
    return status_;
}

std::string PtySession::row(int r) const {
    std::string text;
    for (int c = 0; c < columns_; ++c) text += cell(r, c).text;
    return text;
}

std::string PtySession::screen() const {
    std::string all;
    for (int r = 0; r < rows_; ++r) all += row(r) + "\n";
    return all;
}

Cell PtySession::cell(int r, int c) const {
    VTermScreenCell raw{};
    Cell out;
    // A position that libvterm does not fill gives a default Cell with empty text.
    if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &raw)) return out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i]; ++i)
        append_utf8(out.text, char32_t(raw.chars[i]));
    if (out.text.empty()) out.text = " ";
    out.foreground = rgb_of(screen_, raw.fg);
    out.background = rgb_of(screen_, raw.bg);
    out.blink = raw.attrs.blink;
    return out;
}

int PtySession::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int PtySession::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

termios PtySession::modes() const {
    termios t{};
    // Opens the slave by name at each call to read its current modes; if the open fails, the modes
    // come back zeroed.
    const int fd = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        tcgetattr(fd, &t);
        ::close(fd);
    }
    return t;
}

}  // namespace quendrel::pty_test
