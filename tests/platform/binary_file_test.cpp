#include "platform/binary_file.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/deadline.h"
#include "support/temp_dir.h"

namespace zep {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(BinaryFile, CreateNewRefusesAnythingThatExists) {
    TempDir dir;
    write_file(dir / "f", "keep");
    ::mkdir((dir / "d").c_str(), 0755);
    for (const char* name : {"f", "d"}) {
        BinaryFile file;
        EXPECT_FALSE(file.open_create_new((dir / name).c_str())) << name;
        EXPECT_FALSE(file.is_open());
        EXPECT_TRUE(file.failed());
    }
    EXPECT_EQ(read_file(dir / "f"), "keep");

    BinaryFile fresh;
    ASSERT_TRUE(fresh.open_create_new((dir / "new").c_str()));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0600, 0600);  // readable and writable
}

// A write the system refuses (here: to a file open only for reading) fails
// the file, and its position then answers -1, so the next check sees it.
TEST(BinaryFile, AFailedOutputTellsMinusOne) {
    TempDir dir;
    write_file(dir / "f", "abc");
    BinaryFile file;
    ASSERT_TRUE(file.open_read((dir / "f").c_str()));
    file.write("x", 1);
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.write_position(), -1);
    EXPECT_NE(file.error(), 0);
    EXPECT_EQ(read_file(dir / "f"), "abc");
}

TEST(BinaryFile, ReopenClearsAFailedOpen) {
    TempDir dir;
    write_file(dir / "f", "old contents");
    BinaryFile file;
    ASSERT_FALSE(file.open_create_new((dir / "f").c_str()));
    file.write("lost", 4);
    EXPECT_EQ(file.write_position(), -1);
    ASSERT_EQ(file.open_existing((dir / "f").c_str()).status, Reopen::opened);
    EXPECT_FALSE(file.failed());
    ASSERT_TRUE(file.truncate_to(0));
    EXPECT_EQ(file.write_position(), 0);
    file.write("new", 3);
    EXPECT_EQ(file.write_position(), 3);
    file.close();
    EXPECT_EQ(read_file(dir / "f"), "new");
}

TEST(BinaryFile, ReopenRefusesDirectoriesAndSaysWhatALinkReached) {
    TempDir dir;
    ::mkdir((dir / "d").c_str(), 0755);
    BinaryFile file;
    EXPECT_EQ(file.open_existing((dir / "d").c_str()).status, Reopen::failed);

    write_file(dir / "precious", "data");
    ::symlink("precious", (dir / "link").c_str());
    const FileId precious = *identify((dir / "precious").c_str());
    const ReopenResult hit = file.open_existing((dir / "link").c_str());
    EXPECT_EQ(hit.status, Reopen::opened);
    EXPECT_TRUE(same_file(hit.reached, precious));
    file.close();
    // Nothing is cut before the caller says so.
    EXPECT_EQ(read_file(dir / "precious"), "data");
    EXPECT_EQ(file.open_existing((dir / "link").c_str(), Links::refuse).status, Reopen::link);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(read_file(dir / "precious"), "data");
}

TEST(BinaryFile, ReadStopsAtTheEndAndStaysThere) {
    TempDir dir;
    write_file(dir / "f", "abcdef");
    BinaryFile file;
    ASSERT_TRUE(file.open_read((dir / "f").c_str()));
    EXPECT_EQ(file.size(), 6);
    char buf[16];
    EXPECT_EQ(file.read(buf, 4), 4u);
    EXPECT_EQ(file.size(), 6);  // and the position is kept
    EXPECT_EQ(file.read(buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.read(buf, 4), 0u);
}

TEST(BinaryFile, MissingFileIsNeverCreatedByReading) {
    TempDir dir;
    BinaryFile file;
    EXPECT_FALSE(file.open_read((dir / "none").c_str()));
    EXPECT_FALSE(test::exists(dir / "none"));
    char buf[1];
    EXPECT_EQ(file.read(buf, 1), 0u);
}

TEST(BinaryFile, RefusedWriteFailsTheOutputForGood) {
    BinaryFile full;
    ASSERT_EQ(full.open_existing("/dev/full").status, Reopen::opened);
    EXPECT_EQ(full.write_position(), 0);
    full.write("x", 1);
    EXPECT_TRUE(full.failed());
    EXPECT_EQ(full.write_position(), -1);
}

// Only files that hold bytes are read, and nothing waits: a pipe with no
// writer, a terminal or an endless device is refused at once.
TEST(BinaryFile, ReadsOnlyOrdinaryFilesAndBlockDevices) {
    // A blocking open of the FIFO would wait for a writer forever.
    const test::Deadline deadline(10);
    TempDir dir;
    ::mkdir((dir / "dir").c_str(), 0755);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string tty = ::ttyname(slave);
    for (const std::string& path : {dir / "dir", dir / "fifo", tty, std::string("/dev/zero")}) {
        BinaryFile file;
        EXPECT_FALSE(file.open_read(path.c_str())) << path;
        EXPECT_TRUE(file.failed()) << path;
    }
    ::close(slave);
    ::close(master);
    write_file(dir / "f", "x");
    BinaryFile file;
    EXPECT_TRUE(file.open_read((dir / "f").c_str()));
}

TEST(BinaryFile, PipesAreRefusedAsOutputs) {
    const test::Deadline deadline(10);
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    BinaryFile file;
    // No reader: the open itself fails instead of waiting for one.
    EXPECT_EQ(file.open_existing(fifo.c_str()).status, Reopen::failed);
    // A reader waiting: the pipe opens, and is refused all the same.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(file.open_existing(fifo.c_str()).status, Reopen::failed);
    EXPECT_EQ(file.write_position(), -1);
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

}  // namespace
}  // namespace zep
