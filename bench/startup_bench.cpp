// Time from exec to the intro on screen, in a terminal and in the window:
// the median of several runs, each started at a random moment within a
// second (a start-up that waits for the next whole second shows there).
// A plain program, not a Google Benchmark: it times whole processes.
//   startup_bench game [runs, default 10] [terminal|window|both]
// The terminal run ends when the intro's last line is on the terminal read
// back through libvterm; the window run when the window has shown a frame
// with that line drawn (the frames the presenter shows, through
// QUENDREL_SHOWN_FRAMES). The window needs DISPLAY.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "terminal_session/pty_session.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quendrel::pty_test::PtySession;

constexpr const char* kIntroLastLine = "Press any key to Continue...";
// That line's text row on the page (0-based): two empty lines, five, one,
// four, two, then the line.
constexpr int kIntroLastRow = 14;
constexpr int kDeadlineMs = 20000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double terminal_run(const std::string& game) {
    const Clock::time_point start = Clock::now();
    PtySession t(25, 80, {game, "--terminal"}, {"LANG=C.UTF-8", "LC_ALL=", "DISPLAY="});
    if (!t.started() || !t.wait_for_text(kIntroLastLine, kDeadlineMs)) return -1;
    const double elapsed = seconds_since(start);
    t.signal(SIGTERM);
    t.wait_exit(kDeadlineMs);
    return elapsed;
}

// True when the dumped frame has lit pixels in the intro's last text row.
bool frame_shows_last_line(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    int32_t size[2] = {0, 0};
    if (!in.read(reinterpret_cast<char*>(size), sizeof size)) return false;
    const int width = size[0], height = size[1];
    if (width <= 0 || height < 25) return false;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size() * 4)))
        return false;
    const int cell = height / 25;
    for (int y = kIntroLastRow * cell; y < (kIntroLastRow + 1) * cell; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu) return true;
    return false;
}

double window_run(const std::string& game, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string dump = (folder / "shown").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QUENDREL_SHOWN_FRAMES=", 22) != 0) env.emplace_back(*e);
    env.push_back("QUENDREL_SHOWN_FRAMES=" + dump);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = game;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Setsid: no controlling terminal, so the game cannot fall back to one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) return -1;

    double elapsed = -1;
    int next = 1, status = 0;
    while (seconds_since(start) * 1000 < kDeadlineMs) {
        const std::string frame = dump + "." + std::to_string(next);
        struct stat info {};
        if (stat(frame.c_str(), &info) == 0) {
            const double at = seconds_since(start);
            ++next;
            if (frame_shows_last_line(frame)) {
                elapsed = at;
                break;
            }
            continue;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) return -1;  // ended before the intro
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(folder);
    return elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool measure(const char* name, int runs, const std::function<double()>& run) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(0, 999);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Start at a random point of the second.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        const double t = run();
        if (t < 0) {
            std::fprintf(stderr, "%s: run %d did not show the intro\n", name, i + 1);
            return false;
        }
        times.push_back(t);
    }
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    std::printf("%-9s median %.3f s  (min %.3f, max %.3f, %d runs)\n", name, median(times), *low,
                *high, runs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_bench game [runs] [terminal|window|both]\n");
        return 2;
    }
    const std::string game = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string which = argc > 3 ? argv[3] : "both";
    bool ok = true;
    if (which != "window") ok &= measure("terminal", runs, [&] { return terminal_run(game); });
    if (which != "terminal") {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "window: DISPLAY is not set\n");
            return 2;
        }
        const auto folder = std::filesystem::temp_directory_path() /
                            ("quendrel-startup-" + std::to_string(getpid()));
        ok &= measure("window", runs, [&] { return window_run(game, folder); });
    }
    return ok ? 0 : 1;
}
