// The game itself in its real window: the solved path played with keys typed
// by xdotool, the screens read back from screenshots that must equal the
// frames the presenter showed, and the ways the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/story.h"
#include "runtime/console/glyphs_8x16.h"
#include "window/x11_support.h"

extern char** environ;

namespace quendrel {
namespace {

using namespace x11_test;
using Rows = std::vector<std::string>;

constexpr int kWidth = 640, kHeight = 400, kColumns = 80, kRowCount = 25;
constexpr uint32_t kBlack = 0x000000, kDarkGrey = 0x555555;
constexpr uint32_t kBlue = 0x0000AA, kYellow = 0xFFFF55;

// The text of a 640 x 400 frame drawn with the 8 x 16 font in one pair of
// colours; a cell that shows no glyph of the font in exactly those colours
// reads as '?'.
Rows read_text(const std::vector<uint32_t>& pixels, uint32_t foreground, uint32_t background) {
    static const std::unordered_map<std::string, char> glyphs = [] {
        std::unordered_map<std::string, char> m;
        auto add = [&m](int code) {
            std::string bits(16, '\0');
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (stored::glyphs_8x16[size_t(code * 128 + y * 8 + x)])
                        bits[size_t(y)] = char(bits[size_t(y)] | (0x80 >> x));
            m.emplace(bits, char(code));  // the first code with a shape wins
        };
        for (int code = 32; code < 127; ++code) add(code);
        return m;
    }();
    Rows rows(kRowCount, std::string(kColumns, ' '));
    for (int row = 0; row < kRowCount; ++row)
        for (int column = 0; column < kColumns; ++column) {
            std::string bits(16, '\0');
            bool clean = true;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) {
                    const size_t at = size_t(row * 16 + y) * kWidth + size_t(column * 8 + x);
                    const uint32_t p = pixels[at] & 0xFFFFFF;
                    if (p == foreground)
                        bits[size_t(y)] = char(bits[size_t(y)] | (0x80 >> x));
                    else if (p != background)
                        clean = false;
                }
            auto found = glyphs.find(bits);
            if (clean && found != glyphs.end())
                rows[size_t(row)][size_t(column)] = found->second;
            else
                rows[size_t(row)][size_t(column)] = '?';
        }
    return rows;
}

std::string padded(std::string text) {
    text.resize(kColumns, ' ');
    return text;
}

Rows blank_screen() { return Rows(kRowCount, std::string(kColumns, ' ')); }

// The intro's first page as the game shows it.
Rows intro_page() {
    Rows intro = blank_screen();
    for (int i = 0; i < 5; ++i) intro[size_t(2 + i)] = padded(story::kIntroFirst[i]);
    for (int i = 0; i < 4; ++i) intro[size_t(8 + i)] = padded(story::kIntroSecond[i]);
    intro[14] = padded("Press any key to Continue...");
    return intro;
}

// Runs a program to its end; its exit status.
int run(std::vector<std::string> args, bool quiet = false) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool xdotool_available() { return run({"xdotool", "version"}, true) == 0; }

// The main screen as it stands above the location text, for a location
// whose only exit is east.
Rows main_screen_with_east_exit() {
    Rows r = blank_screen();
    const std::string bar(32, '_');
    auto banner = [](std::string text) {
        text.resize(32, ' ');
        return text;
    };
    r[3] = padded(std::string(23, ' ') + bar);
    r[4] = padded(std::string(22, ' ') + "/" + banner(story::kSeriesTitle) + "\\");
    r[5] = padded(std::string(22, ' ') + "/" + banner(story::kCredit) + "\\");
    r[6] = padded(std::string(22, ' ') + "/" + bar + "\\");
    r[8] = padded(std::string(33, ' ') + "Episode Ten:");
    r[9] = padded(std::string(28, ' ') + story::kEpisodeTitle);
    r[11] = "*---------------------------------* " + std::string(" ") + " + " + "E" +
            " *------------------------------------*";
    r[14] = padded("If you are stuck just type HELP.");
    return r;
}

// Empty when the pictures are the same; otherwise how many pixels differ
// and the rectangle around them.
std::string difference(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& shown) {
    int count = 0, x1 = kWidth, y1 = kHeight, x2 = -1, y2 = -1;
    for (size_t i = 0; i < frame.size(); ++i) {
        if ((frame[i] & 0xFFFFFF) == shown[i]) continue;
        ++count;
        const int x = int(i % kWidth), y = int(i / kWidth);
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
        y1 = std::min(y1, y);
        y2 = std::max(y2, y);
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ in (" + std::to_string(x1) + ", " +
           std::to_string(y1) + ") - (" + std::to_string(x2) + ", " + std::to_string(y2) + ")";
}

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display) GTEST_SKIP() << "no X display";
        if (!xdotool_available()) FAIL() << "xdotool is needed (scripts/deps)";
        dir = make_temp_dir();
    }
    void TearDown() override {
        game.reset();
        if (display) display.reset_focus();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Starts the game and waits for its window; true once it is placed.
    bool start() {
        // A window of the game before may still be on its way out.
        for (int t = 0; window && display.window_exists(window) && t < 5000; t += 20) sleep_ms(20);
        dump = dir + "/shown" + std::to_string(++runs);
        newest = 0;
        game = std::make_unique<Process>(QUENDREL_GAME,
                                         std::vector<std::string>{"QUENDREL_SHOWN_FRAMES=" + dump});
        window = display.wait_for_window("Untitled", 20000, game->pid());
        if (!window) return false;
        display.place_and_focus(window);
        return true;
    }

    // The number of the newest frame shown so far; older dumps than the
    // last few are removed, at 30 frames a second they add up.
    int newest_shown() {
        while (std::filesystem::exists(dump + "." + std::to_string(newest + 1))) {
            ++newest;
            if (newest > 4) std::filesystem::remove(dump + "." + std::to_string(newest - 4));
        }
        return newest;
    }

    // Waits until the window shows exactly a frame the presenter showed and
    // its text, read in the given colours, passes the check; that text.
    // The picture may change 30 times a second, so a screenshot is matched
    // with the newest few frames.
    bool wait_for_screen(const std::function<bool(const Rows&)>& check, Rows& text,
                         uint32_t foreground = kDarkGrey, uint32_t background = kBlack,
                         int timeout_ms = 20000) {
        last_seen.clear();
        mismatch.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            Screenshot shot = display.screenshot(window);
            const int n = newest_shown();
            if (shot.width == kWidth && shot.height == kHeight) {
                for (int k = n; k >= 1 && k > n - 4; --k) {
                    int w = 0, h = 0;
                    const std::string path = dump + "." + std::to_string(k);
                    const std::vector<uint32_t> frame = read_frame_dump(path, w, h);
                    if (w != kWidth || h != kHeight) continue;
                    const std::string differ = difference(frame, shot.rgb);
                    if (!differ.empty()) {
                        if (k == n) mismatch = "frame " + std::to_string(n) + ": " + differ;
                        continue;
                    }
                    last_seen = read_text(frame, foreground, background);
                    if (check(last_seen)) {
                        text = last_seen;
                        return true;
                    }
                    break;
                }
            } else {
                mismatch =
                    "window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
            }
            sleep_ms(20);
        }
        if (newest_shown() == 0) mismatch += "; no frame was shown";
        return false;
    }
    std::string last_screen() const {
        std::string seen = mismatch + "\nthe last screen shown:\n";
        for (const std::string& row : last_seen) seen += "|" + row + "|\n";
        return seen;
    }

