#include "chunk/header.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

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
    std::string junk = std::string("AB\0XYZ", 6);
    std::copy(junk.begin(), junk.end(), bytes.begin());
    EXPECT_EQ(HEADER_FOR_CHOP::decode(bytes).name(), "AB");

    bytes.fill('Q');  // no terminator anywhere in the 13 bytes of the field
    EXPECT_EQ(HEADER_FOR_CHOP::decode(bytes).name(), std::string(13, 'Q'));
}

TEST(Header, SetNameKeepsAtMostTwelveBytesAndZeroFills) {
    HEADER_FOR_CHOP h;
    h.filename.fill('x');
    h.set_name("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.name(), "ABCDEFGHIJKL");
    EXPECT_EQ(h.filename[12], '\0');
    h.set_name("A");
    for (std::size_t i = 1; i < FILENAME_SIZE; ++i) {
        EXPECT_EQ(h.filename[i], '\0') << i;
    }
}

}  // namespace
}  // namespace zep
