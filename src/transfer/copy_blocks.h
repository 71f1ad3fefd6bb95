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

// The copy's logical block: the largest byte count one request of the
// original host accepted, the largest positive signed 16-bit number. Chunk
// sets do not depend on it, but the copy's diagnostics do: a fault is
// reported for the logical block it falls in.
inline constexpr std::int64_t BLOCK_SIZE = 32767;

// What the system is asked for at once. Large and page-aligned requests run
// at the disk's speed; requests of 32,767 bytes leave every write a byte
// short of a page. Small enough that a copy still reports progress often.
inline constexpr std::int64_t REQUEST_SIZE = 1 << 20;
inline constexpr std::int64_t PAGE_SIZE = 4096;

// The one transfer buffer an operation owns for its whole run, allocated
// once (it is too large for the stack). Page alignment lets the kernel copy
// to and from it at full speed.
struct alignas(PAGE_SIZE) TransferBuffer : std::array<char, REQUEST_SIZE> {};

// Copies `left` bytes from `in` to `out` through `array`, checking the count
// of every read and, after every write, that `out` stands where it must:
// at `expected_end` once the copy is done. Prints its own diagnostics, with
// `label` ("OUTPTR" or "ORIGPTR") naming the output. Returns 0 or -1.
//
// The rule is the block-by-block loop below; into an ordinary file the copy
// moves the same bytes in large requests and, whatever fault it meets,
// leaves the same files, messages, result and input position as that loop.
int COPYBLOCKS(BinaryFile& in, BinaryFile& out, std::int64_t left, std::int64_t expected_end,
               std::string_view label, TransferBuffer& array, Console& con);

// The rule itself: a read, a write and a position check per logical block.
// COPYBLOCKS uses it for outputs that are not ordinary files (/dev/null, a
// full device), and the tests hold COPYBLOCKS to it.
int copy_block_by_block(BinaryFile& in, BinaryFile& out, std::int64_t left,
                        std::int64_t expected_end, std::string_view label, TransferBuffer& array,
                        Console& con);

}  // namespace zep
