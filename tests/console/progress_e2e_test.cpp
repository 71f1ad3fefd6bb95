// Progress of a long copy on a terminal: it must show while the copy lasts,
// and leave the screen exactly as the same run leaves it without progress.
// A copy is made long by stopping the program for a while, as Ctrl-Z would.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/screen.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;
using namespace std::chrono_literals;

// Two chunks of a sparse file, read slowly enough (10 ms a request, about a
// second for the first chunk) that its copy is sure to be under way when
// ZEP is stopped, even on a loaded machine.
constexpr off_t kSourceSize = 160 << 20;
const std::vector<std::string> kCut = {"c", "BIG.IMG", "100000000"};
const std::vector<std::string> kSlowReads = {"LD_PRELOAD=" ZEP_IO_SHIM, "ZEP_TEST_SLOW_READS=10",
                                             "ASAN_OPTIONS=verify_asan_link_order=0"};
// Slower still where the test must act while the copy goes on.
const std::vector<std::string> kSlowerReads = {"LD_PRELOAD=" ZEP_IO_SHIM, "ZEP_TEST_SLOW_READS=25",
                                               "ASAN_OPTIONS=verify_asan_link_order=0"};

// The end of a progress line drawn at 80 columns: the run's share.
const std::string kDrawn = "% of all)\x1b[K";

void make_source(const TempDir& dir) {
    const int fd = ::open((dir / "BIG.IMG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSourceSize), 0);
    ::close(fd);
}

// Waits until the first chunk's data has begun to arrive: the copy is then
// under way, and a stop makes it last.
bool copy_under_way(const TempDir& dir) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    struct stat st {};
    while (::stat((dir / "BIG00000.ZEP").c_str(), &st) != 0 || st.st_size <= 19) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void remove_chunks(const TempDir& dir) {
    for (const char* name : {"BIG00000.ZEP", "BIG00001.ZEP"}) {
        ::unlink((dir / name).c_str());
    }
}

// What a terminal shows of output written to a file: its line feeds made
// CR LF, and the banner's beta as on a terminal.
std::string as_on_terminal(std::string out) {
    const std::size_t beta = out.find('\xE1');
    if (beta != std::string::npos) {
        out.replace(beta, 1, "\xCE\xB2");
    }
    return on_terminal(out);
}

struct ProgressCase {
    const char* name;
    unsigned short columns;
    int cursor_row;  // where the cursor stands when ZEP starts, of 24 rows
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, ShowsDuringALongCopyAndLeavesTheScreenAsItWas) {
    const ProgressCase& c = GetParam();
    TempDir dir;
    make_source(dir);
    PtySession session(dir.path(), kCut, {.columns = c.columns, .env = kSlowReads});
    ASSERT_TRUE(copy_under_way(dir));
    session.stop_for(1200ms);
    ASSERT_EQ(session.finish(), 0);
    // Drawn below the chunk's line, then taken away again.
    EXPECT_NE(session.output().find("MiB/s"), std::string::npos) << session.output();
    EXPECT_NE(session.output().find("\r\x1b[K\x1b[A"), std::string::npos);

    remove_chunks(dir);
    const Result plain = run_zep(dir.path(), kCut);
    ASSERT_EQ(plain.status, 0);
    Screen with_progress(24, c.columns, c.cursor_row), without(24, c.columns, c.cursor_row);
    with_progress.feed(session.output());
    without.feed(as_on_terminal(plain.out));
    EXPECT_EQ(with_progress.text(), without.text());
    EXPECT_EQ(with_progress.row(), without.row());
}

INSTANTIATE_TEST_SUITE_P(Table, Progress,
                         ::testing::Values(ProgressCase{"EightyColumnsOnTheBottomRow", 80, 23},
                                           ProgressCase{"WideOnTheTopRow", 132, 0},
                                           ProgressCase{"NarrowWrapsTheChunkLine", 50, 23}),
                         RowName());

// The test and the repair read a whole set with nothing else to show: both
// draw the progress line while they read, the test chunk by chunk, the
// repair for its one pass over every chunk at once, and leave the screen as
// the same run without progress leaves it.
TEST(Progress, TheTestAndTheRepairShowItWhileTheyRead) {
    for (const char* letter : {"t", "r"}) {
        TempDir dir;
        make_source(dir);
        ASSERT_EQ(run_zep(dir.path(), kCut).status, 0);
        ASSERT_EQ(::unlink((dir / "BIG.IMG").c_str()), 0);
        const std::vector<std::string> args = {letter, "BIG.IMG"};
        // Slow until the line is drawn, then at full speed to the end.
        write_file(dir / "slow", "");
        PtySession session(dir.path(), args,
                           {.env = {"LD_PRELOAD=" ZEP_IO_SHIM, "ZEP_TEST_SLOW_READS=25",
                                    "ZEP_TEST_SLOW_WHILE=" + dir / "slow",
                                    "ASAN_OPTIONS=verify_asan_link_order=0"}});
        EXPECT_TRUE(session.wait_for("MiB/s")) << letter;
        ::unlink((dir / "slow").c_str());
        ASSERT_EQ(session.finish(), 0) << letter << session.output();
        const std::string& drawn = session.output();
        EXPECT_NE(drawn.find("MiB/s"), std::string::npos) << letter << drawn;
        EXPECT_EQ(drawn.find("chunk 1 of 2") != std::string::npos, std::string(letter) == "t")
            << letter << drawn;
        if (std::string(letter) == "r") {
            ASSERT_EQ(::unlink((dir / "BIG000.REC").c_str()), 0);
            const std::string sums = read_file(dir / "BIG000.SUM");
            const std::size_t line = sums.find("BIG000.REC");
            write_file(dir / "BIG000.SUM", sums.substr(0, sums.rfind('\n', line) + 1) +
                                               sums.substr(sums.find('\n', line) + 1));
        }
        const Result plain = run_zep(dir.path(), args);
        ASSERT_EQ(plain.status, 0) << letter << plain.err;
        Screen with_progress(24, 80, 23), without(24, 80, 23);
        with_progress.feed(drawn);
        without.feed(as_on_terminal(plain.out));
        EXPECT_EQ(with_progress.text(), without.text()) << letter;
    }
}

// A signal that ends ZEP during a copy takes the progress line away first.
TEST(Progress, ErasedWhenASignalEndsTheCopy) {
    TempDir dir;
    make_source(dir);
    PtySession session(dir.path(), kCut, {.env = kSlowerReads});
    ASSERT_TRUE(copy_under_way(dir));
    session.stop_for(1200ms);
    ASSERT_TRUE(session.wait_for(kDrawn));
    session.signal(SIGTERM);
    EXPECT_EQ(session.finish(), 128 + SIGTERM);
    // Nothing after the last progress line but what erases it.
    const std::string& out = session.output();
    const std::string tail = out.substr(out.rfind(kDrawn) + kDrawn.size());
    EXPECT_TRUE(tail.starts_with("\r\x1b[K\x1b[A")) << out;
    EXPECT_EQ(tail.find_first_of("\nO"), std::string::npos) << out;
}

// The screen model, checked once against a real terminal emulator.
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
            out.append(buf, n);
        }
        ::pclose(p);
    }
    return out;
}

