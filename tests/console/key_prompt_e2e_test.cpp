// The question on a real pseudo-terminal: raw keys while it waits, and the
// user's exact settings back afterwards, however the wait ends.
#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"
#include "support/terminal_mode.h"

namespace zep::test {
namespace {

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
    // Ctrl-C, Ctrl-\ and DEL are keys echoed as nothing, a space one
    // echoed as any printable key; Enter arrives as 13: the answer is q.
    session_->send("\x03\x1c \x7f");
    session_->send("q\r");
    EXPECT_EQ(session_->finish(), 255);
    expect_same_mode(session_->mode(), session_->initial_mode());
    EXPECT_EQ(read_file(dir_ / "README00.ZEP"), "old chunk");
    const std::string tail = on_terminal(std::string(" \bq\b") + kCutFailed);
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

// Up, Alt+a, F1 (xterm and the Linux console) and ESC ESC [ A, each with
// Enter: sequences that end in letters the questions accept.
const std::string kSequencesThenEnter =
    "\x1b[A\r\x1b"
    "a\r\x1bOP\r\x1b[[A\r\x1b\x1b[A\r";

// Each is one key that answers nothing and shows nothing: the question
// still waits, and the next accepted key answers it.
TEST(EscapeSequences, AnswerNoneOfTheThreeQuestions) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old chunk 0");
    write_file(dir / "README01.ZEP", "old chunk 1");
    {
        PtySession cut(dir.path(), {"c", "README.TXT", "1000"});
        ASSERT_TRUE(cut.wait_for_question("[Y/A/Q] :"));
        cut.send(kSequencesThenEnter);
        cut.send("y\r");
        // Y, not A: the next existing chunk is asked about again.
        ASSERT_TRUE(cut.wait_for_question(
            "y\b" + on_terminal(cut_line("README01.ZEP", 1000, false)) + on_terminal(kAskChunk)))
            << cut.output();
        cut.send(kSequencesThenEnter);
        cut.send("q\r");
        EXPECT_EQ(cut.finish(), 255);
        EXPECT_TRUE(cut.output().ends_with(on_terminal(kAskChunk + "q\b" + kCutFailed)))
            << cut.output();
    }
    EXPECT_EQ(read_file(dir / "README00.ZEP").substr(0, 19), header("README.TXT", 3, 0, 1000));
    EXPECT_EQ(read_file(dir / "README01.ZEP"), "old chunk 1");
}

TEST(EscapeSequences, AnswerNeitherPasteQuestion) {
    TempDir dir;
    const std::string source = pattern(2000);
    write_file(dir / "README.TXT", source);
    ASSERT_EQ(run_zep(dir.path(), {"c", "README.TXT", "1000"}).status, 0);
    ASSERT_EQ(::rename((dir / "README01.ZEP").c_str(), (dir / "KEPT").c_str()), 0);
    PtySession paste(dir.path(), {"p", "README.TXT"});
    ASSERT_TRUE(paste.wait_for_question("[Y/Q] :"));
    paste.send(kSequencesThenEnter);
    paste.send("y\r");
    ASSERT_TRUE(paste.wait_for_question("[R]etry,[A]bort:")) << paste.output();
    paste.send(kSequencesThenEnter);
    ASSERT_EQ(::rename((dir / "KEPT").c_str(), (dir / "README01.ZEP").c_str()), 0);
    paste.send("r\r");
    EXPECT_EQ(paste.finish(), 0) << paste.output();
    // The set has its companion, so the missing chunk is asked for while
    // the whole set is checked, before the old file is replaced.
    EXPECT_TRUE(
        paste.output().find(on_terminal(
            kAskRebuilt + "y\b\nREADME01.ZEP doesn't seem to be present. [R]etry,[A]bort:")) !=
        std::string::npos)
        << paste.output();
    EXPECT_TRUE(
        paste.output().find(on_terminal("[R]etry,[A]bort:r\b" + paste_line("README00.ZEP", 1000) +
                                        paste_line("README01.ZEP", 1000))) != std::string::npos)
        << paste.output();
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
}

}  // namespace
}  // namespace zep::test
