/*
 * Feeds raw key bytes to read_answer through a pipe and checks three results: the answer, what was
 * echoed, and which bytes are still in the pipe. One test body serves three tables of rows; the
 * first two use the default rule, and the last switches to the line rule through from_lines. The
 * whole input is written and the write end closed before the question is asked, so reading past
 * the last key meets end of input instead of waiting.
 */
#include "console/key_prompt.h"

#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

struct KeyCase {
    const char* name;
    // A hex escape takes in every hex digit after it, so ESC followed by the letter a needs a
    // split literal, as in AltAIsNotReplaceAll.
    std::string keys;
    int answer;
    // A printable key is followed by a backspace, so the next one is drawn over it: the keys x, y,
    // Enter give "x\by\b".
    std::string echo;
    std::string unread = "";  // what the question must leave for the next one
    AnswerRule rule = AnswerRule::keys;
};

// Taken by value so that a braced row can be passed straight in, changed and returned.
KeyCase from_lines(KeyCase c) {
    c.rule = AnswerRule::lines;
    return c;
}

class ReadAnswer : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReadAnswer, FollowsTheKeyBeforeEnter) {
    const KeyCase& c = GetParam();
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    // Nothing reads yet, so a row must fit in the pipe's buffer or this write would block.
    ASSERT_EQ(::write(keys[1], c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    ::close(keys[1]);
    test::Capture echo;
    int answer;
    {
        // Both output descriptors lead to the same capture, and the block destroys the console
        // before the echo is compared.
        Console con(keys[0], echo.fd(), echo.fd());
        // An unaccepted key before the line's end depends on the rule: with keys, "x\ry\r" goes on
        // to answer y; with lines, "x\ny\n" gives kNoAnswer and leaves "y\n".
        answer = read_answer(keys[0], con, "yYaAqQ", c.rule);
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(echo.text(), c.echo);
    // Keys are taken one at a time: nothing after the answer is consumed.
    char rest[16];
    // The longest expected remainder is four bytes, so 16 are enough to show any surplus up to
    // that size.
    const ssize_t left = ::read(keys[0], rest, sizeof rest);
    ::close(keys[0]);
    // A failed read returns -1, which would become a huge length if cast unchecked.
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(left > 0 ? left : 0)), c.unread);
}

// In "y\b\rY\r" the backspace replaces y as the last key, so the first Enter is ignored and Y
// answers.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadAnswer,
    ::testing::Values(KeyCase{"EnterAloneIsIgnored", "\r\ry\r", 'y', "y\b"},
                      KeyCase{"UnacceptedKeyThenEnterIsIgnored", "x\ry\r", 'y', "x\by\b"},
                      KeyCase{"LastKeyBeforeEnterCounts", "xy\r", 'y', "x\by\b"},
                      KeyCase{"OnlyTheKeyRightBeforeEnter", "yq\r", 'q', "y\bq\b"},
                      KeyCase{"UpperCaseKeptAsTyped", "A\r", 'A', "A\b"},
                      KeyCase{"BackspaceIsAnOrdinaryKey", "y\b\rY\r", 'Y', "y\bY\b"},
                      KeyCase{"LineFeedIsNotEnter", "y\n\rq\r", 'q', "y\bq\b"},
                      KeyCase{"CtrlCIsAKey", "\x03y\r", 'y', "y\b"},
                      // The printable keys are 0x20 to 0x7E, the space and
                      // the tilde among them; DEL is a control key.
                      KeyCase{"SpaceIsEchoed", " \ry\r", 'y', " \by\b"},
                      KeyCase{"TildeIsEchoed", "~\ry\r", 'y', "~\by\b"},
                      KeyCase{"DeleteIsNotEchoed", "\x7f\ry\r", 'y', "y\b"},
                      KeyCase{"KeysAfterTheAnswerStayUnread", "a\rq\r", 'a', "a\b", "q\r"},
                      KeyCase{"EndedInputIsNoAnswer", "y", kNoAnswer, "y\b"},
                      KeyCase{"EmptyInputIsNoAnswer", "", kNoAnswer, ""},
                      KeyCase{"EndedAfterIgnoredEnterIsNoAnswer", "x\r", kNoAnswer, "x\b"}),
    zep::test::RowName());

// Cursor and function keys send escape sequences that end in letters: each
// is one key, never an answer, and nothing of it is echoed.
INSTANTIATE_TEST_SUITE_P(
    EscapeSequences, ReadAnswer,
    ::testing::Values(KeyCase{"UpIsNotReplaceAll", "\x1b[A\ry\r", 'y', "y\b"},
                      KeyCase{"AltAIsNotReplaceAll",
                              "\x1b"
                              "a\ry\r",
                              'y', "y\b"},
                      KeyCase{"XtermF1", "\x1bOP\ry\r", 'y', "y\b"},
                      KeyCase{"LinuxConsoleF1", "\x1b[[A\ry\r", 'y', "y\b"},
                      KeyCase{"EscEscStartsASecondSequence", "\x1b\x1b[A\ry\r", 'y', "y\b"},
                      KeyCase{"ParametersAndIntermediates", "\x1b[1;5 A\x1b[15~\rq\r", 'q', "q\b"},
                      KeyCase{"ControlByteEndsASequenceAsItself", "\x1b[1\x03q\r", 'q', "q\b"},
                      KeyCase{"EnterEndsASequenceAsItself", "\x1bO\ry\r", 'y', "y\b"},
                      KeyCase{"ByteOutOfRangeBelongsToTheSequence", "\x1b[1\x7fq\r", 'q', "q\b"},
                      KeyCase{"ParameterAfterIntermediateBelongs", "\x1b[ 1a\r", 'a', "a\b"},
                      KeyCase{"LetterAfterASequenceAnswers", "\x1b[Ay\rq", 'y', "y\b", "q"},
                      KeyCase{"EndedInsideASequence", "\x1b[", kNoAnswer, ""}),
    zep::test::RowName());

// A pipe or a file: one line, one answer.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadAnswer,
    ::testing::Values(from_lines({"LineFeedEndsTheLine", "y\nq\n", 'y', "y\b", "q\n"}),
                      from_lines({"CarriageReturnEndsTheLine", "Y\rq\r", 'Y', "Y\b", "q\r"}),
                      from_lines({"LineFeedOfCrLfIsSkippedNextTime", "\na\r\n", 'a', "a\b", "\n"}),
                      from_lines({"EmptyLinesAreSkipped", "\n\r\n\nq\n", 'q', "q\b"}),
                      from_lines({"LastKeyOfTheLineCounts", "xy\n", 'y', "x\by\b"}),
                      from_lines({"UnacceptedLineIsARefusal", "x\ny\n", kNoAnswer, "x\b", "y\n"}),
                      from_lines({"RefusedAtOnceByYesN", "n\nn\nn\n", kNoAnswer, "n\b", "n\nn\n"}),
                      from_lines({"BackspaceEndingALineIsARefusal", "y\b\n", kNoAnswer, "y\b"}),
                      from_lines({"EndedMidLineIsNoAnswer", "y", kNoAnswer, "y\b"}),
                      from_lines({"OnlyLineEndsIsNoAnswer", "\r\n\n", kNoAnswer, ""})),
    zep::test::RowName());

}  // namespace
}  // namespace zep
