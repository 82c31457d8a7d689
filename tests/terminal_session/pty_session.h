// A program on a pseudo-terminal, its output read through libvterm: what a
// player's terminal would show, cell by cell, with colours, the cursor and
// the alternate screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quendrel::pty_test {

struct Cell {
    std::string text;                         // UTF-8; " " for an empty cell
    uint32_t foreground = 0, background = 0;  // 0xRRGGBB as the terminal resolves them
    bool blink = false;
};

class PtySession {
public:
    // Starts argv on a new terminal of the given size; env entries are added
    // to (or replace those of) this process's environment.
    PtySession(int rows, int columns, const std::vector<std::string>& argv,
               const std::vector<std::string>& env = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program wrote, waiting up to `ms` for the first byte.
    void pump(int ms);
    // Pumps until the condition holds; false when the deadline passed.
    bool wait_until(const std::function<bool()>& condition, int timeout_ms);
    bool wait_for_text(const std::string& text, int timeout_ms);

    void type(const std::string& bytes);
    void resize(int rows, int columns);
    void signal(int number);
    // The exit status, -1 if it did not end within the time (or by a signal).
    int wait_exit(int timeout_ms);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::string row(int r) const;  // UTF-8, trailing spaces kept
    std::string screen() const;
    Cell cell(int r, int c) const;
    int cursor_row() const;
    int cursor_column() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    size_t bytes_read() const { return bytes_read_; }
    // Every byte the program wrote so far, as the terminal received it.
    const std::string& output() const { return output_; }

    // The terminal's modes as the program's side sees them.
    termios modes() const;

private:
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string slave_name_;
    int rows_ = 0, columns_ = 0;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    size_t bytes_read_ = 0;
    std::string output_;

    friend struct PtyCallbacks;
};

}  // namespace quendrel::pty_test
