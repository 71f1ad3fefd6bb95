#include "platform/galois.h"

#include <array>

namespace zep {

namespace {

// The powers of 2, the field's generator, and their logarithms; the powers
// run twice round so that a sum of two logarithms needs no reduction.
struct Tables {
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{};

    constexpr Tables() {
        unsigned x = 1;
        for (unsigned k = 0; k < 255; ++k) {
            exp[k] = static_cast<std::uint8_t>(x);
            exp[k + 255] = static_cast<std::uint8_t>(x);
            log[x] = static_cast<std::uint8_t>(k);
            x <<= 1;
            if ((x & 0x100) != 0) {
                x ^= 0x11D;
            }
        }
        exp[510] = exp[0];
        exp[511] = exp[1];
    }
};

constexpr Tables kTables;

}  // namespace

std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    return kTables.exp[kTables.log[a] + kTables.log[b]];
}

std::uint8_t gf_inverse(std::uint8_t a) {
    return kTables.exp[255 - kTables.log[a]];
}

void gf_multiply_add_portable(std::uint8_t c, std::span<char> into, std::span<const char> bytes) {
    if (c == 0) {
        return;
    }
    // Multiplication by c is linear over XOR: c · x is the XOR of c · 2^b
    // for each bit b set in x. Two 16-entry tables, for the low and the
    // high half of a byte, give every product with two lookups.
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> high{};
    for (unsigned k = 0; k < 16; ++k) {
        low[k] = gf_multiply(c, static_cast<std::uint8_t>(k));
        high[k] = gf_multiply(c, static_cast<std::uint8_t>(k << 4));
    }
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const auto x = static_cast<std::uint8_t>(bytes[k]);
        into[k] =
            static_cast<char>(static_cast<std::uint8_t>(into[k]) ^ low[x & 15] ^ high[x >> 4]);
    }
}

}  // namespace zep
