// The verified block copy shared by the cut and the paste.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "platform/binary_file.h"

namespace zep {

// The copy's words for a failed read and a failed write; the operations
// use them for the same faults outside the copy.
inline constexpr std::string_view READ_ERROR = "\n\tError in READING";
inline constexpr std::string_view WRITE_ERROR = "\n\tError in WRITING";

// The largest byte count one request of the original host accepted: the
// largest positive signed 16-bit number. Chunk sets do not depend on it, but
// the copy's rhythm (and its diagnostics) do.
inline constexpr std::int64_t BLOCK_SIZE = 32767;

// The one transfer buffer an operation owns for its whole run. Page
// alignment lets the kernel copy to and from it at full speed.
struct alignas(4096) TransferBuffer : std::array<char, BLOCK_SIZE> {};

// Copies `left` bytes from `in` to `out` through `array`, checking the count
// of every read and, after every write, that `out` stands where it must:
// at `expected_end` once the copy is done. Prints its own diagnostics, with
// `label` ("OUTPTR" or "ORIGPTR") naming the output. Returns 0 or -1.
int COPYBLOCKS(BinaryFile& in, BinaryFile& out, std::int64_t left, std::int64_t expected_end,
               std::string_view label, TransferBuffer& array, Console& con);

}  // namespace zep
