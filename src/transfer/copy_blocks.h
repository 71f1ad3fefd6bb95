// The verified block copy shared by the cut and the paste.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"
#include "console/progress.h"
#include "platform/copy_rules.h"
#include "platform/file.h"

namespace zep {

// The copy's words for a failed read and a failed write; the operations
// use them for the same faults outside the copy.
inline constexpr std::string_view kReadErrorText = "\n\tError in READING";
inline constexpr std::string_view kWriteErrorText = "\n\tError in WRITING";

// The copy's logical block: the largest byte count one request of the
// original host accepted, the largest positive signed 16-bit number. Chunk
// sets do not depend on it, but the copy's diagnostics do: a fault is
// reported for the logical block it falls in.
inline constexpr std::int64_t BLOCK_SIZE = 32767;

// Writes start at page boundaries of the output: requests of 32,767 bytes
// would leave every write a byte short of a page. How much is asked at once
// depends on the file system (platform/copy_rules.h).
inline constexpr std::int64_t kOutputPage = 4096;

// Room ahead of a request for the part of a logical block that earlier
// requests wrote: it stays in the buffer until its block is complete.
inline constexpr std::int64_t kKeptRoom = 32768;

// The one transfer buffer an operation owns for its whole run, allocated
// once (it is too large for the stack): the largest request and the room
// for what is kept ahead of it. Page alignment lets the kernel copy to and
// from it at full speed.
struct alignas(kOutputPage) TransferBuffer
    : std::array<char, static_cast<std::size_t>(kLargestRequest + kKeptRoom)> {};

// Where a copy hands the bytes it moved, each once and in order, and only
// once their logical block has passed its position check: a recovery never
// hands a byte twice. Checksums are made from them.
class CheckedBytesSink {
  public:
    CheckedBytesSink() = default;
    virtual ~CheckedBytesSink() = default;
    CheckedBytesSink(const CheckedBytesSink&) = delete;
    CheckedBytesSink& operator=(const CheckedBytesSink&) = delete;
    // Takes a copy of `bytes`: they may change once it returns.
    virtual void take(std::span<const char> bytes) = 0;
    // A buffer of at least `size` bytes for the copy to read into and write
    // from, and then to hand on as it stands, instead of take() copying it;
    // `slots` is how many such buffers suit the output's file system.
    // Nothing where the sink lends none. Its bytes are unknown.
    virtual char* lend(std::size_t /*size*/, std::size_t /*slots*/) { return nullptr; }
    // Hands on the first `count` bytes of the buffer lent last (none gives
    // it back). The buffer is the sink's from then on; the copy may still
    // read what follows those bytes until its next hand, since the next
    // buffer lent is always another.
    virtual void hand(std::size_t /*count*/) {}
};

// Copies `left` bytes from `in` to `out` through `array`, checking the count
// of every read and, after every write, that `out` stands where it must:
// at `expected_end` once the copy is done. Prints its own diagnostics on
// `con`, with `label` ("OUTPTR" or "ORIGPTR") naming the output, and
// reports how far it is to `progress`. Returns 0 or -1.
//
// The rule is the block-by-block loop below; into an ordinary file the copy
// moves the same bytes in large requests and, whatever fault it meets,
// leaves the same files, messages, result and input position as that loop:
// at any anomaly it cuts the output back to the last checked logical
// boundary and lets the loop finish from there. The checked bytes go to
// `checked` where one is given.
int COPYBLOCKS(File& in, File& out, std::int64_t left, std::int64_t expected_end,
               std::string_view label, TransferBuffer& array, Console& con, Progress& progress,
               CheckedBytesSink* checked = nullptr);

// The rule itself: a read, a write and a position check per logical block.
// COPYBLOCKS uses it for outputs that are not ordinary files (/dev/null, a
// full device), and the tests hold COPYBLOCKS to it.
int copy_block_by_block(File& in, File& out, std::int64_t left, std::int64_t expected_end,
                        std::string_view label, TransferBuffer& array, Console& con,
                        Progress& progress, CheckedBytesSink* checked = nullptr);

}  // namespace zep