    // Presses a key until the screen it leads to is shown: a key that came
    // before the game's wait drained its keys would be lost, and at every
    // wait but the title's blank page a second key is drained unseen.
    bool key_until(const std::string& key, const std::function<bool(const Rows&)>& check,
                   Rows& text, uint32_t foreground = kDarkGrey, uint32_t background = kBlack) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (run({"xdotool", "key", key}) != 0) return false;
            if (wait_for_screen(check, text, foreground, background, 6000)) return true;
        }
        return false;
    }

    // Types a command at the prompt, waits for its echo and sends Return;
    // true once the screen it leads to is shown.
    bool command(const std::string& words, int prompt_row,
                 const std::function<bool(const Rows&)>& check, Rows& text,
                 uint32_t foreground = kDarkGrey, uint32_t background = kBlack) {
        if (run({"xdotool", "type", "--delay", "40", words}) != 0) return false;
        Rows echo;
        if (!wait_for_screen(
                [&](const Rows& r) { return r[size_t(prompt_row - 1)] == padded("> " + words); },
                echo))
            return false;
        if (run({"xdotool", "key", "Return"}) != 0) return false;
        return wait_for_screen(check, text, foreground, background);
    }

    static bool intro_shown(const Rows& r) {
        return r[14] == padded("Press any key to Continue...");
    }
    static bool clock_shown(const Rows& r) {
        static const std::regex clock(" {31} +[0-9]+:[0-9]{2}\\.[0-9]{3} *");
        return std::regex_match(r[1], clock);
    }
    // The main screen of a location while the command reader waits.
    static std::function<bool(const Rows&)> at_prompt_in(const char* first_row) {
        return [first_row](const Rows& r) { return clock_shown(r) && r[16] == padded(first_row); };
    }

    // From the start to the closing prompt, checking the intro page, the
    // main screen of the first location and the last page on the way.
    void play_to_closing_prompt() {
        Rows text;
        ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
        EXPECT_EQ(text, intro_page());

        ASSERT_TRUE(key_until(
            "space", [](const Rows& r) { return r == blank_screen(); }, text))
            << last_screen();
        // The second key starts the case clock and the first command prompt.
        ASSERT_TRUE(key_until("space", at_prompt_in(story::kSeat1[0]), text)) << last_screen();
        Rows main = main_screen_with_east_exit();
        main[16] = padded(story::kSeat1[0]);
        main[17] = padded(story::kSeat1[1]);
        main[18] = padded("> ");
        Rows shown = text;
        shown[1] = padded("");
        EXPECT_EQ(shown, main);
        // The case clock has just started from 30 minutes. Read in the
        // millisecond it started, the remaining time is 1800 give or take a
        // double's last bit, which the program shows as 29:60.000 or 30: 0.000.
        EXPECT_TRUE(std::regex_match(
            text[1], std::regex(" {31}  (29:5[0-9]\\.[0-9]{3}|29:60\\.000|30: 0\\.000) *")))
            << text[1];

        ASSERT_TRUE(command("E", 19, at_prompt_in(story::kAisle2), text)) << last_screen();
        ASSERT_TRUE(command("S", 18, at_prompt_in(story::kAisle8), text)) << last_screen();
        ASSERT_TRUE(command("S", 18, at_prompt_in(story::kPlaneEnd11), text)) << last_screen();
        ASSERT_TRUE(command("W", 18, at_prompt_in(story::kRestRoom12[0]), text)) << last_screen();
        auto first_page_shown = [](const Rows& r) { return r[14] == padded("PRESS ANY KEY..."); };
        ASSERT_TRUE(command("PRESENT EVIDENCE", 20, first_page_shown, text, kYellow, kBlue))
            << last_screen();
        EXPECT_EQ(text[0], padded(story::kWinFirst[0]));

        Rows last = blank_screen();
        last[0] = padded(story::kTrain[0]);
        last[1] = padded(story::kTrain[1]);
        for (int i = 0; i < 4; ++i) last[size_t(4 + i)] = padded(story::kTelegram[i]);
        last[9] = padded(story::kNextCase);
        last[11] = padded(story::kNextEpisode);
        auto second_page_shown = [&](const Rows& r) { return r == last; };
        ASSERT_TRUE(key_until("space", second_page_shown, text, kYellow, kBlue)) << last_screen();
        // The closing prompt goes below the page, which stays as it was.
        last[24] = padded("Press any key to continue");
        auto prompt_shown = [](const Rows& r) {
            return r[24].compare(0, 25, "Press any key to continue") == 0;
        };
        ASSERT_TRUE(key_until("space", prompt_shown, text, kYellow, kBlue)) << last_screen();
        EXPECT_EQ(text, last);
    }

    x11_test::Display display;
    std::string dir, dump;
    std::unique_ptr<Process> game;
    Window window = 0;
    int runs = 0, newest = 0;
    Rows last_seen;        // the last screen wait_for_screen read
    std::string mismatch;  // why the last screenshot matched no frame shown
};

