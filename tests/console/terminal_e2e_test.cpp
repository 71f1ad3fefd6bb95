// The terminal is never left broken, and what stays on it is true: every
// signal that ends or stops ZEP gives the terminal back, a stopped
// terminal cannot make it hang, and the screen after progress is the
// screen without it, whatever the window's width and the characters' widths.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/run_zep.h"
#include "support/screen.h"
#include "support/temp_dir.h"
#include "support/terminal_mode.h"

namespace zep::test {
namespace {

using namespace std::chrono_literals;

std::string signal_name(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) {
        return sig == SIGRTMAX ? "RTMAX" : "RTMINplus" + std::to_string(sig - SIGRTMIN);
    }
    return sigabbrev_np(sig);
}

// A sanitized build must let the crash signals reach ZEP's own handlers.
const std::string kCrashSignalsToZep =
    "ASAN_OPTIONS=verify_asan_link_order=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0";

class SignalAtAQuestion : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtAQuestion, RestoresTheTerminalAndEndsByThatSignal) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk");
    PtySession session(dir.path(), {"c", "README.TXT", "1000"}, {.env = {kCrashSignalsToZep}});
    ASSERT_TRUE(session.wait_for_question("[Y/A/Q] :"));
    session.send("y");
    ASSERT_TRUE(session.wait_for("y\b"));
    session.signal(GetParam());
    EXPECT_EQ(session.finish(), 128 + GetParam());
    expect_same_mode(session.mode(), session.initial_mode());
    EXPECT_EQ(read_file(dir / "README00.ZEP"), "old chunk");
}

// Those the first list left out: every other signal whose default is to
// end the program or dump core, the real-time ones by their macros.
INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAQuestion,
                         ::testing::Values(SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX,
                                           SIGABRT, SIGTRAP, SIGBUS, SIGSEGV, SIGFPE, SIGILL),
                         [](const auto& row) { return signal_name(row.param); });

// ZEP as a job of a shell with job control, as at a prompt: the kernel
// stops only a process group that a shell can continue. The shell brings
// it back to the foreground once the file "fg" exists, and ends with its
// status.
const std::vector<std::string> kAsAJob = {
    "bash", "-c",
    "set -m; \"$0\" \"$@\"; status=$?; "
    "while [ ! -e fg ]; do sleep 0.02; done; if jobs %1 >/dev/null 2>&1; then fg %1; status=$?; "
    "fi; exit $status"};

// The job's own process: the shell's child.
pid_t job_of(const PtySession& session) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string children = read_file("/proc/" + std::to_string(session.pid()) + "/task/" +
                                               std::to_string(session.pid()) + "/children");
        if (!children.empty()) {
            return std::stoi(children);
        }
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

bool wait_until_stopped(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t state = stat.rfind(')');
        if (state != std::string::npos && stat.size() > state + 2 && stat[state + 2] == 'T') {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

void wait_for_mode(const PtySession& session, bool raw) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (((session.mode().c_lflag & ICANON) == 0) != raw &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, AtAQuestionGivesTheTerminalBackUntilZepGoesOn) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk");
    PtySession session(dir.path(), {"c", "README.TXT", "1000"}, {.wrapper = kAsAJob});
    ASSERT_TRUE(session.wait_for_question("[Y/A/Q] :"));
    const struct termios raw = session.mode();
    const pid_t zep = job_of(session);
    ASSERT_GT(zep, 0);
    ::kill(zep, GetParam());
    ASSERT_TRUE(wait_until_stopped(zep));
    wait_for_mode(session, false);
    expect_same_mode(session.mode(), session.initial_mode());
    write_file(dir / "fg", "");
    wait_for_mode(session, true);
    expect_same_mode(session.mode(), raw);
    session.send("q\r");
    EXPECT_EQ(session.finish(), 255);
    expect_same_mode(session.mode(), session.initial_mode());
    EXPECT_EQ(read_file(dir / "README00.ZEP"), "old chunk");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& row) { return signal_name(row.param); });

