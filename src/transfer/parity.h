// The parity a recovery file holds: bytes XORed together, so that any one
// missing part is the XOR of all the others.
#pragma once

#include <span>

namespace zep {

// XORs `bytes` into the start of `into`, which holds at least as many.
void xor_into(std::span<char> into, std::span<const char> bytes);

}  // namespace zep
