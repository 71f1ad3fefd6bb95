// Cut then paste, for a seeded random table of sizes and target sizes: from
// empty files to several blocks per chunk, and up to 100 chunks.
#include <random>

#include <gtest/gtest.h>

#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

constexpr int kCases = 300;
constexpr std::uint32_t kSeed = 20261222;
// Keeps the whole table at a few hundred megabytes of disk traffic.
constexpr std::size_t kMaxSource = 3 << 20;

struct Pair {
    std::size_t size;
    long targsize;
};

Pair pair_for(int index) {
    std::mt19937 random(kSeed + static_cast<std::uint32_t>(index));
    const int chunks = std::uniform_int_distribution<int>(0, 100)(random);
    if (chunks == 0) {
        return {0, std::uniform_int_distribution<long>(100, 100000)(random)};
    }
    const std::size_t max_per =
        std::min<std::size_t>(200000, kMaxSource / static_cast<std::size_t>(chunks));
    // Small data parts are common in use and hit the edges; large ones take
    // several blocks per chunk.
    const std::size_t per = random() % 2 == 0
                                ? std::uniform_int_distribution<std::size_t>(81, 1000)(random)
                                : std::uniform_int_distribution<std::size_t>(
                                      81, std::max<std::size_t>(81, max_per))(random);
    const std::size_t low = (static_cast<std::size_t>(chunks) - 1) * per + 1;
    const std::size_t high = static_cast<std::size_t>(chunks) * per;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(low, high)(random);
    return {size, static_cast<long>(per) + 19};
}

class RoundTripProperty : public ::testing::TestWithParam<int> {};

TEST_P(RoundTripProperty, PasteGivesBackWhatWasCut) {
    const Pair p = pair_for(GetParam());
    SCOPED_TRACE("size " + std::to_string(p.size) + ", target size " + std::to_string(p.targsize));
    TempDir dir;
    const std::string source = pattern(p.size, static_cast<std::uint32_t>(GetParam()));
    write_file(dir / "PROP.BIN", source);
    const Result cut = run_zep(dir.path(), {"c", "PROP.BIN", std::to_string(p.targsize)});
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::size_t per = static_cast<std::size_t>(p.targsize) - 19;
    const std::size_t chunks = (p.size + per - 1) / per;
    ASSERT_LE(chunks, 100u);
    ASSERT_EQ(::rename((dir / "PROP.BIN").c_str(), (dir / "ORIGINAL").c_str()), 0);
    const Result paste = run_zep(dir.path(), {"p", "PROP.BIN"}, with_input("a\r"));
    if (chunks == 0) {
        // Nothing was written, so there is nothing to paste from.
        EXPECT_EQ(paste.status, 255);
        EXPECT_FALSE(exists(dir / "PROP.BIN"));
        return;
    }
    ASSERT_EQ(paste.status, 0) << paste.err;
    EXPECT_TRUE(read_file(dir / "PROP.BIN") == source);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RoundTripProperty, ::testing::Range(0, kCases));

}  // namespace
}  // namespace zep::test
