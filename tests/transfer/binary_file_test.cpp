/*
 * Checks how BinaryFile opens, reads, writes and reports failure, against real files and the
 * /dev/full device. A failure outlasts the call that caused it: later reads return 0 and tell()
 * gives -1, until a successful open clears the state.
 */
#include "transfer/binary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(BinaryFile, ReopenClearsAFailedOpen) {
    TempDir dir;
    write_file(dir / "f", "old contents");
    BinaryFile file;
    ASSERT_FALSE(file.open_create_new((dir / "f").c_str()));
    // No file is open after the refusal, so these bytes go nowhere and the position is -1, not 4.
    file.write("lost", 4);
    EXPECT_EQ(file.tell(), -1);
    ASSERT_TRUE(file.open_truncate((dir / "f").c_str()));
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(file.tell(), 0);
    // Three bytes over twelve: if the open had not cut the file, it would read back as "new
    // contents".
    file.write("new", 3);
    EXPECT_EQ(file.tell(), 3);
    file.close();
    EXPECT_EQ(read_file(dir / "f"), "new");
}

TEST(BinaryFile, TruncateRefusesDirectoriesAndProtectedFiles) {
    TempDir dir;
    ::mkdir((dir / "d").c_str(), 0755);
    BinaryFile file;
    EXPECT_FALSE(file.open_truncate((dir / "d").c_str()));

    write_file(dir / "precious", "data");
    ::symlink("precious", (dir / "link").c_str());
    const FileId protect[] = {*identify((dir / "precious").c_str())};
    bool hit = false;
    // The link's path differs from the protected file's, so the match must be on identity, and it
    // must come before any truncation.
    EXPECT_FALSE(file.open_truncate((dir / "link").c_str(), protect, &hit));
    EXPECT_TRUE(hit);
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
    // Two of six bytes are left: the short read delivers them and also sets failed(), so the count
    // still matters after a failure.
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
    // The device opens normally and refuses writes for lack of space, so the failure comes from
    // write() alone.
    ASSERT_TRUE(full.open_truncate("/dev/full"));
    EXPECT_EQ(full.tell(), 0);
    full.write("x", 1);
    EXPECT_TRUE(full.failed());
    EXPECT_EQ(full.tell(), -1);
}

}  // namespace
}  // namespace zep
