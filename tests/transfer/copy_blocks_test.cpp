/*
 * Runs COPYBLOCKS on real files and checks two results: the fault it returns and the bytes left in
 * the output. Most tests go through one helper that builds the files in a fresh directory, puts a
 * prefix in the output, copies, and reads the output back. The expected end is an absolute
 * position in the output, so callers add the prefix length to the count. The size-limit test sets
 * up its own copy in a child process, because the limit applies to a whole process.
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

#include "support/copy_outcome.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace zep {
namespace {

using zep::test::PrintTo;

using test::read_file;
using test::TempDir;
using test::write_file;

// Runs one copy from a file holding `input` into an output holding `prefix`
// (a fresh file, or `output` when given: "" for one never opened).
struct Copy {
    CopyFault fault;
    std::string written;
};

// A null `output` and an empty one differ: null creates `out` in the directory, "" leaves the
// output unopened. With any non-null `output` nothing creates `out`, so those callers compare the
// fault alone.
Copy run_copy(const std::string& input, std::int64_t count, std::int64_t expected_end,
              const std::string& prefix = "", const char* output = nullptr) {
    TempDir dir;
    write_file(dir / "in", input);
    BinaryFile in, out;
    EXPECT_TRUE(in.open_read((dir / "in").c_str()));
    if (output == nullptr) {
        EXPECT_TRUE(out.open_create_new((dir / "out").c_str()));
    } else if (*output != '\0') {
        EXPECT_EQ(out.open_existing(output).status, Reopen::opened);
    }
    // Moves the output position to the prefix's end, where the copy then starts.
    out.write(prefix.data(), prefix.size());
    auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Copy copy;
    copy.fault = COPYBLOCKS(in, out, count, expected_end, *array);
    out.close();
    copy.written = read_file(dir / "out");
    return copy;
}

struct CopyCase {
    const char* name;
    std::size_t input_size;
    std::int64_t count;
    // {} stands for a copy without a fault.
    CopyFault fault;
    std::size_t written;  // data bytes that reached the output
};

class CopyBlocks : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBlocks, CountsEveryReadAndChecksEveryWrite) {
    const CopyCase& c = GetParam();
    const std::string input = test::pattern(c.input_size);
    const Copy copy = run_copy(input, c.count, 19 + c.count, std::string(19, 'H'));
    EXPECT_EQ(copy.fault, c.fault);
    EXPECT_EQ(copy.written, std::string(19, 'H') + input.substr(0, c.written));
}

// A block is 32767 bytes, and one the input cannot fill is not written at all. In the last row
// 40000 bytes hold one whole block and 7233 bytes of the second, so only 32767 arrive.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyBlocks,
    ::testing::Values(CopyCase{"Nothing", 10, 0, {}, 0},
                      CopyCase{"NegativeCountFailsTheRead", 10, -1, test::kShortRead, 0},
                      CopyCase{"OnePartialBlock", 100, 81, {}, 81},
                      CopyCase{"OneByteShortOfABlock", 40000, 32766, {}, 32766},
                      CopyCase{"ExactlyOneBlock", 40000, 32767, {}, 32767},
                      CopyCase{"TwoBlocksAndOneByte", 70000, 65535, {}, 65535},
                      CopyCase{"InputShortInPartialBlock", 50, 81, test::kShortRead, 0},
                      CopyCase{"InputShortInSecondBlock", 40000, 65534, test::kShortRead, 32767}),
    zep::test::RowName());

TEST(CopyBlocks, ZeroCountStillChecksThePosition) {
    const Copy copy = run_copy("abc", 0, 5, "xyz");
    EXPECT_EQ(copy.fault, test::position_fault(3, 5));
}

TEST(CopyBlocks, UnopenedOrFullOutputReportsMinusOne) {
    const Copy unopened = run_copy("0123456789", 10, 10, "", "");
    EXPECT_EQ(unopened.fault, test::position_fault(-1, 10));

    // The 100 bytes are a single last block, so the position expected after it is the end itself,
    // 119.
    const Copy full = run_copy(test::pattern(100), 100, 119, "", "/dev/full");
    EXPECT_EQ(full.fault, test::position_fault(-1, 119));
}

TEST(CopyBlocks, FileSizeLimitStopsAtTheBlockThatCrossesIt) {
    TempDir dir;
    const std::string input = test::pattern(100000);
    write_file(dir / "in", input);
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent. It leaves by _exit, so the parent alone removes the directory.
    const pid_t pid = ::fork();
    // SIGXFSZ would by default kill the child at the limit; ignored, it lets the write fail with
    // an error instead.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            50000, 50000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        BinaryFile in, out;
        in.open_read((dir / "in").c_str());
        out.open_create_new((dir / "out").c_str());
        const auto array = std::make_unique_for_overwrite<TransferBuffer>();
        const CopyFault fault = COPYBLOCKS(in, out, 100000, 100000, *array);
        ::_exit(fault == test::position_fault(-1, 65534) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child exits 0 only where the copy stopped at the block that
    // crosses the limit, with the position -1.
    // What was written before the limit stays, and it is the input's start.
    const std::string written = read_file(dir / "out");
    EXPECT_EQ(written, input.substr(0, written.size()));
    // The first block ends at 32767 and the second would end at 65534, so the limit leaves 17233
    // bytes of the second in the file.
    EXPECT_EQ(written.size(), 50000u);
}

}  // namespace
}  // namespace zep
