/*
 * Checks the arithmetic that makes recovery files and the plan that turns them back into lost
 * chunks. `encode` combines chunks into recovery files; `rebuild` gets a plan naming the kept
 * chunks to read, then combines those with the chosen recovery files. The loss tests send chunks
 * through both and compare bytes. Smaller tests pin coefficients, matrix inversion and refused
 * plans, and the last holds the output of `StripePass` against that of `encode`.
 */
#include "transfer/erasure_code.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/galois.h"
#include "support/expected.h"
#include "support/fake_file.h"

namespace zep {
namespace {

// Row 0 is the XOR every recovery file written before held, and the first
// values of the others are fixed by the format: another program computes
// them from the documented points.
TEST(ErasureCode, RowZeroIsTheXorAndTheOthersAreTheDocumentedOnes) {
    for (int chunk = 0; chunk < kCodeColumns; ++chunk) {
        EXPECT_EQ(coefficient(0, chunk), 1) << chunk;
    }
    EXPECT_EQ(coefficient(1, 0), 130);
    EXPECT_EQ(coefficient(1, 1), 161);
    EXPECT_EQ(coefficient(2, 0), 151);
    EXPECT_EQ(coefficient(5, 42), 167);
    EXPECT_EQ(coefficient(27, 99), 41);
}

TEST(ErasureCode, InvertsWhatHasAnInverseAndNothingElse) {
    // Two rows and two columns of the code, stored row by row: rows 0 and 4, chunks 3 and 7. This
    // is the kind of matrix that has to be inverted when those two chunks are lost.
    const std::vector<std::uint8_t> m = {coefficient(0, 3), coefficient(0, 7), coefficient(4, 3),
                                         coefficient(4, 7)};
    const auto inverse = invert(m, 2);
    ASSERT_TRUE(inverse);
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            std::uint8_t sum = 0;
            for (std::size_t k = 0; k < 2; ++k) {
                // Addition in this field is XOR, so the sum starts at 0 and the product of a
                // matrix and its inverse must give 1 on the diagonal and 0 elsewhere.
                sum ^= gf_multiply(m[r * 2 + k], (*inverse)[k * 2 + c]);
            }
            EXPECT_EQ(sum, r == c ? 1 : 0);
        }
    }
    // Two equal rows give the determinant 1*1 ^ 1*1 = 0, so there is no inverse to return.
    EXPECT_FALSE(invert({1, 1, 1, 1}, 2));
    EXPECT_FALSE(invert({0}, 1));
}

using Chunks = std::vector<std::string>;

Chunks random_chunks(int count, std::size_t size, std::mt19937& random) {
    Chunks chunks(static_cast<std::size_t>(count), std::string(size, '\0'));
    for (std::string& chunk : chunks) {
        for (char& c : chunk) {
            c = static_cast<char>(random() & 0xFF);
        }
    }
    return chunks;
}

// Recovery files `files` of `chunks`, combined as the striped pass does.
Chunks encode(const Chunks& chunks, const std::vector<int>& files) {
    const MatrixCode code = MatrixCode::encoding(files, static_cast<int>(chunks.size()));
    // The outputs start as zeros because each source is then added to them in turn, and zero
    // leaves an XOR sum unchanged. Their size comes from the first chunk, so there must be at
    // least one chunk and all must be equally long.
    Chunks out(files.size(), std::string(chunks.front().size(), '\0'));
    for (std::size_t o = 0; o < files.size(); ++o) {
        for (std::size_t s = 0; s < chunks.size(); ++s) {
            code.combine(out[o], chunks[s], s, o);
        }
    }
    return out;
}

// The chunks `lost`, rebuilt from the recovery files `use` (of those made,
// `files`) and the chunks kept.
Chunks rebuild(const Chunks& chunks, const Chunks& made, const std::vector<int>& files,
               const std::vector<int>& lost, const std::vector<int>& use) {
    const auto plan = rebuild_plan(static_cast<int>(chunks.size()), lost, use);
    // An ASSERT cannot be used in a function that returns a value. The empty result makes the size
    // check in the callers stop the test instead.
    EXPECT_TRUE(plan);
    if (!plan) {
        return {};
    }
    std::vector<const std::string*> sources;
    for (const int file : use) {
        // `made` is indexed by position in `files`, not by file number: with files {0, 2}, file 2
        // is made[1]. Each number in `use` must be in `files`, or the index would run past the
        // end.
        const auto at = std::find(files.begin(), files.end(), file) - files.begin();
        sources.push_back(&made[static_cast<std::size_t>(at)]);
    }
    // The position in `sources` is the source number given to `combine`, so the recovery files go
    // first, in the order of `use`, and the kept chunks follow in the plan's order.
    for (const int kept : plan->kept) {
        sources.push_back(&chunks[static_cast<std::size_t>(kept)]);
    }
    const MatrixCode code = MatrixCode::rebuilding(*plan, lost.size());
    Chunks out(lost.size(), std::string(chunks.front().size(), '\0'));
    for (std::size_t o = 0; o < lost.size(); ++o) {
        for (std::size_t s = 0; s < sources.size(); ++s) {
            code.combine(out[o], *sources[s], s, o);
        }
    }
    return out;
}