TEST_F(GameWindowTest, TheSolvedPathEndsAtTheClosingPromptAndAKeyEndsTheRun) {
    auto files_beside_the_game = [] {
        std::set<std::filesystem::path> files;
        const std::filesystem::path folder = std::filesystem::path(QUENDREL_GAME).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.insert(entry.path());
        return files;
    };
    const std::set<std::filesystem::path> before = files_beside_the_game();
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(play_to_closing_prompt());
    // As at every key wait, a key that beat the wait's drain is pressed again.
    int status = -1;
    for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
        ASSERT_EQ(run({"xdotool", "key", "space"}), 0);
        status = game->wait_exit(6000);
    }
    EXPECT_EQ(status, 0);
    // The game runs in its own folder and leaves nothing there.
    EXPECT_EQ(files_beside_the_game(), before);
}

TEST_F(GameWindowTest, ACloseRequestAtAKeyWaitEndsTheRunWithStatusZeroWithinASecond) {
    for (bool at_closing_prompt : {false, true}) {
        SCOPED_TRACE(at_closing_prompt ? "at the closing prompt" : "on the intro page");
        ASSERT_TRUE(start());
        if (at_closing_prompt) {
            ASSERT_NO_FATAL_FAILURE(play_to_closing_prompt());
        } else {
            Rows text;
            ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
        }
        display.send_close_request(window);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(game->wait_exit(10000), 0);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        EXPECT_LT(took.count(), 1000);
    }
}

