// The progress line's text as a table of plain strings: the fields, whole
// or not at all, in one column less than the window.
#include "console/progress_text.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace zep {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// 42 MiB of chunk 3's 100 MiB in 2 s, the run at 242 of 1,000 MiB.
const ProgressState kThirdChunk{42 * kMiB, 100 * kMiB, 242 * kMiB, 1000 * kMiB, 2.0, 3, 10};

struct TextCase {
    const char* name;
    ProgressState state;
    int width;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, HoldsWholeFieldsThatFit) {
    EXPECT_EQ(progress_text(GetParam().state, GetParam().width), GetParam().text);
}

const std::string kAll = " 42%  42.0 MiB of 100.0 MiB  21.0 MiB/s  chunk 3 of 10 (24% of all)";

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressText,
    ::testing::Values(
        TextCase{"Wide", kThirdChunk, 132, kAll}, TextCase{"EightyColumns", kThirdChunk, 80, kAll},
        TextCase{"OneColumnShortOfTheRunsShare", kThirdChunk, static_cast<int>(kAll.size()),
                 " 42%  42.0 MiB of 100.0 MiB  21.0 MiB/s  chunk 3 of 10"},
        TextCase{"FortyColumns", kThirdChunk, 40, " 42%  42.0 MiB of 100.0 MiB  21.0 MiB/s"},
        TextCase{"TwentyEightColumns", kThirdChunk, 28, " 42%  42.0 MiB of 100.0 MiB"},
        TextCase{"TwentySevenColumns", kThirdChunk, 27, " 42%  42.0 MiB"},
        TextCase{"FifteenColumns", kThirdChunk, 15, " 42%  42.0 MiB"},
        TextCase{"FiveColumns", kThirdChunk, 5, " 42%"},
        TextCase{"FourColumns", kThirdChunk, 4, ""},
        // One chunk: its share is the run's, said once.
        TextCase{"OneChunk",
                 {512, 2048, 512, 2048, 1.0, 1, 1},
                 80,
                 " 25%  512 B of 2.0 KiB  512 B/s  chunk 1 of 1"},
        // A run whose size is not known yet says nothing of it.
        TextCase{"RunUnknown",
                 {kMiB, 4 * kMiB, kMiB, 0, 1.0, 1, 3},
                 80,
                 " 25%  1.0 MiB of 4.0 MiB  1.0 MiB/s  chunk 1 of 3"},
        // An estimate that the run has outgrown stays at 100%.
        TextCase{"RunPastItsEstimate",
                 {kMiB, 2 * kMiB, 3 * kMiB, 2 * kMiB, 1.0, 2, 2},
                 80,
                 " 50%  1.0 MiB of 2.0 MiB  1.0 MiB/s  chunk 2 of 2 (100% of all)"},
        TextCase{"NoChunk",
                 {kMiB, 2 * kMiB, 0, 0, 0.5, 0, 0},
                 80,
                 " 50%  1.0 MiB of 2.0 MiB  2.0 MiB/s"},
        TextCase{
            "NothingToCopy", {0, 0, 0, 0, 1.0, 1, 2}, 80, "100%  0 B of 0 B  0 B/s  chunk 1 of 2"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zep
