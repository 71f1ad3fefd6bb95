/*
 * Runs COPYBLOCKS on real files and checks its result, its exact error text and the bytes left in
 * the output. Most tests go through run_copy, which prepares both files and captures the console;
 * the size limit test forks instead, because the limit binds a whole process. The cases show data
 * moving in blocks of 32767 bytes, with the output position compared with the expected one as the
 * copy goes.
 */
#include "transfer/copy_blocks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace zep {
namespace {

using zep::test::PrintTo;

using test::read_file;
using test::TempDir;
using test::write_file;

// Runs one copy from a file holding `input` into an output holding `prefix`
// (a fresh file, or `output` when given: "" for one never opened), capturing
// what the copy says on standard error.
struct Copy {
    int result;
    std::string written;
    std::string said;
};

// `expected_end` is an absolute output position, so it counts the prefix as well as `count`. A
// caller can pass one that disagrees with them to provoke a position error.
Copy run_copy(const std::string& input, std::int64_t count, std::int64_t expected_end,
              const std::string& prefix = "", const char* label = "OUTPTR",
              const char* output = nullptr) {
    TempDir dir;
    write_file(dir / "in", input);
    BinaryFile in, out;
    EXPECT_TRUE(in.open_read((dir / "in").c_str()));
    if (output == nullptr) {
        EXPECT_TRUE(out.open_create_new((dir / "out").c_str()));
    } else if (*output != '\0') {
        EXPECT_EQ(out.open_existing(output).status, Reopen::opened);
    }
    out.write(prefix.data(), prefix.size());
    test::Capture said;
    auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Copy copy;
    {
        // The inner scope ends the console's life before said.text() is read, so text it still
        // holds is not missed.
        Console con(-1, said.fd(), said.fd());
        copy.result = COPYBLOCKS(in, out, count, expected_end, label, *array, con, con.progress());
    }
    out.close();
    copy.written = read_file(dir / "out");
    copy.said = said.text();
    return copy;
}

struct CopyCase {
    const char* name;
    std::size_t input_size;
    std::int64_t count;
    int result;
    std::size_t written;  // data bytes that reached the output
    const char* said;
};

class CopyBlocks : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBlocks, CountsEveryReadAndChecksEveryWrite) {
    const CopyCase& c = GetParam();
    const std::string input = test::pattern(c.input_size);
    // The 19 bytes already in the output shift the expected end: a count of 81 must finish at 100.
    // They must also survive a failed copy.
    const Copy copy = run_copy(input, c.count, 19 + c.count, std::string(19, 'H'));
    EXPECT_EQ(copy.result, c.result);
    EXPECT_EQ(copy.said, c.said);
    EXPECT_EQ(copy.written, std::string(19, 'H') + input.substr(0, c.written));
}

// Sizes sit around the block of 32767: 65535 is two blocks and one byte. With 40000 input bytes
// and a count of 65534, the first block is written, the second finds only 7233 bytes, and none of
// those reach the output.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyBlocks,
    ::testing::Values(CopyCase{"Nothing", 10, 0, 0, 0, ""},
                      CopyCase{"NegativeCountFailsTheRead", 10, -1, -1, 0, "\n\tError in READING"},
                      CopyCase{"OnePartialBlock", 100, 81, 0, 81, ""},
                      CopyCase{"OneByteShortOfABlock", 40000, 32766, 0, 32766, ""},
                      CopyCase{"ExactlyOneBlock", 40000, 32767, 0, 32767, ""},
                      CopyCase{"TwoBlocksAndOneByte", 70000, 65535, 0, 65535, ""},
                      CopyCase{"InputShortInPartialBlock", 50, 81, -1, 0, "\n\tError in READING"},
                      CopyCase{"InputShortInSecondBlock", 40000, 65534, -1, 32767,
                               "\n\tError in READING"}),
    zep::test::RowName());

TEST(CopyBlocks, ZeroCountStillChecksThePosition) {
    // Three bytes are in place and five are expected. The message gives the position found first;
    // the number after "Actual:" is the expected one.
    const Copy copy = run_copy("abc", 0, 5, "xyz", "ORIGPTR");
    EXPECT_EQ(copy.result, -1);
    EXPECT_EQ(copy.said, "\nORIGPTR.TELLP():\t3\tActual:\t5\n\tError in WRITING");
}

TEST(CopyBlocks, UnopenedOrFullOutputReportsMinusOne) {
    const Copy unopened = run_copy("0123456789", 10, 10, "", "ORIGPTR", "");
    EXPECT_EQ(unopened.result, -1);
    EXPECT_EQ(unopened.said, "\nORIGPTR.TELLP():\t-1\tActual:\t10\n\tError in WRITING");

    // The device opens, so the failure shows only once the 100 bytes are written; the output
    // starts empty, yet 119 is reported because it comes from `expected_end`.
    const Copy full = run_copy(test::pattern(100), 100, 119, "", "OUTPTR", "/dev/full");
    EXPECT_EQ(full.result, -1);
    EXPECT_EQ(full.said, "\nOUTPTR.TELLP():\t-1\tActual:\t119\n\tError in WRITING");
}

TEST(CopyBlocks, FileSizeLimitStopsAtTheBlockThatCrossesIt) {
    TempDir dir;
    const std::string input = test::pattern(100000);
    write_file(dir / "in", input);
    // Made before the fork: the child writes into it, the parent reads it.
    const test::Capture said;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        struct rlimit limit {
            50000, 50000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        BinaryFile in, out;
        in.open_read((dir / "in").c_str());
        out.open_create_new((dir / "out").c_str());
        const auto array = std::make_unique_for_overwrite<TransferBuffer>();
        Console con(-1, said.fd(), said.fd());
        const int result =
            COPYBLOCKS(in, out, 100000, 100000, "OUTPTR", *array, con, con.progress());
        // _exit runs no destructors, so the console must be flushed by hand or the parent would
        // find no message.
        con.flush();
        ::_exit(result == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The limit of 50000 falls in the second block, from 32767 to 65534, so that block's end is
    // reported and not the copy's end of 100000.
    EXPECT_EQ(said.text(), "\nOUTPTR.TELLP():\t-1\tActual:\t65534\n\tError in WRITING");
    // What was written before the limit stays, and it is the input's start.
    const std::string written = read_file(dir / "out");
    EXPECT_EQ(written, input.substr(0, written.size()));
    // The failing block is not rolled back: its first 17233 bytes fit under the limit and stay
    // after the 32767 of the first.
    EXPECT_EQ(written.size(), 50000u);
}

}  // namespace
}  // namespace zep