// ---- the window's size: resizes, full screen, whole factors, imposed sizes

// Empty when the screenshot shows the frame at factor k with its top-left
// corner at (x0, y0), every frame pixel a k x k block, and black around it;
// otherwise the first pixel that differs.
std::string blocks_differ(const Screenshot& shot, const std::vector<uint32_t>& frame, int fw,
                          int fh, int k, int x0, int y0) {
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const int fx = (x - x0) / k, fy = (y - y0) / k;
            const bool inside = x >= x0 && y >= y0 && fx < fw && fy < fh;
            const uint32_t want =
                inside ? frame[size_t(fy) * size_t(fw) + size_t(fx)] & 0xFFFFFF : kBlack;
            const uint32_t got = shot.rgb[size_t(y) * size_t(shot.width) + size_t(x)];
            if (got != want) {
                char text[160];
                std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06X, not %06X", x, y,
                              unsigned(got), unsigned(want));
                return text;
            }
        }
    return {};
}

// The game on a server of its own: its window, the frames it showed.
struct GameOnServer {
    std::string dir = make_temp_dir();
    std::string dump = dir + "/shown";
    std::string errors = dir + "/stderr";
    std::unique_ptr<x11_test::Display> display;
    std::unique_ptr<Process> game;
    Window window = 0;

