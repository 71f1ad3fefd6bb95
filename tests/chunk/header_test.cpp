/*
 * Pins the 19-byte header at the front of a chunk: where each field lies, that encoding and
 * decoding undo each other, and how a name is fitted into its field. The field is 13 bytes, of
 * which set_name fills at most 12, so that a terminator remains. The table at the end covers names
 * whose twelfth byte falls inside a UTF-8 character.
 */
#include "chunk/header.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

// The name takes bytes 0 to 12, padded with zeros, then one byte each for num_files and file_num,
// then four for target_size with the lowest first: 0x12345678 is stored as 78 56 34 12.
TEST(Header, EncodesTheKnownLayoutLittleEndian) {
    HEADER_FOR_CHOP h;
    h.set_name("README.TXT");
    h.num_files = 3;
    h.file_num = 1;
    h.target_size = 0x12345678;
    const HeaderBytes expected = {'R', 'E', 'A', 'D', 'M', 'E',  '.',  'T',  'X', 'T',
                                  0,   0,   0,   3,   1,   0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(h.encode(), expected);
}

// -128 and 127 are the ends of a signed byte; a decoder that went through an unsigned one would
// give 128 for the first.
TEST(Header, DecodeInvertsEncodeForExtremeValues) {
    for (std::int32_t size : {INT32_MIN, -1, 0, 19, 1000, INT32_MAX}) {
        HEADER_FOR_CHOP h;
        h.set_name("A.B");
        h.num_files = -128;
        h.file_num = 127;
        h.target_size = size;
        const HEADER_FOR_CHOP back = HEADER_FOR_CHOP::decode(h.encode());
        EXPECT_EQ(back.name(), "A.B");
        EXPECT_EQ(back.num_files, -128);
        EXPECT_EQ(back.file_num, 127);
        EXPECT_EQ(back.target_size, size);
        EXPECT_EQ(back.encode(), h.encode());
    }
}

TEST(Header, NameStopsAtTerminatorOrFieldEnd) {
    HeaderBytes bytes{};
    // The length is given because the literal holds a zero byte; without it the string would end
    // at "AB" and the bytes after the terminator would not be tested.
    std::string junk = std::string("AB\0XYZ", 6);
    std::copy(junk.begin(), junk.end(), bytes.begin());
    EXPECT_EQ(HEADER_FOR_CHOP::decode(bytes).name(), "AB");

    bytes.fill('Q');  // no terminator anywhere in the 13 bytes of the field
    EXPECT_EQ(HEADER_FOR_CHOP::decode(bytes).name(), std::string(13, 'Q'));
}

TEST(Header, SetNameKeepsAtMostTwelveBytesAndZeroFills) {
    HEADER_FOR_CHOP h;
    // Filled with 'x' first, so that any byte set_name leaves untouched shows up.
    h.filename.fill('x');
    h.set_name("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.name(), "ABCDEFGHIJKL");
    EXPECT_EQ(h.filename[12], '\0');
    h.set_name("A");
    for (std::size_t i = 1; i < kFilenameSize; ++i) {
        EXPECT_EQ(h.filename[i], '\0') << i;
    }
}

struct StoredNameCase {
    const char* name;
    std::string base;
    std::string stored;
};

class StoredName : public ::testing::TestWithParam<StoredNameCase> {};

TEST_P(StoredName, BacksOffOnlyOverAWellFormedCharacter) {
    HEADER_FOR_CHOP h;
    h.set_name(GetParam().base);
    EXPECT_EQ(h.name(), GetParam().stored);
}

// The cut falls after byte 12. A euro sign after ten letters takes bytes 10 to 12 and would lose
// its last, so the whole character goes and ten bytes stay. Where the bytes at the cut form no
// valid UTF-8 character, as with a run of 0xA9, a lead byte followed by 'Z' or the overlong C0 AF,
// nothing is backed off and all twelve are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredName,
    ::testing::Values(
        StoredNameCase{"TwelveBytesKept", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        StoredNameCase{"TwoByteCharacterAcrossTheCut", "ABCDEFGHIJK\xC3\xA9", "ABCDEFGHIJK"},
        StoredNameCase{"TwoByteCharacterBeforeTheCut", "ABCDEFGHIJ\xC3\xA9Z", "ABCDEFGHIJ\xC3\xA9"},
        StoredNameCase{"ThreeByteCharacterAcrossTheCut", "ABCDEFGHIJ\xE2\x82\xAC", "ABCDEFGHIJ"},
        StoredNameCase{"FourByteCharacterAcrossTheCut", "ABCDEFGHI\xF0\x9F\x98\x80", "ABCDEFGHI"},
        StoredNameCase{"LatinOneIsCutAtTwelve", std::string(13, '\xA9'), std::string(12, '\xA9')},
        StoredNameCase{"StrayContinuationByteAfterTheCut", "ABCDEFGHIJKL\xB0xyz", "ABCDEFGHIJKL"},
        StoredNameCase{"LeadByteWithoutItsContinuation", "ABCDEFGHIJK\xC3Z", "ABCDEFGHIJK\xC3"},
        StoredNameCase{"OverlongFormIsNotACharacter", "ABCDEFGHIJK\xC0\xAF", "ABCDEFGHIJK\xC0"}),
    zep::test::RowName());

}  // namespace
}  // namespace zep
