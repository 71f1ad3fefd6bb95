// The copy in large requests against the block-by-block rule it stands for:
// over a seeded table of sizes, output offsets, file-size limits and inputs
// cut short, both must say the same, return the same, leave the same bytes
// and leave the input at the same position.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/copy_outcome.h"
#include "support/temp_dir.h"
#include "transfer/copy_blocks.h"

namespace zep {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

struct DiffCase {
    std::string name;
    std::int64_t in_at;           // where the copy's data starts in the input (a chunk's 19)
    std::int64_t count;           // bytes to copy
    std::int64_t available;       // data bytes the input holds from `in_at`
    std::int64_t out_at;          // bytes the output holds before the copy
    std::optional<rlim_t> limit;  // RLIMIT_FSIZE, in bytes of the output
    bool on_tmpfs = false;        // where the copy goes inside the system
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

using Outcome = test::CopyOutcome;
using test::CopyFunction;

Outcome run_copy(CopyFunction copy, const DiffCase& c, const TempDir& dir,
                 const std::string& out_name) {
    const test::Capture report;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        BinaryFile in, out;
        in.open_read((dir / "in").c_str());
        in.seek_to(c.in_at);
        out.open_create_new((dir / out_name).c_str());
        const std::string prefix = test::pattern(static_cast<std::size_t>(c.out_at), 99);
        out.write(prefix.data(), prefix.size());
        // The soft limit alone, so that it can be lifted again for the
        // report, which may be longer than the limit allows.
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        if (c.limit) {
            struct rlimit limit = before;
            limit.rlim_cur = *c.limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const auto array = std::make_unique_for_overwrite<TransferBuffer>();
        const CopyFault fault = copy(in, out, c.count, c.out_at + c.count, *array, nullptr, {});
        ::setrlimit(RLIMIT_FSIZE, &before);
        const std::string facts = std::to_string(static_cast<int>(fault.what)) + " " +
                                  std::to_string(fault.reported) + " " +
                                  std::to_string(fault.expected) + " " +
                                  std::to_string(in.offset()) + " " + (in.failed() ? "1" : "0");
        (void)!::write(report.fd(), facts.data(), facts.size());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Outcome outcome;
    int what = 0;
    long long reported = 0;
    long long expected = 0;
    long long offset = 0;
    int failed = 0;
    EXPECT_EQ(std::sscanf(report.text().c_str(), "%d %lld %lld %lld %d", &what, &reported,
                          &expected, &offset, &failed),
              5);
    outcome.fault = {
        .what = static_cast<CopyFault::What>(what), .reported = reported, .expected = expected};
    outcome.in_offset = offset;
    outcome.in_failed = failed != 0;
    outcome.written = read_file(dir / out_name);
    return outcome;
}

class CopyDifferential : public ::testing::TestWithParam<DiffCase> {};

TEST_P(CopyDifferential, LeavesWhatTheBlockByBlockLoopLeaves) {
    const DiffCase& c = GetParam();
    SCOPED_TRACE(c.name);
    if (c.on_tmpfs && !std::filesystem::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm";
    }
    const TempDir dir = c.on_tmpfs ? TempDir("/dev/shm") : TempDir();
    const std::string input = test::pattern(static_cast<std::size_t>(c.in_at + c.available), 7);
    write_file(dir / "in", input);
    const Outcome large = run_copy(COPYBLOCKS, c, dir, "large");
    const Outcome rule = run_copy(copy_block_by_block, c, dir, "rule");
    test::expect_same_outcome(large, rule);
}

// Offsets on and off the logical blocks and the pages, and at random.
constexpr std::uint64_t kFixedSeed = 20261222;

std::vector<DiffCase> make_cases(std::uint64_t seed, int count_of_cases) {
    std::mt19937_64 random(seed);
    const auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    const std::int64_t counts[] = {
        1,     81,    4077,    4096,          32766,         32767,     32768,
        65534, 65535, 1 << 20, (1 << 20) + 1, 3 * 32767 + 5, 2'500'000, 3 * (1 << 20) - 19};
    const std::int64_t out_ats[] = {0, 19, 4095, 4096, 32767};
    // Where a fault falls, as data bytes from the copy's start.
    const auto fault_at = [&](std::int64_t count) {
        switch (pick(0, 5)) {
            case 0:
                return pick(0, 20) * BLOCK_SIZE % (count + 1);
            case 1:
                return (pick(0, 20) * BLOCK_SIZE + pick(-1, 1) + count + 1) % (count + 1);
            case 2:
                return pick(0, 700) * kOutputPage % (count + 1);
            case 3:
                return (pick(0, 700) * kOutputPage + pick(-1, 1) + count + 1) % (count + 1);
            case 4:
                return pick(0, count);
            default:
                return count > 0 ? count - 1 : 0;
        }
    };
    std::vector<DiffCase> cases;
    for (int i = 0; i < count_of_cases; ++i) {
        DiffCase c;
        c.count =
            i < 40 ? counts[static_cast<std::size_t>(i) % std::size(counts)] : pick(1, 3'200'000);
        c.in_at = pick(0, 1) != 0 ? 19 : pick(0, 70000);
        c.out_at = pick(0, 2) != 0 ? out_ats[static_cast<std::size_t>(pick(0, 4))] : pick(0, 70000);
        c.available = c.count;
        const int kind = i % 4;  // whole, input short, size limit, both
        c.on_tmpfs = i % 8 >= 4;
        if (kind == 1 || kind == 3) {
            c.available = fault_at(c.count);
        }
        if (kind == 2 || kind == 3) {
            c.limit = static_cast<rlim_t>(c.out_at + fault_at(c.count) + 1);
        }
        c.name = (seed == kFixedSeed ? "Case" : "Seed" + std::to_string(seed) + "Case") +
                 std::to_string(i) + "_count" + std::to_string(c.count) + "_in" +
                 std::to_string(c.in_at) + "_out" + std::to_string(c.out_at) + "_has" +
                 std::to_string(c.available) +
                 (c.limit ? "_limit" + std::to_string(*c.limit) : std::string()) +
                 (c.on_tmpfs ? "_tmpfs" : "");
        cases.push_back(c);
    }
    return cases;
}

// Found by random cases: a size limit inside a block the input does not
// hold to its end; the loop reads that block short and never writes it.
std::vector<DiffCase> found_cases() {
    std::vector<DiffCase> cases;
    for (const bool on_tmpfs : {false, true}) {
        DiffCase c{"WriteFaultInABlockTheInputEndsIn", 19, 100000, 70000, 19, 19 + 68000, on_tmpfs};
        c.name += on_tmpfs ? "_tmpfs" : "";
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeded, CopyDifferential, ::testing::ValuesIn(make_cases(kFixedSeed, 320)),
                         [](const auto& row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Found, CopyDifferential, ::testing::ValuesIn(found_cases()),
                         [](const auto& row) { return row.param.name; });

// A fresh seed in every run as well, so that the table keeps finding what
// a fixed one would miss; the seed is in every failure's trace, and
// ZEP_TEST_SEED=N repeats it. The names are fixed (the test list is made
// before the run).
std::uint64_t fresh_seed() {
    if (const char* seed = std::getenv("ZEP_TEST_SEED")) {
        return std::strtoull(seed, nullptr, 10);
    }
    return std::random_device{}();
}

std::vector<DiffCase> fresh_cases() {
    std::vector<DiffCase> cases = make_cases(fresh_seed(), 48);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].name = "Fresh" + std::to_string(i) + " (" + cases[i].name + ")";
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Random, CopyDifferential, ::testing::ValuesIn(fresh_cases()),
                         [](const auto& row) { return "Fresh" + std::to_string(row.index); });

}  // namespace
}  // namespace zep