// Long copies: a sparse source, read slowly (25 ms a request) so that the
// copy of its first chunk lasts a few seconds and shows progress.
constexpr off_t kSourceSize = 160 << 20;
const std::vector<std::string> kCut = {"c", "BIG.IMG", "100000000"};
const std::vector<std::string> kSlowReads = {"LD_PRELOAD=" ZEP_IO_SHIM, "ZEP_TEST_SLOW_READS=25",
                                             "ASAN_OPTIONS=verify_asan_link_order=0"};
// The end of a progress line drawn at 80 columns: the run's share.
const std::string kDrawn = "% of all)\x1b[K";

void make_source(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSourceSize), 0);
    ::close(fd);
}

// What the screen shows of output that went into a file or a pipe.
std::string as_on_terminal(std::string out) {
    const std::size_t beta = out.find('\xE1');
    if (beta != std::string::npos) {
        out.replace(beta, 1, "\xCE\xB2");
    }
    return on_terminal(out);
}

// The output up to the end of its first chunk line: where the copy of that
// chunk, and its progress, begins.
std::string up_to_first_copy(const std::string& out) {
    for (const char* end : {"GOOD OPENNING....", "Good Openning..."}) {
        const std::size_t at = out.find(end);
        if (at != std::string::npos) {
            return out.substr(0, at + std::strlen(end));
        }
    }
    return out;
}

void expect_same_screen(const Screen& with_progress, const Screen& without) {
    EXPECT_EQ(with_progress.text(), without.text());
    EXPECT_EQ(with_progress.row(), without.row());
    EXPECT_EQ(with_progress.column(), without.column());
}

// Reads on while the program goes on, for `pause`.
void keep_reading(PtySession& session, std::chrono::milliseconds pause) {
    (void)session.wait_for("\x01 never shown", pause);
}

TEST(StoppedOutput, DoesNotKeepASignalFromEndingZep) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    PtySession session(dir.path(), kCut, {.env = kSlowReads});
    ASSERT_TRUE(session.wait_for(kDrawn));
    session.send("\x13");  // Ctrl-S: the terminal takes no more output
    std::this_thread::sleep_for(600ms);
    session.signal(SIGTERM);
    EXPECT_EQ(session.finish(5s), 128 + SIGTERM);
    expect_same_mode(session.mode(), session.initial_mode());
    session.send("\x11");
}

class SignalDuringACopy : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringACopy, ErasesTheProgressLineFirst) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    PtySession session(dir.path(), kCut,
                       {.env = {kSlowReads[0], kSlowReads[1], kCrashSignalsToZep}});
    ASSERT_TRUE(session.wait_for(kDrawn));
    session.signal(GetParam());
    EXPECT_EQ(session.finish(), 128 + GetParam());
    const std::string& out = session.output();
    const std::string tail = out.substr(out.rfind(kDrawn) + kDrawn.size());
    EXPECT_TRUE(tail.starts_with("\r\x1b[K\x1b[A")) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringACopy,
                         ::testing::Values(SIGPWR, SIGRTMIN, SIGSEGV, SIGABRT),
                         [](const auto& row) { return signal_name(row.param); });

TEST(StopSignal, DuringACopyTakesTheProgressLineAwayAndItComesBack) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    PtySession session(dir.path(), kCut, {.env = kSlowReads, .wrapper = kAsAJob});
    ASSERT_TRUE(session.wait_for(kDrawn));
    const pid_t zep = job_of(session);
    ASSERT_GT(zep, 0);
    ::kill(zep, SIGTSTP);
    ASSERT_TRUE(wait_until_stopped(zep));
    keep_reading(session, 200ms);
    const std::string at_stop = session.output();
    EXPECT_TRUE(at_stop.substr(at_stop.rfind(kDrawn) + kDrawn.size()).starts_with("\r\x1b[K\x1b[A"))
        << at_stop;
    write_file(dir / "fg", "");
    EXPECT_EQ(session.finish(), 0);
    // Drawn afresh on a line of its own: the old one is gone (the shell has
    // written its "Stopped" line meanwhile).
    const std::string after = session.output().substr(at_stop.size());
    const std::size_t line = after.find("MiB/s");
    ASSERT_NE(line, std::string::npos) << after;
    EXPECT_EQ(after[after.find_last_of("\r\n", line)], '\n') << after;
}

