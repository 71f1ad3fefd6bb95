// The question on a real pseudo-terminal: raw keys while it waits, and the
// user's exact settings back afterwards, however the wait ends.
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

void expect_same_mode(const struct termios& a, const struct termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
}

class Question : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(dir_ / "README.TXT", pattern(2000));
        write_file(dir_ / "README00.ZEP", "old chunk");
        session_ = std::make_unique<PtySession>(
            dir_.path(), std::vector<std::string>{"c", "README.TXT", "1000"});
        ASSERT_TRUE(session_->wait_for_question("[Y/A/Q] :"));
    }

    TempDir dir_;
    std::unique_ptr<PtySession> session_;
};

TEST_F(Question, KeysAreRawWhileItWaits) {
    const struct termios raw = session_->mode();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_NE(raw.c_oflag & OPOST, 0u);
    // Ctrl-C and Ctrl-\ are keys, Enter arrives as 13: the answer is q.
    session_->send("\x03\x1c");
    session_->send("q\r");
    EXPECT_EQ(session_->finish(), 255);
    expect_same_mode(session_->mode(), session_->initial_mode());
    EXPECT_EQ(read_file(dir_ / "README00.ZEP"), "old chunk");
    const std::string tail = on_terminal(std::string("\x03\b\x1c\bq\b") + kCutFailed);
    EXPECT_TRUE(session_->output().ends_with(tail)) << session_->output();
}

class EndedAtQuestion : public Question, public ::testing::WithParamInterface<int> {};

TEST_P(EndedAtQuestion, RestoresTheTerminalAndEndsByTheSignal) {
    session_->send("y");  // typed, not confirmed
    ASSERT_TRUE(session_->wait_for("y\b"));
    session_->signal(GetParam());
    EXPECT_EQ(session_->finish(), 128 + GetParam());
    expect_same_mode(session_->mode(), session_->initial_mode());
    EXPECT_EQ(read_file(dir_ / "README00.ZEP"), "old chunk");
}

// Every signal whose default ends the process; SIGINT as sent by kill(1),
// since Ctrl-C itself is a key at the question.
INSTANTIATE_TEST_SUITE_P(Signals, EndedAtQuestion,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGIO,
                                           SIGSYS),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

// A signal ignored from the start (HUP under nohup) must not end the
// question, nor leave a handler behind.
TEST(IgnoredAtStart, StaysIgnoredAtTheQuestion) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk");
    PtySession session(dir.path(), {"c", "README.TXT", "1000"}, {.ignored = {SIGHUP}});
    ASSERT_TRUE(session.wait_for_question("[Y/A/Q] :"));
    session.signal(SIGHUP);
    session.send("q\r");
    EXPECT_EQ(session.finish(), 255);
    expect_same_mode(session.mode(), session.initial_mode());
    EXPECT_EQ(read_file(dir / "README00.ZEP"), "old chunk");
}

}  // namespace
}  // namespace zep::test