    GameOnServer(const std::string& server, std::vector<std::string> arguments = {},
                 const std::string& program = QUENDREL_GAME,
                 std::vector<std::string> environment = {}, bool wait_for_window = true) {
        display = std::make_unique<x11_test::Display>(server);
        environment.push_back("DISPLAY=" + server);
        environment.push_back("QUENDREL_SHOWN_FRAMES=" + dump);
        game = std::make_unique<Process>(program, environment, arguments, errors);
        if (*display && wait_for_window)
            window = display->wait_for_window("Untitled", 20000, game->pid());
    }
    ~GameOnServer() {
        game.reset();
        display.reset();
        std::filesystem::remove_all(dir);
    }
    std::string error_output() const {
        std::ifstream in(errors);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Waits until the window shows one of the newest frames at factor k,
    // centred in the window; why not, when it never does.
    std::string wait_for_blocks(int k, int timeout_ms = 20000) {
        std::string why = "no frame shown";
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            const Screenshot shot = display->screenshot(window);
            int newest = 0;
            while (std::filesystem::exists(dump + "." + std::to_string(newest + 1))) ++newest;
            for (int n = newest; n >= 1 && n > newest - 4; --n) {
                int fw = 0, fh = 0;
                const std::vector<uint32_t> frame =
                    read_frame_dump(dump + "." + std::to_string(n), fw, fh);
                if (frame.empty() || shot.rgb.empty()) continue;
                const int x0 = (shot.width - k * fw) / 2, y0 = (shot.height - k * fh) / 2;
                why = blocks_differ(shot, frame, fw, fh, k, x0, y0);
                if (why.empty()) return {};
                why = "window " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
                      ", frame " + std::to_string(n) + ": " + why;
            }
            sleep_ms(50);
        }
        return why;
    }
};

TEST(GameWindowSizeTest, TheWindowOpensAtTheLargestWholeFactorThatFitsTheScreen) {
    struct Case {
        const char* screen;
        std::vector<std::string> arguments;
        int width, height, k;
    } cases[] = {
        {"1280x1024x24", {}, 640, 400, 1},
        {"1920x1080x24", {}, 1280, 800, 2},
        {"3840x2160x24", {}, 2560, 1600, 4},
        // The option sets the factor by hand, either way it is written.
        {"1280x1024x24", {"--scale=2"}, 1280, 800, 2},
        {"3840x2160x24", {"--scale", "1"}, 640, 400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.arguments.empty() ? "" : " " + c.arguments[0]));
        PrivateServer server({"-screen", "0", c.screen});
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        GameOnServer game(server.name(), c.arguments);
        ASSERT_NE(game.window, 0u) << "no window";
        game.display->place_and_focus(game.window);
        EXPECT_EQ(game.wait_for_blocks(c.k), "");
        int width = 0, height = 0;
        game.display->size_of(game.window, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(game.game->running());
        EXPECT_EQ(game.error_output(), "");
    }
}

