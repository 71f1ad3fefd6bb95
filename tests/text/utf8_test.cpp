#include "text/utf8.h"

#include <string>

#include <gtest/gtest.h>

#include "console/char_width.h"
#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // of the character at 0, or 0 when it is not one
};

class Utf8Length : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Length, FollowsTheTableOfWellFormedSequences) {
    EXPECT_EQ(utf8_length_at(GetParam().bytes, 0), GetParam().length);
}

// Every boundary of Unicode's table of well-formed byte sequences: the
// lead ranges, the narrowed second-byte ranges (no overlong forms, no
// surrogates, nothing past U+10FFFF) and the later bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Length,
    ::testing::Values(
        Utf8Case{"Ascii", "A", 1}, Utf8Case{"Nul", std::string(1, '\0'), 1},
        Utf8Case{"Del", "\x7F", 1}, Utf8Case{"StrayContinuation", "\x80", 0},
        Utf8Case{"LastContinuation", "\xBF", 0}, Utf8Case{"OverlongC0", "\xC0\x80", 0},
        Utf8Case{"OverlongC1", "\xC1\xBF", 0}, Utf8Case{"FirstTwoByte", "\xC2\x80", 2},
        Utf8Case{"LastTwoByte", "\xDF\xBF", 2}, Utf8Case{"TwoByteBadSecondLow", "\xC2\x7F", 0},
        Utf8Case{"TwoByteBadSecondHigh", "\xC2\xC0", 0}, Utf8Case{"TwoByteCut", "\xC2", 0},
        Utf8Case{"E0OverlongLow", "\xE0\x80\x80", 0}, Utf8Case{"E0OverlongHigh", "\xE0\x9F\xBF", 0},
        Utf8Case{"E0First", "\xE0\xA0\x80", 3}, Utf8Case{"E0Last", "\xE0\xBF\xBF", 3},
        Utf8Case{"E1First", "\xE1\x80\x80", 3}, Utf8Case{"ECLast", "\xEC\xBF\xBF", 3},
        Utf8Case{"EDFirst", "\xED\x80\x80", 3}, Utf8Case{"EDLast", "\xED\x9F\xBF", 3},
        Utf8Case{"EDSurrogateLow", "\xED\xA0\x80", 0},
        Utf8Case{"EDSurrogateHigh", "\xED\xBF\xBF", 0}, Utf8Case{"EEFirst", "\xEE\x80\x80", 3},
        Utf8Case{"EFLast", "\xEF\xBF\xBF", 3}, Utf8Case{"ThreeByteBadThirdLow", "\xE1\x80\x7F", 0},
        Utf8Case{"ThreeByteBadThirdHigh", "\xE1\x80\xC0", 0},
        Utf8Case{"ThreeByteCut", "\xE1\x80", 0}, Utf8Case{"F0OverlongLow", "\xF0\x80\x80\x80", 0},
        Utf8Case{"F0OverlongHigh", "\xF0\x8F\xBF\xBF", 0},
        Utf8Case{"F0First", "\xF0\x90\x80\x80", 4}, Utf8Case{"F0Last", "\xF0\xBF\xBF\xBF", 4},
        Utf8Case{"F1First", "\xF1\x80\x80\x80", 4}, Utf8Case{"F3Last", "\xF3\xBF\xBF\xBF", 4},
        Utf8Case{"F4First", "\xF4\x80\x80\x80", 4}, Utf8Case{"F4Last", "\xF4\x8F\xBF\xBF", 4},
        Utf8Case{"F4PastUnicodeLow", "\xF4\x90\x80\x80", 0},
        Utf8Case{"F4PastUnicodeHigh", "\xF4\xBF\xBF\xBF", 0},
        Utf8Case{"FourByteBadThird", "\xF1\x80\x7F\x80", 0},
        Utf8Case{"FourByteBadFourth", "\xF1\x80\x80\xC0", 0},
        Utf8Case{"FourByteCut", "\xF1\x80\x80", 0}, Utf8Case{"F5", "\xF5\x80\x80\x80", 0},
        Utf8Case{"FF", "\xFF", 0}),
    zep::test::RowName());

TEST(CharColumns, FollowUnicodeFifteen) {
    EXPECT_EQ(char_columns(U'A'), 1);
    EXPECT_EQ(char_columns(U'\u03A9'), 1);      // Greek: East Asian Ambiguous, 1
    EXPECT_EQ(char_columns(U'\u4E00'), 2);      // CJK
    EXPECT_EQ(char_columns(U'\uFF21'), 2);      // fullwidth A
    EXPECT_EQ(char_columns(U'\uAC00'), 2);      // Hangul syllable
    EXPECT_EQ(char_columns(U'\u1160'), 0);      // Hangul medial jamo
    EXPECT_EQ(char_columns(U'\u11FF'), 0);      // and the last of them
    EXPECT_EQ(char_columns(U'\u0301'), 0);      // combining acute (Mn)
    EXPECT_EQ(char_columns(U'\u20DD'), 0);      // enclosing circle (Me)
    EXPECT_EQ(char_columns(U'\u200B'), 0);      // zero width space (Cf)
    EXPECT_EQ(char_columns(U'\U0001F600'), 2);  // an emoji
    EXPECT_EQ(char_columns(U'\U00031350'), 2);  // CJK Extension H, new in 15.0
    EXPECT_EQ(char_columns(U'\U0001FAE8'), 2);  // a 15.0 emoji
    EXPECT_EQ(char_columns(U'\U0010FFFF'), 1);
}

TEST(CharColumns, DecodeTheCharacterAtAPosition) {
    const std::string text = "a\xCE\xA9\xE4\xB8\x80\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8_decode(text, 1, 2), U'\u03A9');
    EXPECT_EQ(utf8_decode(text, 3, 3), U'\u4E00');
    EXPECT_EQ(utf8_decode(text, 6, 4), U'\U0001F600');
}

}  // namespace
}  // namespace zep