// ZEP in a tmux pane of its own server: what the pane shows, and every
// byte the program wrote to it.
class TmuxPane {
  public:
    // The command waits for the file "go", made once the pane's bytes are
    // being recorded: on a loaded machine the recording can start late.
    TmuxPane(const TempDir& dir, const std::string& command)
        : dir_(dir), tmux_("LANG=C.UTF-8 tmux -u -L zep-test-" + std::to_string(::getpid()) + " ") {
        const std::string script =
            "while [ ! -e go ]; do sleep 0.02; done; " + command + "; sleep 30";
        started_ =
            std::system(
                (tmux_ + "new-session -d -x 80 -y 24 -s zep -c " + dir.path() + " '" + script + "'")
                    .c_str()) == 0 &&
            std::system((tmux_ + "pipe-pane -t zep -o 'cat >> " + dir / "raw" + "'").c_str()) == 0;
        write_file(dir / "go", "");
    }
    ~TmuxPane() { (void)std::system((tmux_ + "kill-server 2>/dev/null").c_str()); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started() const { return started_; }
    std::string raw() const { return read_file(dir_ / "raw"); }
    // The pane's rows, without the empty ones at the bottom.
    std::string shown() const {
        std::string rows = shell(tmux_ + "capture-pane -p -t zep");
        while (rows.ends_with("\n\n")) {
            rows.pop_back();
        }
        return rows;
    }
    // The program the pane's shell runs.
    int program() const {
        const std::string shell_pid = shell(tmux_ + "display -p -t zep '#{pane_pid}'");
        const std::string pid = shell("pgrep -P " + shell_pid);
        return pid.empty() ? -1 : std::stoi(pid);
    }
    bool resize(int columns) const {
        return std::system((tmux_ + "resize-window -t zep -x " + std::to_string(columns) + " -y 24")
                               .c_str()) == 0;
    }
    // Waits until the program's last bytes are recorded. tmux has shown
    // them by then: it hands the recorder what it has already read.
    void wait_for_the_end() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!raw().ends_with("byte for byte.") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
    }
    // Waits, while the program is stopped, until the recorder has every byte
    // that tmux has shown: the recording then agrees with the pane and stays
    // as it is. A fixed pause is not enough on a loaded machine, where the
    // recorder can lag behind the pane by more than it.
    void wait_until_settled() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string last;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            const std::string now = raw();
            Screen model(24, 80);
            model.feed(now);
            if (now == last && model.text() == shown()) {
                return;
            }
            last = now;
        }
    }

  private:
    const TempDir& dir_;
    std::string tmux_;
    bool started_ = false;
};