// The window made narrower while progress shows. A terminal known to
// reflow (tmux, named by TMUX) moves the line onto more rows, and ZEP must
// take them all away; anywhere else the rows stay, cut at the new width,
// and ZEP must clear the line's own row alone, keeping the output above.
struct NarrowerCase {
    const char* name;
    unsigned short columns;
    bool rewraps;
};

void PrintTo(const NarrowerCase& c, std::ostream* os) {
    *os << c.name;
}

class NarrowerWindow : public ::testing::TestWithParam<NarrowerCase> {};

TEST_P(NarrowerWindow, LeavesNoFragments) {
    const NarrowerCase& c = GetParam();
    TempDir dir;
    make_source(dir / "BIG.IMG");
    std::vector<std::string> env = kSlowReads;
    if (c.rewraps) {
        env.push_back("TMUX=/tmp/tmux-zep-test/default,1,0");
    }
    PtySession session(dir.path(), kCut, {.env = env});
    ASSERT_TRUE(session.wait_for(kDrawn));
    const std::size_t before = session.output().size();
    session.resize(24, c.columns);
    keep_reading(session, 800ms);
    ASSERT_EQ(session.finish(), 0);
    const auto narrow = [&](Screen& screen) {
        if (c.rewraps) {
            screen.resize(c.columns);
        } else {
            screen.truncate(c.columns);
        }
    };
    Screen with_progress(24, 80);
    with_progress.feed(session.output().substr(0, before));
    narrow(with_progress);
    with_progress.feed(session.output().substr(before));

    ::unlink((dir / "BIG00000.ZEP").c_str());
    ::unlink((dir / "BIG00001.ZEP").c_str());
    const std::string plain = as_on_terminal(run_zep(dir.path(), kCut).out);
    const std::string start = up_to_first_copy(plain);
    Screen without(24, 80);
    without.feed(start);
    narrow(without);
    without.feed(plain.substr(start.size()));
    const std::string shown = with_progress.text();
    EXPECT_EQ(shown.find("MiB"), std::string::npos) << shown;
    if (c.rewraps) {
        // The rows the reflowed progress line took pushed as many more off
        // the top as it did: below them, the screens are the same.
        EXPECT_TRUE(without.text().ends_with(shown)) << shown << "\n---\n" << without.text();
    } else {
        EXPECT_EQ(shown, without.text());
    }
    EXPECT_EQ(with_progress.column(), without.column());
}

