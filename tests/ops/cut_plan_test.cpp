/*
 * Checks the arithmetic that splits a source into chunks against a table of sizes. One test body
 * runs over the rows: each gives a source size and a target size with the plan expected from them,
 * and the data per full chunk is derived as the target less a 19-byte header. The rows sit on the
 * edges: an empty source, an exact fit, one byte more, a count too large for its field.
 */
#include "ops/cut_plan.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

struct PlanCase {
    const char* name;
    std::int64_t srcsize;
    std::int64_t targsize;
    std::int64_t num_files;
    std::int64_t ldatasize;
    // Equals num_files up to 127 and stays there beyond it: 300 chunks are stored as 127.
    int stored_count;
};

class PlanCut : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanCut, GivesTheChunksOfTheCut) {
    const PlanCase& c = GetParam();
    const CutPlan plan = plan_cut(c.srcsize, c.targsize);
    EXPECT_EQ(plan.siz_of_src_per_file, c.targsize - 19);
    EXPECT_EQ(plan.num_files, c.num_files);
    EXPECT_EQ(plan.ldatasize, c.ldatasize);
    EXPECT_EQ(plan.stored_count, c.stored_count);
    if (c.num_files > 1) {
        EXPECT_EQ(plan.data_of(0), c.targsize - 19);
    }
    // An empty source has no last chunk to ask about, though its ldatasize is still a full 981.
    if (c.num_files > 0) {
        EXPECT_EQ(plan.data_of(c.num_files - 1), c.ldatasize);
        // Every byte of the source goes into exactly one chunk.
        EXPECT_EQ((c.num_files - 1) * plan.siz_of_src_per_file + plan.ldatasize, c.srcsize);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanCut,
    ::testing::Values(PlanCase{"TheThreeChunkExample", 2000, 1000, 3, 38, 3},
                      PlanCase{"EmptySource", 0, 1000, 0, 981, 0},
                      PlanCase{"OneChunkExactly", 81, 100, 1, 81, 1},
                      PlanCase{"OneByteMore", 82, 100, 2, 1, 2},
                      PlanCase{"ExactMultiple", 981 * 4, 1000, 4, 981, 4},
                      PlanCase{"AHundredChunks", 8100, 100, 100, 81, 100},
                      PlanCase{"OneMoreThanTheSetHolds", 8101, 100, 101, 1, 101},
                      PlanCase{"CountPastTheFieldIsClamped", 81 * 300, 100, 300, 81, 127},
                      PlanCase{"BeyondTwoGiB", 5'000'000'000, 2'147'483'647, 3, 705'032'744, 3}),
    zep::test::RowName());

}  // namespace
}  // namespace zep
