/*
 * Checks which bytes a Console passes to its output and error descriptors: capture files,
 * pseudo-terminals and /dev/full. Text bound for a file may wait in a buffer, so each Console
 * lives in an inner block and the complete text is compared once that block has ended. On a
 * pseudo-terminal the tests read the master side instead. The descriptors belong to the tests,
 * which close the ones they open only after the Console is gone.
 */
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace zep {
namespace {

using test::read_file;
using test::TempDir;

TEST(Console, SharedFileKeepsTheOrderOfBothStreams) {
    test::Capture both;
    {
        // Both streams share one descriptor, so text waiting from out() has to reach the file
        // before an err() does, or "B" would land ahead of "a-12".
        Console con(-1, both.fd(), both.fd());
        con.out("a");
        con.out(std::int64_t{-12});
        con.err("B");
        con.out("c");
        con.err(std::int64_t{34});
        con.out("d");
        // A file is held in a buffer: nothing of "d" is written yet.
        EXPECT_EQ(both.text(), "a-12Bc34");
    }
    EXPECT_EQ(both.text(), "a-12Bc34d");
}

TEST(Console, TerminalGetsEveryInsertionAtOnce) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Console con(-1, slave, slave);
        con.out("question?");
        // Not flushed by anyone: it must already be on the terminal.
        struct pollfd p = {master, POLLIN, 0};
        // The two-second limit turns text that never arrives into a failure here, where a bare
        // read would block forever.
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        char buf[64];
        ssize_t n = ::read(master, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0)), "question?");
    }
    ::close(slave);
    ::close(master);
}

TEST(Console, OutputLargerThanTheBufferArrivesWhole) {
    test::Capture out;
    const std::string big = test::pattern(10000);
    {
        Console con(-1, out.fd(), out.fd());
        con.out("head");
        con.out(big);
        con.out("tail");
    }
    EXPECT_EQ(out.text(), "head" + big + "tail");
}

TEST(Console, NamesKeepControlBytesOffTheTerminalOnly) {
    test::Capture out;
    {
        Console con(-1, out.fd(), out.fd());
        // The explicit length, 11, covers every byte of the literal. A file must get them
        // unchanged, even the lone \x9B that is not valid UTF-8.
        con.out_name(std::string("a\x1b[2J\x7f\x01\x9B\xC2\x9Bz", 11));
    }
    EXPECT_EQ(out.text(), std::string("a\x1b[2J\x7f\x01\x9B\xC2\x9Bz", 11));
}

// Writes `name` as a header name to a pseudo-terminal and returns what the
// terminal received.
std::string shown_on_terminal(const std::string& name) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return "<no pty>";
    }
    {
        Console con(-1, slave, slave);
        con.out_name(name);
        // Marks the end of the name for the loop below; no name in the table contains it.
        con.out("|");
    }
    std::string got;
    char buf[256];
    struct pollfd p = {master, POLLIN, 0};
    while (got.find('|') == std::string::npos && ::poll(&p, 1, 2000) == 1) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(slave);
    ::close(master);
    // Without the mark find() gives npos, and substr() then returns whatever did arrive.
    return got.substr(0, got.find('|'));
}

TEST(Console, NamesOnATerminalShowOnlyPrintableUtf8) {
    // A control character becomes one "?", even when it takes two bytes, as \xC2\x9B does;
    // \xC2\xA0 lies just past that control range and is kept. Bytes that form no valid character
    // give one "?" each, so the encoded surrogate \xED\xA0\x80 gives three.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\x1b[2J\x7f\x01z", "a?[2J??z"},
        {"\x9B"
         "2J\x9D\x9C",
         "?2J??"},
        {"\xC2\x9B"
         "2J\xC2\x80\xC2\x9F\xC2\xA0",
         "?2J??\xC2\xA0"},
        {"\xA9\xA9\xC3", "???"},
        {"\xED\xA0\x80", "???"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_on_terminal(c.name), c.shown) << c.name;
    }
}

TEST(Console, FailedOutputIsRememberedAndNotWrittenAgain) {
    // Opening this device succeeds, but every write to it fails with ENOSPC.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    test::Capture err;
    {
        Console con(-1, full, err.fd());
        EXPECT_EQ(con.out_error(), 0);
        con.out("lost");
        EXPECT_EQ(con.out_error(), ENOSPC);
        con.err("kept");
    }
    ::close(full);
    EXPECT_EQ(err.text(), "kept");
}

}  // namespace
}  // namespace zep
