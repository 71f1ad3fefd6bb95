/*
 * Checks how a chunk's file name is built from the path of the original and a chunk number. A
 * table runs each path through both placements, bare() without the directory and in_path() with
 * it, and MAKENAME() then puts in the number. Two more tests cover a very long directory and a
 * second number given to the same object.
 */
#include "chunk/chunk_name.h"

#include <ostream>

#include <gtest/gtest.h>

namespace zep {
namespace {

struct NameCase {
    const char* path;
    int number;
    const char* bare;
    const char* in_path;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is shown by its path and
// not as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.path;
}

class ChunkNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChunkNames, BothPlacements) {
    const NameCase& c = GetParam();
    ChunkName bare = ChunkName::bare(c.path);
    bare.MAKENAME(c.number);
    EXPECT_EQ(bare.str(), c.bare);
    ChunkName in_path = ChunkName::in_path(c.path);
    in_path.MAKENAME(c.number);
    EXPECT_EQ(in_path.str(), c.in_path);
}

// The part before the extension is always eight characters: up to six of the name, then the number
// padded with zeros. A.B with 2 gives A and 0000002, while abcdefghij with 99 is cut to abcdef99.
// The name ends at its first dot, so .hidden leaves only digits. Either slash ends the directory,
// whichever comes last, but a drive colon does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkNames,
    ::testing::Values(NameCase{"README.TXT", 0, "README00.ZEP", "README00.ZEP"},
                      NameCase{"README.TXT", 13, "README13.ZEP", "README13.ZEP"},
                      NameCase{"A.B", 2, "A0000002.ZEP", "A0000002.ZEP"},
                      NameCase{"LETTERS", 7, "LETTER07.ZEP", "LETTER07.ZEP"},
                      NameCase{"X", 0, "X0000000.ZEP", "X0000000.ZEP"},
                      NameCase{"C:\\DATA\\MY.DOC", 1, "MY000001.ZEP", "C:\\DATA\\MY000001.ZEP"},
                      NameCase{".hidden", 3, "00000003.ZEP", "00000003.ZEP"},
                      NameCase{"A.B.C", 4, "A0000004.ZEP", "A0000004.ZEP"},
                      NameCase{"ABCDEF", 5, "ABCDEF05.ZEP", "ABCDEF05.ZEP"},
                      NameCase{"ABCDEFGH.TXT", 10, "ABCDEF10.ZEP", "ABCDEF10.ZEP"},
                      NameCase{"abcdefghij", 99, "abcdef99.ZEP", "abcdef99.ZEP"},
                      NameCase{"sub/dir/Mixed.Case", 5, "Mixed005.ZEP", "sub/dir/Mixed005.ZEP"},
                      NameCase{"a\\b/c.d", 1, "c0000001.ZEP", "a\\b/c0000001.ZEP"},
                      NameCase{"a/b\\cd", 1, "cd000001.ZEP", "a/b\\cd000001.ZEP"},
                      NameCase{"A:FILE.TXT", 0, "A:FILE00.ZEP", "A:FILE00.ZEP"},
                      NameCase{"dir/", 0, "00000000.ZEP", "dir/00000000.ZEP"}));

TEST(ChunkNames, LongPathIsKeptWhole) {
    const std::string dir(4000, 'd');
    ChunkName name = ChunkName::in_path(dir + "/FILE.BIN");
    name.MAKENAME(42);
    EXPECT_EQ(name.str(), dir + "/FILE0042.ZEP");
}

TEST(ChunkNames, DigitsAreRewrittenInPlace) {
    ChunkName name = ChunkName::in_path("x/DATA.BIN");
    name.MAKENAME(99);
    // The smaller number must replace both old digits: writing only the last one would leave
    // DATA0095.
    name.MAKENAME(5);
    EXPECT_EQ(name.str(), "x/DATA0005.ZEP");
}

}  // namespace
}  // namespace zep
