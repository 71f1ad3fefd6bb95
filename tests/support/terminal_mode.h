// Checks on a terminal's settings, for the tests that put ZEP on one.
#pragma once

#include <termios.h>

#include <cstring>

#include <gtest/gtest.h>

namespace zep::test {

// Every flag and control character as it was.
inline void expect_same_mode(const struct termios& a, const struct termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
}

}  // namespace zep::test
