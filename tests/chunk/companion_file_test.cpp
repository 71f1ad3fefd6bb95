/*
 * Pins the text form of a checksum list in both directions. Sample lines are formatted, compared
 * with text spelled out by hand, then parsed back and compared field by field. A table of single
 * texts then tells which the parser accepts, up to and past its limits on lines and bytes. The
 * last test ties a chunk's name to the name of its companion.
 */
#include "chunk/companion_file.h"

#include <string>

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

// The hex of digest_of(0xaa), 32 bytes of two digits each, so the first formatted line can be
// compared against it.
const std::string kHex(64, 'a');

Digest digest_of(unsigned char fill) {
    Digest digest{};
    digest.fill(fill);
    return digest;
}

// A name holding a line feed, carriage return or backslash has them written as two characters, and
// its line opens with a backslash as the sign to undo that. The first and last names need none, so
// their lines open with the digest itself, and a space is left as it is.
TEST(ChecksumFile, NamesWithControlCharactersOrBackslashesAreEscapedAndComeBack) {
    const std::vector<CompanionLine> lines = {{digest_of(0xaa), "R00000.ZEP"},
                                              {digest_of(0x01), "a\nb\\c\rd"},
                                              {digest_of(0x02), "cr\ralone"},
                                              {digest_of(0xff), "plain name.txt"}};
    const std::string text = format_sum_lines(lines);
    std::string ones;
    std::string twos;
    for (int k = 0; k < 32; ++k) {
        ones += "01";
        twos += "02";
    }
    EXPECT_EQ(text, kHex + "  R00000.ZEP\n\\" + ones + "  a\\nb\\\\c\\rd\n\\" + twos +
                        "  cr\\ralone\n" + std::string(64, 'f') + "  plain name.txt\n");
    const auto parsed = parse_sum_lines(text);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ((*parsed)[k].name, lines[k].name);
        EXPECT_EQ((*parsed)[k].digest, lines[k].digest);
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    bool accepted;
};

class ChecksumParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ChecksumParse, AcceptsOnlyWholeLinesInTheFormat) {
    EXPECT_EQ(parse_sum_lines(GetParam().text).has_value(), GetParam().accepted);
}

// Each line is 64 digits, two spaces, one letter and a line feed: 68 bytes.
std::string lines(std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        text += kHex + "  N\n";
    }
    return text;
}

// Most refused rows differ from a sound line in one respect, so the row's name tells which rule
// failed. MostLines can pass only while 68 bytes times kSumMaxLines fits whatever byte limit the
// parser applies, so the two constants can't be changed independently. TooLarge is one line, 67
// bytes longer than kSumMaxBytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ChecksumParse,
    ::testing::Values(ParseCase{"Plain", kHex + "  name\n", true},
                      ParseCase{"NoLinesAtAll", "", true},
                      ParseCase{"UnendedLastLine", kHex + "  name", false},
                      ParseCase{"OneSpace", kHex + " name\n", false},
                      ParseCase{"BinaryMarker", kHex + " *name\n", false},
                      ParseCase{"UpperCaseHex", std::string(64, 'A') + "  name\n", false},
                      ParseCase{"ShortHex", std::string(63, 'a') + "  name\n", false},
                      ParseCase{"NoName", kHex + "  \n", false},
                      ParseCase{"CarriageReturnUnescaped", kHex + "  name\r\n", false},
                      ParseCase{"EscapedLineFeed", "\\" + kHex + "  a\\nb\n", true},
                      ParseCase{"UnknownEscape", "\\" + kHex + "  a\\tb\n", false},
                      ParseCase{"EscapeAtTheEnd", "\\" + kHex + "  a\\\n", false},
                      ParseCase{"MostLines", lines(kSumMaxLines), true},
                      ParseCase{"OneLineTooMany", lines(kSumMaxLines + 1), false},
                      ParseCase{"TooLarge", kHex + "  " + std::string(kSumMaxBytes, 'n') + "\n",
                                false}),
    zep::test::RowName());

// The two digits before the extension are the chunk number and are dropped; zeros before them
// belong to the prefix, so R0000000 gives R00000 and not R.
TEST(ChecksumFile, TheCompanionIsTheChunkPrefixAndSum) {
    EXPECT_EQ(companion_name("README00.ZEP"), "README.SUM");
    EXPECT_EQ(companion_name("R0000000.ZEP"), "R00000.SUM");
}

}  // namespace
}  // namespace zep