TEST(GameWindowSizeTest, AScaleThatIsNoWholeNumberIsRefusedWithOneLine) {
    for (const char* bad : {"--scale=0", "--scale=two", "--scale=2x"}) {
        SCOPED_TRACE(bad);
        GameOnServer game(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "", {bad},
                          QUENDREL_GAME, {}, false);
        EXPECT_EQ(game.game->wait_exit(10000), 1);
        EXPECT_EQ(game.display->find_window("Untitled", game.game->pid()), 0u);
        const std::string errors = game.error_output();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST(GameWindowSizeTest, UnderAWindowManagerThatImposesItsSizeThePictureIsCentredAtTwice) {
    PrivateServer server({"-screen", "0", "1920x1080x24"});
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Process manager("matchbox-window-manager", {"DISPLAY=" + server.name()}, {}, "/dev/null");
    ASSERT_TRUE(manager.started()) << "matchbox-window-manager is needed (scripts/deps)";
    {
        // The manager owns the root's substructure once it is running.
        x11_test::Display d(server.name());
        ASSERT_TRUE(d);
        bool managing = false;
        for (int t = 0; t < 20000 && !managing; t += 20) {
            XWindowAttributes a{};
            XGetWindowAttributes(d.get(), DefaultRootWindow(d.get()), &a);
            managing = (a.all_event_masks & SubstructureRedirectMask) != 0;
            if (!managing) sleep_ms(20);
        }
        ASSERT_TRUE(managing) << "the window manager did not start";
    }
    GameOnServer game(server.name());
    ASSERT_NE(game.window, 0u) << "no window";
    EXPECT_EQ(game.wait_for_blocks(2), "");
    int width = 0, height = 0;
    game.display->size_of(game.window, width, height);
    EXPECT_GT(width * height, 1280 * 800) << width << " x " << height << ": not the manager's size";
    EXPECT_TRUE(game.game->running());
    EXPECT_EQ(game.error_output(), "");
}

TEST_F(GameWindowTest, ResizesOfAnyKindEndWithTheExactPictureAtTheFrameSize) {
    const std::string errors = dir + "/stderr";
    game = std::make_unique<Process>(
        QUENDREL_GAME, std::vector<std::string>{"QUENDREL_SHOWN_FRAMES=" + dir + "/shown1"},
        std::vector<std::string>{}, errors);
    dump = dir + "/shown1";
    window = display.wait_for_window("Untitled", 20000, game->pid());
    ASSERT_NE(window, 0u);
    display.place_and_focus(window);
    Rows text;
    ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
    for (auto [w, h] : {std::pair{1000, 700}, {300, 200}, {1280, 1000}, {640, 401}, {640, 400}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        XResizeWindow(display.get(), window, unsigned(w), unsigned(h));
        XSync(display.get(), False);
        // The window returns to the frame's size with the picture exact.
        ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
        ASSERT_TRUE(game->running());
    }
    std::ifstream in(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST_F(GameWindowTest, TheWholeAltEnterCycleComesBackToTheExactPicture) {
    const std::string errors = dir + "/stderr";
    dump = dir + "/shown1";
    game = std::make_unique<Process>(QUENDREL_GAME,
                                     std::vector<std::string>{"QUENDREL_SHOWN_FRAMES=" + dump},
                                     std::vector<std::string>{}, errors);
    window = display.wait_for_window("Untitled", 20000, game->pid());
    ASSERT_NE(window, 0u);
    display.place_and_focus(window);
    Rows text;
    ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
    const int screen_width = DisplayWidth(display.get(), DefaultScreen(display.get()));
    const int screen_height = DisplayHeight(display.get(), DefaultScreen(display.get()));
    auto wait_for_size = [&](int w, int h) {
        int width = 0, height = 0;
        for (int t = 0; t < 10000; t += 20) {
            display.size_of(window, width, height);
            if (width == w && height == h) return true;
            sleep_ms(20);
        }
        ADD_FAILURE() << "window of " << width << " x " << height << ", not " << w << " x " << h;
        return false;
    };
    // Stretched, smoothed, aspect kept, smoothed: all at the screen's size.
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        ASSERT_EQ(run({"xdotool", "key", "alt+Return"}), 0);
        if (press == 1) wait_for_size(screen_width, screen_height);
        // The picture is drawn at the screen's size: text shows somewhere.
        bool drawn = false;
        for (int t = 0; t < 10000 && !drawn; t += 20) {
            const Screenshot shot = display.screenshot(window);
            drawn = shot.width == screen_width &&
                    std::any_of(shot.rgb.begin(), shot.rgb.end(), [](uint32_t p) { return p; });
            if (!drawn) sleep_ms(20);
        }
        if (!drawn) {
            const Screenshot shot = display.screenshot(window);
            ADD_FAILURE() << "nothing drawn in full screen: " << shot.width << " x " << shot.height
                          << ", " << std::count(shot.rgb.begin(), shot.rgb.end(), 0u)
                          << " black pixels";
        }
        ASSERT_TRUE(game->running());
    }
    ASSERT_EQ(run({"xdotool", "key", "alt+Return"}), 0);
    ASSERT_TRUE(wait_for_size(kWidth, kHeight));
    ASSERT_TRUE(wait_for_screen(intro_shown, text)) << last_screen();
    EXPECT_EQ(text, intro_page());
    ASSERT_TRUE(game->running());
    std::ifstream in(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST(GameWindowSizeTest, AtTwiceMousePositionsReachTheProgramInFramePixels) {
    const char* server = std::getenv("DISPLAY");
    ASSERT_NE(server, nullptr);
    const std::string log = make_temp_dir() + "/mouse";
    GameOnServer probe(server, {"--scale=2"}, WINDOW_PROBE, {"QUENDREL_MOUSE_LOG=" + log});
    ASSERT_NE(probe.window, 0u);
    probe.display->place_and_focus(probe.window);
    ASSERT_EQ(probe.wait_for_blocks(2), "");
    // Window pixel (101, 51) shows frame pixel (50, 25); (1279, 799) the last.
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", "101", "51", "click", "1"}), 0);
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", "1279", "799"}), 0);
    auto logged = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::string> wanted = {"mouse 50 25 1\n", "mouse 50 25 0\n",
                                             "mouse 639 399 0\n"};
    auto all_there = [&] {
        const std::string text = logged();
        return std::all_of(wanted.begin(), wanted.end(),
                           [&](const std::string& w) { return text.find(w) != std::string::npos; });
    };
    for (int t = 0; t < 10000 && !all_there(); t += 20) sleep_ms(20);
    EXPECT_TRUE(all_there()) << logged();
    probe.display->reset_focus();
    std::filesystem::remove_all(std::filesystem::path(log).parent_path());
}

TEST(GameWindowSizeTest, ARefusedRequestIsReportedOnceAndTheRunGoesOn) {
    const char* server = std::getenv("DISPLAY");
    ASSERT_NE(server, nullptr);
    GameOnServer probe(server, {}, WINDOW_PROBE, {"QUENDREL_PROBE_BAD_REQUEST=1"});
    ASSERT_NE(probe.window, 0u);
    probe.display->place_and_focus(probe.window);
    ASSERT_EQ(run({"xdotool", "type", "--delay", "100", "??x"}), 0);
    // The probe echoes the x only after both refusals: it is alive.
    std::string errors;
    bool echoed = false;
    for (int t = 0; t < 10000 && !echoed; t += 20) {
        int newest = 0;
        while (std::filesystem::exists(probe.dump + "." + std::to_string(newest + 1))) ++newest;
        int w = 0, h = 0;
        const std::vector<uint32_t> frame =
            read_frame_dump(probe.dump + "." + std::to_string(newest), w, h);
        // Row 20, column 1: the echoed key's cell is no longer blank.
        for (int y = 19 * 16; y < 20 * 16 && !echoed && w == kWidth; ++y)
            for (int x = 0; x < 8 && !echoed; ++x)
                echoed = (frame[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0;
        if (!echoed) sleep_ms(20);
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(probe.game->running());
    errors = probe.error_output();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("refused"), std::string::npos) << errors;
    probe.display->reset_focus();
}

// A window manager places the window after it is shown; the picture must
// be whole by then, also where the move uncovered what was drawn off the
// screen, while the intro is still being written.
TEST_F(GameWindowTest, TheFirstCompleteIntroAfterPlacementIsExactTwentyTimesInARow) {
    Rows intro = blank_screen();
    for (int i = 0; i < 5; ++i) intro[size_t(2 + i)] = padded(story::kIntroFirst[i]);
    for (int i = 0; i < 4; ++i) intro[size_t(8 + i)] = padded(story::kIntroSecond[i]);
    intro[14] = padded("Press any key to Continue...");
    for (int attempt = 1; attempt <= 20; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        ASSERT_TRUE(start());
        Rows seen;
        bool complete = false;
        for (int t = 0; t < 20000 && !complete; t += 5) {
            Screenshot shot = display.screenshot(window);
            if (shot.width != kWidth || shot.height != kHeight) continue;
            seen = read_text(shot.rgb, kDarkGrey, kBlack);
            // Cells not yet clean read as '?': row 15 is complete once it
            // reads as the prompt's full text.
            complete = seen[14].compare(0, 28, "Press any key to Continue...") == 0;
            if (!complete) sleep_ms(5);
        }
        ASSERT_TRUE(complete) << "the intro never completed";
        ASSERT_EQ(seen, intro);
        game.reset();
    }
}

}  // namespace
}  // namespace quendrel
