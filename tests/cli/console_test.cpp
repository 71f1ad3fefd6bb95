/*
 * Checks when the console's output reaches its descriptors and in what order. Files are read back
 * while the console is alive and after it is gone, since its destructor writes out what is still
 * buffered. A pseudo-terminal stands for the interactive case, where text must arrive without a
 * flush.
 */
#include "cli/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace zep {
namespace {

using test::read_file;
using test::TempDir;

TEST(Console, SharedFileKeepsTheOrderOfBothStreams) {
    TempDir dir;
    const std::string path = dir / "both";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        Console con(-1, fd, fd);
        con.out("a");
        con.out(std::int64_t{-12});
        con.err("B");
        con.out("c");
        con.err(std::int64_t{34});
        con.out("d");
        // A file is held in a buffer: nothing of "d" is written yet.
        EXPECT_EQ(read_file(path), "a-12Bc34");
    }
    ::close(fd);
    EXPECT_EQ(read_file(path), "a-12Bc34d");
}

TEST(Console, TerminalGetsEveryInsertionAtOnce) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Console con(-1, slave, slave);
        con.out("question?");
        // Not flushed by anyone: it must already be on the terminal.
        struct pollfd p = {master, POLLIN, 0};
        // The two-second limit makes text stuck in a buffer fail the test here; a bare read()
        // would block for ever.
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        char buf[64];
        ssize_t n = ::read(master, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0)), "question?");
    }
    ::close(slave);
    ::close(master);
}

TEST(Console, OutputLargerThanTheBufferArrivesWhole) {
    TempDir dir;
    const std::string path = dir / "big";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string big = test::pattern(10000);
    {
        Console con(-1, fd, fd);
        con.out("head");
        // The short pieces on both sides show that a large one neither overtakes buffered text nor
        // loses what follows.
        con.out(big);
        con.out("tail");
    }
    ::close(fd);
    EXPECT_EQ(read_file(path), "head" + big + "tail");
}

TEST(Console, NamesKeepControlBytesOffTheTerminalOnly) {
    TempDir dir;
    const std::string path = dir / "name";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        Console con(-1, fd, fd);
        // The file must get all eight bytes unchanged, escape sequence and control bytes included.
        con.out_name(std::string("a\x1b[2J\x7f\x01z", 8));
    }
    ::close(fd);
    EXPECT_EQ(read_file(path), std::string("a\x1b[2J\x7f\x01z", 8));
}

}  // namespace
}  // namespace zep