// Every loss of up to COUNT of a set's chunks and its COUNT recovery files,
// in any mix, for sets of up to 8 chunks and COUNT up to 4: the lost chunks
// come back from the recovery files that are left.
TEST(ErasureCode, RebuildsEveryPatternOfLossesUpToTheCount) {
    std::mt19937 random(44);
    for (int n = 1; n <= 8; ++n) {
        const Chunks chunks = random_chunks(n, 41, random);
        for (int count = 1; count <= 4; ++count) {
            std::vector<int> files;
            for (int i = 0; i < count; ++i) {
                files.push_back(i);
            }
            const Chunks made = encode(chunks, files);
            const int members = n + count;
            // The low n bits stand for chunks and the next `count` bits for recovery files; a set
            // bit is a loss. With n = 3 and count = 2, mask 01010 loses chunk 1 and recovery file
            // 0, leaving file 1 to rebuild from.
            for (unsigned mask = 0; mask < (1u << members); ++mask) {
                if (std::popcount(mask) > count) {
                    continue;
                }
                std::vector<int> lost;
                std::vector<int> left;
                for (int k = 0; k < members; ++k) {
                    const bool gone = (mask >> k) & 1;
                    if (k < n && gone) {
                        lost.push_back(k);
                    } else if (k >= n && !gone) {
                        left.push_back(k - n);
                    }
                }
                if (lost.empty()) {
                    continue;
                }
                // There are always enough files left: lost chunks plus lost files are at most
                // `count`, so the lost chunks are no more than the files remaining.
                const std::vector<int> use(left.begin(),
                                           left.begin() + static_cast<std::ptrdiff_t>(lost.size()));
                const Chunks back = rebuild(chunks, made, files, lost, use);
                ASSERT_EQ(back.size(), lost.size()) << n << " chunks, mask " << mask;
                for (std::size_t k = 0; k < lost.size(); ++k) {
                    ASSERT_EQ(back[k], chunks[static_cast<std::size_t>(lost[k])])
                        << n << " chunks, COUNT " << count << ", mask " << mask;
                }
            }
        }
    }
}

// Beyond: random sets up to 100 chunks and 28 recovery files, random losses
// of as many chunks as there are files, rebuilt from a random choice of them.
TEST(ErasureCode, RebuildsRandomLossesOfLargeSets) {
    std::mt19937 random(100);
    for (int round = 0; round < 60; ++round) {
        const int n = 1 + static_cast<int>(random() % unsigned{kCodeColumns});
        // No more chunks can be lost than the set has, nor than there are recovery files: a set of
        // 10 loses 1 to 10, a set of 100 at most 28.
        const int count =
            1 + static_cast<int>(random() % static_cast<unsigned>(std::min(n, kCodeRows)));
        const Chunks chunks = random_chunks(n, 9, random);
        // Every row is made, whatever the number of losses, so that the choice below can fall on
        // any of them.
        std::vector<int> files(static_cast<std::size_t>(kCodeRows));
        std::iota(files.begin(), files.end(), 0);
        const Chunks made = encode(chunks, files);
        std::vector<int> numbers(static_cast<std::size_t>(n));
        std::iota(numbers.begin(), numbers.end(), 0);
        // Taking the front of a shuffled list gives distinct chunk numbers.
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::vector<int> lost(numbers.begin(), numbers.begin() + count);
        std::sort(lost.begin(), lost.end());
        std::shuffle(files.begin(), files.end(), random);
        const std::vector<int> use(files.begin(), files.begin() + count);
        // `use` has been copied, still in shuffled order. `files` must return to the order in
        // which `made` was encoded, or `rebuild` would look up the wrong recovery file's bytes.
        std::sort(files.begin(), files.end());
        const Chunks back = rebuild(chunks, made, files, lost, use);
        ASSERT_EQ(back.size(), lost.size());
        for (std::size_t k = 0; k < lost.size(); ++k) {
            ASSERT_EQ(back[k], chunks[static_cast<std::size_t>(lost[k])]) << "round " << round;
        }
    }
}

TEST(ErasureCode, APlanNeedsAsManyFilesAsLossesInRange) {
    const std::vector<int> two_lost = {0, 1};
    const std::vector<int> one_file = {0};
    const std::vector<int> two_files = {0, 1};
    // One recovery file cannot settle two unknown chunks.
    EXPECT_FALSE(rebuild_plan(3, two_lost, one_file));
    EXPECT_TRUE(rebuild_plan(3, two_lost, two_files));
    // A set of 3 has chunks 0 to 2, so chunk 3 is out of range. File 28 below is likewise one past
    // the last row, 27.
    const std::vector<int> past = {3};
    EXPECT_FALSE(rebuild_plan(3, past, one_file));
    const std::vector<int> file_28 = {28};
    EXPECT_FALSE(rebuild_plan(3, std::vector<int>{0}, file_28));
}

// The striped pass with several outputs: three recovery files of five
// chunks, in stripes shorter than the data, each written whole.
TEST(ErasureCode, TheStripedPassMakesSeveralRecoveryFilesAtOnce) {
    std::mt19937 random(5);
    const Chunks chunks = random_chunks(5, 1000, random);
    const std::vector<int> files = {0, 1, 2};
    const MatrixCode code = MatrixCode::encoding(files, 5);
    // Stripes of 96 do not divide 1000: ten full ones leave a last stripe of 40 bytes.
    StripePass pass(code, 96, 4);
    for (const std::string& chunk : chunks) {
        // Chunks are added in number order, since a source's place decides which coefficients it
        // is multiplied by.
        pass.add(std::make_unique<test::FakeFile>(chunk), "", 1000);
    }
    // Sized once, because the pass is given the address of each element and a growing vector would
    // move them.
    std::vector<test::FakeFile> outs(3);
    for (test::FakeFile& out : outs) {
        pass.write_to({.file = &out, .head = "H", .data = 1000, .self = false});
    }
    pass.run(1000, {});
    const Chunks expected = encode(chunks, files);
    for (std::size_t o = 0; o < 3; ++o) {
        (void)pass.finish(o, "");
        EXPECT_TRUE(pass.written(o)) << o;
        EXPECT_EQ(outs[o].bytes(), "H" + expected[o]) << "recovery file " << o;
    }
}

}  // namespace
}  // namespace zep
