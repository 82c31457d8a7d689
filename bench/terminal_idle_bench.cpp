// What the game costs in a terminal while the player reads: bytes written
// to the terminal per second and process CPU (all threads), each over 5 s,
// on the intro page (a press-any-key wait) and at the command prompt (the
// case clock changes 30 times a second). A plain program, not a Google
// Benchmark: it measures a running process over wall time.
//   terminal_idle_bench [seconds]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "terminal_session/pty_session.h"

namespace {

using quendrel::pty_test::PtySession;

// utime + stime of the whole process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

void measure(PtySession& t, const char* screen, int seconds) {
    const long hz = sysconf(_SC_CLK_TCK);
    t.pump(100);
    const size_t bytes0 = t.bytes_read();
    const long cpu0 = cpu_ticks(t.pid());
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) t.pump(50);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = double(t.bytes_read() - bytes0) / wall;
    const double cpu = 100.0 * double(cpu_ticks(t.pid()) - cpu0) / double(hz) / wall;
    std::printf("%-22s %8.1f bytes/s   %5.2f %% of a core\n", screen, bytes, cpu);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    PtySession t(25, 80, {QUENDREL_GAME, "--terminal"}, {"LANG=C.UTF-8", "LC_ALL=", "DISPLAY="});
    if (!t.wait_for_text("Press any key to Continue...", 20000)) {
        std::fprintf(stderr, "the intro did not appear\n");
        return 2;
    }
    measure(t, "intro (key wait)", seconds);
    for (int i = 0; i < 10 && t.screen().find("If you are stuck") == std::string::npos; ++i) {
        t.type(" ");
        t.wait_for_text("If you are stuck", 1000);
    }
    if (!t.wait_for_text("> ", 20000)) {
        std::fprintf(stderr, "no command prompt\n");
        return 2;
    }
    measure(t, "command prompt", seconds);
    t.signal(SIGTERM);
    return t.wait_exit(10000) == 0 ? 0 : 2;
}
