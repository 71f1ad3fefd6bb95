// Faults from outside: a full disk, ended input, signals at a question, and
// files larger than 2 GiB. Each shows the exact messages and that nothing
// the program was given is lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

TEST(Faults, CutStopsWhenTheDiskFills) {
    TempDir dir;
    const std::string source = pattern(5000);
    write_file(dir / "README.TXT", source);
    // The limit lets 500 bytes into a file: the 19 of the header and 481 of the source. The first
    // chunk needs 1000, so the run fails inside it.
    const Result r = run_zep(dir.path(), {"c", "README.TXT", "1000"}, {.file_size_limit = 500});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "\nMain file:\tREADME.TXT\nSizeof HEADER:\t19"
              "\nOUTFILENAME:\tREADME00.ZEP\tTARGETSIZE:\t1000\tGOOD OPENNING....");
    // The reason follows the copy's own message (it used to be missing).
    EXPECT_EQ(r.err,
              diagnostic("OUTPTR", -1, 1000) + "\nZEP: README00.ZEP: File too large" + kCutFailed);
    // What reached the disk stays, and it is what it should be so far.
    EXPECT_EQ(read_file(dir / "README00.ZEP"),
              (header("README.TXT", 6, 0, 1000) + source).substr(0, 500));
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
    // No README01.ZEP: the cut ends at the first chunk that fails, although 5000 bytes at 981 each
    // were planned as six.
    EXPECT_EQ(list_dir(dir.path()), "README.TXT README00.ZEP");
}

TEST(Faults, ChunkNameLinkedToAFullDevice) {
    TempDir dir;
    const std::string source = pattern(2000);
    write_file(dir / "README.TXT", source);
    ::symlink("/dev/full", (dir / "README00.ZEP").c_str());
    // The link already stands under the chunk's name, so the question comes first. After the y,
    // the data goes through the link to a device that refuses each write for lack of space.
    const Result r = run_zep(dir.path(), {"c", "README.TXT", "1000"}, with_input("y\r"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "\nMain file:\tREADME.TXT\nSizeof HEADER:\t19"
              "\nOUTFILENAME:\tREADME00.ZEP\tTARGETSIZE:\t1000"
              "\n File already exists. Replace? [Y/A/Q] :y\b");
    EXPECT_EQ(r.err, diagnostic("OUTPTR", -1, 1000) +
                         "\nZEP: README00.ZEP: No space left on device" + kCutFailed);
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
}

TEST(Faults, EndedInputAtTheMissingChunkQuestionAborts) {
    TempDir dir;
    // The header announces two chunks, and this one carries 81 bytes of data in its 100, so the
    // paste goes on to look for R0000001.ZEP.
    write_file(dir / "R0000000.ZEP", header("R.TXT", 2, 0, 100) + pattern(81));
    const Result r = run_zep(dir.path(), {"p", "R.TXT"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nR0000001.ZEP doesn't seem to be present. [R]etry,[A]bort:" + kPasteFailed);
    // The first chunk's data was written before the question, and the abort leaves it in place.
    EXPECT_EQ(read_file(dir / "R.TXT"), pattern(81));
}

class SignalAtPasteQuestion : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtPasteQuestion, LeavesTheOldFileWhole) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    ASSERT_EQ(run_zep(dir.path(), {"c", "README.TXT", "1000"}).status, 0);
    // Different content under the same name, so that a paste which emptied or replaced the file
    // before getting an answer would show.
    write_file(dir / "README.TXT", "the only copy of something else");
    PtySession session(dir.path(), {"p", "README.TXT"});
    // The signal has to arrive while the question is open. Sent earlier, it could end the program
    // before it got that far, and the test would prove nothing.
    ASSERT_TRUE(session.wait_for_question("[Y/Q] :"));
    session.signal(GetParam());
    // 143 for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(session.finish(), 128 + GetParam());
    EXPECT_EQ(read_file(dir / "README.TXT"), "the only copy of something else");
    // The terminal outlives the program, so its local and input flags must be back to what they
    // were before the run.
    const struct termios now = session.mode();
    EXPECT_EQ(now.c_lflag, session.initial_mode().c_lflag);
    EXPECT_EQ(now.c_iflag, session.initial_mode().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtPasteQuestion, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

// Compares two files piece by piece, without holding either in memory.
bool same_contents(const std::string& a, const std::string& b) {
    const int fa = ::open(a.c_str(), O_RDONLY);
    const int fb = ::open(b.c_str(), O_RDONLY);
    // A file that cannot be opened counts as different; the loop is then skipped.
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = 0;
        // A read may return less than was asked for, so the second file is read until it has
        // matched the size of the first one's piece or has ended.
        while (nb < na) {
            const ssize_t n = ::read(fb, bb.data() + nb, static_cast<std::size_t>(na - nb));
            if (n <= 0) {
                break;
            }
            nb += n;
        }
        // The sizes are compared first: after a failed read na is -1 and nb is 0, so std::equal is
        // not reached with a range that runs backwards.
        same = na == nb && std::equal(ba.begin(), ba.begin() + na, bb.begin());
        if (na <= 0) {
            char extra;
            // The first file is at its end here. The second must be too, or a longer file with the
            // same beginning would pass as equal.
            same = same && ::read(fb, &extra, 1) == 0;
            break;
        }
    }
    ::close(fa);
    ::close(fb);
    return same;
}

TEST(Large, SparseSourceBeyondTwoGiBCutsAndPastesBack) {
    TempDir dir;
    constexpr off_t kSize = 2684354560;  // 2.5 GiB
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
    // The chunks and the rebuilt file take about 2.7 GB each, some 5.4 GB together; the sparse
    // source takes next to nothing. f_bavail counts the blocks an ordinary user may use, in units
    // of f_frsize.
    if (static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) < 6.5e9) {
        GTEST_SKIP() << "needs 6.5 GB free in " << dir.path();
    }
    const std::string source = dir / "BIG.IMG";
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Extends the empty file without writing data; the hole reads as zeros, so only the marks
        // below tell one place from another.
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        // Marks at the start, across 2 GiB, at the chunk border and at the end.
        for (off_t at : {off_t{0}, off_t{2147483640}, off_t{1999999975}, kSize - 8}) {
            // The first chunk ends after 1,999,999,981 bytes of data (2,000,000,000 less 19), so
            // the mark at 1999999975 is split: six bytes in the first chunk and two in the second.
            ASSERT_EQ(::pwrite(fd, "MARKMARK", 8, at), 8);
        }
        ::close(fd);
    }
    const Result cut = run_zep(dir.path(), {"c", "BIG.IMG", "2000000000"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    // The second chunk holds the remaining 684,354,579 bytes and a header of 19, which gives
    // 684354598.
    EXPECT_EQ(cut.out,
              "\nMain file:\tBIG.IMG\nSizeof HEADER:\t19"
              "\nOUTFILENAME:\tBIG00000.ZEP\tTARGETSIZE:\t2000000000\tGOOD OPENNING...."
              "\nOUTFILENAME:\tBIG00001.ZEP\tTARGETSIZE:\t684354598\tGOOD OPENNING...." +
                  success());
    // Moved aside rather than deleted: the paste finds no file to ask about, and the original is
    // still there to compare with.
    ASSERT_EQ(::rename(source.c_str(), (dir / "ORIGINAL").c_str()), 0);
    const Result paste = run_zep(dir.path(), {"p", "BIG.IMG"});
    ASSERT_EQ(paste.status, 0) << paste.err;
    EXPECT_TRUE(same_contents(dir / "ORIGINAL", source));
}

}  // namespace
}  // namespace zep::test