// ZEP reading slowly while the file "slow" is in `dir`: long enough for the
// test to stop it with progress on the screen, and then, once the file is
// gone, at full speed to the end.
std::string slow_zep(const TempDir& dir) {
    write_file(dir / "slow", "");
    return "env LD_PRELOAD=" ZEP_IO_SHIM " ZEP_TEST_SLOW_READS=25 ZEP_TEST_SLOW_WHILE=" +
           dir / "slow" + " ASAN_OPTIONS=verify_asan_link_order=0 " ZEP_BINARY;
}

// Lets the copy run slowly for long enough to redraw once more, then fast.
void run_to_the_end(const TempDir& dir, const TmuxPane& pane) {
    std::this_thread::sleep_for(400ms);
    ::unlink((dir / "slow").c_str());
    pane.wait_for_the_end();
}

bool have_tmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TEST(Progress, ScreenModelAgreesWithTmux) {
    if (!have_tmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TempDir dir;
    make_source(dir);
    // Thirty lines first, so that ZEP starts on the bottom row.
    TmuxPane pane(dir, "i=0; while [ $i -lt 30 ]; do echo line $i; i=$((i+1)); done; " +
                           slow_zep(dir) + " c BIG.IMG 100000000");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(copy_under_way(dir));
    const int zep = pane.program();
    ASSERT_GT(zep, 0);
    ::kill(zep, SIGSTOP);
    std::this_thread::sleep_for(1200ms);
    ::kill(zep, SIGCONT);
    run_to_the_end(dir, pane);
    const std::string raw = pane.raw();
    EXPECT_NE(raw.find("MiB/s"), std::string::npos) << "no progress was drawn";
    Screen model(24, 80);
    model.feed(raw);
    EXPECT_EQ(model.text(), pane.shown());
}

// The model's wide characters and its reflow, checked against tmux: a
// paste from a directory named in CJK, with the window narrowed from 80 to
// 30 columns while the progress line shows.
TEST(Progress, ScreenModelAgreesWithTmuxOnWideCharactersAndReflow) {
    if (!have_tmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TempDir dir;
    const std::string sub = "文件夹文件夹";
    ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    const int fd = ::open((dir / (sub + "/BIG.IMG")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSourceSize), 0);
    ::close(fd);
    ASSERT_EQ(run_zep(dir.path(), {"c", sub + "/BIG.IMG", "100000000"}).status, 0);
    for (const char* chunk : {"BIG00000.ZEP", "BIG00001.ZEP"}) {
        ASSERT_EQ(::rename((dir / chunk).c_str(), (dir / (sub + "/" + chunk)).c_str()), 0);
    }
    TmuxPane pane(dir, slow_zep(dir) + " p " + sub + "/BIG.IMG");
    ASSERT_TRUE(pane.started());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (pane.raw().find("MiB/s") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    const int zep = pane.program();
    ASSERT_GT(zep, 0);
    ::kill(zep, SIGSTOP);
    pane.wait_until_settled();
    const std::size_t before = pane.raw().size();
    ASSERT_TRUE(pane.resize(30));
    ::kill(zep, SIGCONT);
    run_to_the_end(dir, pane);
    const std::string raw = pane.raw();
    EXPECT_NE(raw.find("MiB/s"), std::string::npos) << "no progress was drawn";
    Screen model(24, 80);
    model.feed(raw.substr(0, before));
    model.resize(30);
    model.feed(raw.substr(before));
    EXPECT_EQ(model.text(), pane.shown());
}

}  // namespace
}  // namespace zep::test