INSTANTIATE_TEST_SUITE_P(Widths, NarrowerWindow,
                         ::testing::Values(NarrowerCase{"20ColumnsReflowed", 20, true},
                                           NarrowerCase{"10ColumnsReflowed", 10, true},
                                           NarrowerCase{"20ColumnsCut", 20, false},
                                           NarrowerCase{"10ColumnsCut", 10, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Ends a long copy with SIGINT while progress shows, and compares the
// screen with what the same output shows without progress.
void expect_interrupted_screen(const std::string& cwd, const std::vector<std::string>& args,
                               unsigned short columns, const std::string& plain_out) {
    PtySession session(cwd, args, {.columns = columns, .env = kSlowReads});
    ASSERT_TRUE(session.wait_for("MiB"));
    keep_reading(session, 300ms);
    session.signal(SIGINT);
    EXPECT_EQ(session.finish(), 128 + SIGINT);
    // From the top row: on the bottom one, the first progress line scrolls
    // the screen by a row, which stays.
    Screen with_progress(24, columns), without(24, columns);
    with_progress.feed(session.output());
    without.feed(up_to_first_copy(as_on_terminal(plain_out)));
    expect_same_screen(with_progress, without);
}

// A path with wide characters in the chunk line: each takes two columns,
// and the cursor must come back to where the line ended.
TEST(InterruptedProgress, PutsTheCursorBackAfterWideCharacters) {
    TempDir dir;
    const std::string sub = "文件夹文件夹";
    ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    make_source(dir / (sub + "/BIG.IMG"));
    ASSERT_EQ(run_zep(dir.path(), {"c", sub + "/BIG.IMG", "100000000"}).status, 0);
    for (const char* chunk : {"BIG00000.ZEP", "BIG00001.ZEP"}) {
        ASSERT_EQ(::rename((dir / chunk).c_str(), (dir / (sub + "/" + chunk)).c_str()), 0);
    }
    const std::vector<std::string> paste = {"p", sub + "/BIG.IMG"};
    const Result plain = run_zep(dir.path(), paste);
    ASSERT_EQ(plain.status, 0);
    ::unlink((dir / "BIG.IMG").c_str());
    expect_interrupted_screen(dir.path(), paste, 80, plain.out);
}

// At 30 columns the chunk line wraps, and the progress line is cut to the
// fields that fit in 29.
TEST(InterruptedProgress, PutsTheCursorBackOnAWrappedLine) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    const Result plain = run_zep(dir.path(), kCut);
    ASSERT_EQ(plain.status, 0);
    ::unlink((dir / "BIG00000.ZEP").c_str());
    ::unlink((dir / "BIG00001.ZEP").c_str());
    expect_interrupted_screen(dir.path(), kCut, 30, plain.out);
}

// The program feeds the progress text every field, the run's share too:
// each line drawn during the first chunk of a cut holds them all (which
// fields fit at which width is the text's own table). The share of the run
// is the source's share, so it grows with the chunk's.
TEST(ProgressFields, AreAllThereAtEightyColumns) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    PtySession session(dir.path(), kCut, {.env = kSlowReads});
    ASSERT_TRUE(session.wait_for("%"));
    keep_reading(session, 1500ms);
    session.signal(SIGINT);
    session.finish();
    const std::string& out = session.output();
    const std::regex line_pattern(
        R"( *(\d+)%  \d+(\.\d)? [KMG]?i?B of 95\.4 MiB  \d+(\.\d)? [KMG]?i?B/s  chunk 1 of 2 \((\d+)% of all\))");
    int lines = 0;
    for (std::size_t end = out.find("\x1b[K"); end != std::string::npos;
         end = out.find("\x1b[K", end + 1)) {
        const std::size_t start = out.find_last_of("\r\n", end);
        const std::string line = out.substr(start + 1, end - start - 1);
        if (line.empty()) {
            continue;  // an erase
        }
        ++lines;
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(line, fields, line_pattern)) << "'" << line << "'";
        // 100,000,000 of the source's 167,772,160 bytes are in chunk 1.
        const int chunk = std::stoi(fields[1]);
        const int all = std::stoi(fields[4]);
        EXPECT_NEAR(all, chunk * 100000000.0 / 167772160.0, 1.0) << line;
    }
    EXPECT_GT(lines, 0);
}

// A paste knows the run's size only as its headers tell it: every chunk but
// the last as long as chunk 00, until the last one's header is read, and
// then exactly.
TEST(ProgressFields, APastesShareOfAllFollowsItsHeaders) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    ASSERT_EQ(run_zep(dir.path(), kCut).status, 0);
    ASSERT_EQ(::unlink((dir / "BIG.IMG").c_str()), 0);
    PtySession session(dir.path(), {"p", "BIG.IMG"}, {.env = kSlowReads});
    EXPECT_EQ(session.finish(), 0);
    const std::string& out = session.output();
    const std::regex line_pattern(
        R"( *(\d+)%  \S+ \S+ of \S+ \S+  \S+ \S+/s  chunk ([12]) of 2 \((\d+)% of all\))");
    constexpr double kFirst = 99999981;  // chunk 00's data
    constexpr double kLast = 67772179;
    int lines[3] = {};
    for (std::size_t end = out.find("\x1b[K"); end != std::string::npos;
         end = out.find("\x1b[K", end + 1)) {
        const std::size_t start = out.find_last_of("\r\n", end);
        const std::string line = out.substr(start + 1, end - start - 1);
        std::smatch fields;
        if (line.empty() || !std::regex_match(line, fields, line_pattern)) {
            continue;  // an erase, or a line without every field
        }
        const double chunk = std::stoi(fields[1]);
        const int number = std::stoi(fields[2]);
        const int all = std::stoi(fields[3]);
        ++lines[number];
        // The share of the run, from the chunk's share that the line shows.
        const double expected =
            number == 1 ? chunk : (kFirst + chunk / 100 * kLast) * 100 / (kFirst + kLast);
        EXPECT_NEAR(all, expected, 1.5) << line;
    }
    EXPECT_GT(lines[1], 0);
    EXPECT_GT(lines[2], 0);
}

