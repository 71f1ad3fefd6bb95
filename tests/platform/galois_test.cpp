/*
 * Checks byte arithmetic in GF(256) against a slow product worked out here one bit at a time. The
 * single-byte product is compared with that reference for every pair of bytes, and the inverse is
 * then checked through the product. For the bulk multiply-and-add, the expected bytes are built
 * from the same reference, and the many-row form is compared with the portable one-row form. The
 * random inputs come from generators with fixed seeds, so a failure comes back with the same
 * bytes.
 */
#include "platform/galois.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zep {
namespace {

// The field by its definition, bit by bit: the reference the tables and
// ISA-L are held to.
std::uint8_t slow_multiply(std::uint8_t a, std::uint8_t b) {
    // Both values are wider than a byte, so the doubling below can carry into bit 8, where the
    // overflow is seen.
    unsigned product = 0;
    unsigned x = a;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) {
            product ^= x;
        }
        x <<= 1;
        // Bit 8 is folded back at once, so x fits a byte at each new round. For a = 2 and b =
        // 0x80, the seventh doubling gives 0x100, which becomes 0x1D, and bit 7 of b then adds
        // just that.
        if (x & 0x100) {
            x ^= 0x11D;
        }
    }
    return static_cast<std::uint8_t>(product);
}

TEST(Galois, MultipliesAsThePolynomial0x11DDefines) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            ASSERT_EQ(gf_multiply(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)),
                      slow_multiply(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)))
                << a << " · " << b;
        }
    }
    EXPECT_EQ(gf_multiply(2, 0x80), 0x1D);
}

TEST(Galois, EveryElementButZeroHasItsInverse) {
    // Zero is left out because no product with it can be 1.
    for (unsigned a = 1; a < 256; ++a) {
        const auto x = static_cast<std::uint8_t>(a);
        EXPECT_EQ(gf_multiply(x, gf_inverse(x)), 1) << a;
    }
}

// The generator is taken by reference and moves on, so two calls in a row give different bytes.
std::string random_bytes(std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// ISA-L (on Linux) and the project's own tables give the same bytes as the
// definition, for every coefficient, on runs shorter than, equal to and
// longer than ISA-L's vector block, at any offset.
TEST(Galois, TheFastAndThePortableMultiplyAddAgreeWithTheDefinition) {
    std::mt19937 random(20270102);
    for (const std::size_t size : {0u, 1u, 15u, 63u, 64u, 65u, 1000u, 4103u}) {
        for (unsigned c = 0; c < 256; ++c) {
            // The start moves through 0, 1 and 2 bytes into the string as c grows. The target also
            // runs five bytes past the source, and whole strings are compared below, so a write
            // before the offset or beyond the source's end shows up too.
            const std::size_t offset = c % 3;
            const std::string bytes = random_bytes(size + offset, random);
            const std::string before = random_bytes(size + offset + 5, random);
            std::string expected = before;
            for (std::size_t k = 0; k < size; ++k) {
                // Addition in this field is XOR, so the product is XORed into the byte already
                // there.
                expected[offset + k] =
                    static_cast<char>(static_cast<std::uint8_t>(before[offset + k]) ^
                                      slow_multiply(static_cast<std::uint8_t>(c),
                                                    static_cast<std::uint8_t>(bytes[offset + k])));
            }
            std::string fast = before;
            std::string portable = before;
            const auto from = std::span<const char>(bytes).subspan(offset);
            gf_multiply_add(static_cast<std::uint8_t>(c), std::span<char>(fast).subspan(offset),
                            from);
            gf_multiply_add_portable(static_cast<std::uint8_t>(c),
                                     std::span<char>(portable).subspan(offset), from);
            ASSERT_EQ(fast, expected) << "fast, c " << c << ", " << size << " bytes";
            ASSERT_EQ(portable, expected) << "portable, c " << c << ", " << size << " bytes";
        }
    }
}

// Several rows at once, the bytes read once: each row as if alone.
TEST(Galois, SeveralRowsAtOnceAreEachRowAlone) {
    std::mt19937 random(28);
    for (const std::size_t size : {0u, 5u, 64u, 100u, 4103u}) {
        for (const std::size_t rows : {1u, 2u, 5u, 28u}) {
            const std::string bytes = random_bytes(size, random);
            std::vector<std::uint8_t> c(rows);
            std::vector<std::string> together(rows);
            std::vector<std::string> alone(rows);
            std::vector<char*> into;
            for (std::size_t r = 0; r < rows; ++r) {
                c[r] = static_cast<std::uint8_t>(random() & 0xFF);
                together[r] = random_bytes(size, random);
                alone[r] = together[r];
                gf_multiply_add_portable(c[r], alone[r], bytes);
            }
            // The pointers are taken only once every row has its bytes, since assigning to a
            // string may move its buffer.
            for (std::string& row : together) {
                into.push_back(row.data());
            }
            gf_multiply_add_rows(c, into, bytes);
            for (std::size_t r = 0; r < rows; ++r) {
                ASSERT_EQ(together[r], alone[r]) << rows << " rows of " << size << ", row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace zep
