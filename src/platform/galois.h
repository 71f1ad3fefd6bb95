// Arithmetic in GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1
// (0x11D), the field of the recovery files' erasure code: addition is XOR,
// and multiplication goes by the field's logarithms.
//
// The one operation on bytes that the code needs, a multiple of a run of
// bytes added into another, goes at the speed of the system's library where
// there is one: ISA-L on Linux (Debian's libisal, the erasure coding behind
// Ceph's and HDFS's). Debian builds no ISA-L for Windows, so there it is the
// project's own table code, the same arithmetic, which the tests hold to
// ISA-L byte for byte.
#pragma once

#include <cstdint>
#include <span>

namespace zep {

// a · b in the field.
std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b);
// The a⁻¹ with a · a⁻¹ = 1; a must not be 0.
std::uint8_t gf_inverse(std::uint8_t a);

// into[k] ^= c · bytes[k] for every byte of `bytes`; `into` holds at
// least as many. The system's fastest way (posix/ and windows/galois.cpp).
void gf_multiply_add(std::uint8_t c, std::span<char> into, std::span<const char> bytes);
// The same by the project's own tables, on every system.
void gf_multiply_add_portable(std::uint8_t c, std::span<char> into, std::span<const char> bytes);

// The same for several outputs at once: into[r][k] ^= c[r] · bytes[k], the
// bytes read once for all of them (each `into` holds as many).
void gf_multiply_add_rows(std::span<const std::uint8_t> c, std::span<char* const> into,
                          std::span<const char> bytes);

}  // namespace zep