// A message that ends a copy stands on the final screen, where the
// progress line was.
TEST(FailedCopy, ItsMessagesStayOnTheScreen) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    const rlim_t limit = 80 << 20;
    const Result plain = run_zep(dir.path(), kCut, {.file_size_limit = limit});
    ASSERT_EQ(plain.status, 255);
    ASSERT_NE(plain.err.find("File too large"), std::string::npos) << plain.err;
    ::unlink((dir / "BIG00000.ZEP").c_str());
    PtySession session(dir.path(), kCut, {.env = kSlowReads, .file_size_limit = limit});
    ASSERT_TRUE(session.wait_for(kDrawn));
    EXPECT_EQ(session.finish(), 255);
    Screen with_progress(24, 80, 23), without(24, 80, 23);
    with_progress.feed(session.output());
    without.feed(as_on_terminal(plain.out + plain.err));
    expect_same_screen(with_progress, without);
}

TEST(FailedCopy, AReadErrorStaysOnTheScreen) {
    TempDir dir;
    make_source(dir / "BIG.IMG");
    PtySession session(dir.path(), kCut, {.env = kSlowReads});
    ASSERT_TRUE(session.wait_for(kDrawn));
    // The source shrinks under the copy: the next read comes up short.
    ASSERT_EQ(::truncate((dir / "BIG.IMG").c_str(), 1 << 20), 0);
    EXPECT_EQ(session.finish(), 255);
    Screen with_progress(24, 80, 23), without(24, 80, 23);
    with_progress.feed(session.output());
    without.feed(as_on_terminal(main_lines("BIG.IMG") + cut_line("BIG00000.ZEP", 100000000) +
                                "\n\tError in READING" + kCutFailed));
    expect_same_screen(with_progress, without);
}

// A question must be on the screen before ZEP waits for its key, wherever
// standard output goes.
TEST(QuestionVisible, WithKeysFromATerminalAndOutputInAPipe) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk");
    int master = -1, slave = -1, out[2];
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(slave, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close_range(3, ~0U, 0);
        ::chdir(dir.path().c_str());
        ::execl(ZEP_BINARY, ZEP_BINARY, "c", "README.TXT", "1000", nullptr);
        ::_exit(121);
    }
    ::close(slave);
    ::close(out[1]);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen.find(kAskChunk) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready = {out[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        seen.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_NE(seen.find(kAskChunk), std::string::npos) << seen;
    ASSERT_EQ(::write(master, "q\r", 2), 2);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ::close(master);
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

TEST(QuestionVisible, WithKeysFromAFifoAndOutputInAFile) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk");
    ASSERT_EQ(::mkfifo((dir / "keys").c_str(), 0600), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int keys = ::open((dir / "keys").c_str(), O_RDONLY);
        const int file = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(keys, 0);
        ::dup2(file, 1);
        ::dup2(file, 2);
        ::close_range(3, ~0U, 0);
        ::chdir(dir.path().c_str());
        ::execl(ZEP_BINARY, ZEP_BINARY, "c", "README.TXT", "1000", nullptr);
        ::_exit(121);
    }
    const int keys = ::open((dir / "keys").c_str(), O_WRONLY);
    ASSERT_GE(keys, 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (read_file(dir / "out").find(kAskChunk) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(read_file(dir / "out").find(kAskChunk), std::string::npos) << read_file(dir / "out");
    ASSERT_EQ(::write(keys, "q\n", 2), 2);
    ::close(keys);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

}  // namespace
}  // namespace zep::test
