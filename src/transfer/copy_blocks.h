// The verified block copy shared by the cut and the paste.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/copy_rules.h"
#include "platform/file.h"

namespace zep {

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
// once their logical block has passed its position check: the fall-back
// never hands a byte twice. Checksums are made from them.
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

// What stopped a copy, for the operation to tell in the copy's words.
struct CopyFault {
    enum class What {
        none,
        read,      // a read brought fewer bytes than it asked for
        position,  // after a write the output did not stand where it must
    };
    What what = What::none;
    // For a position: where the output said it stood (-1 where it could
    // not say, or a step of the fall-back failed), and where it must.
    std::int64_t reported = 0;
    std::int64_t expected = 0;

    bool failed() const { return what != What::none; }
    bool operator==(const CopyFault&) const = default;
};

// Told how many of a copy's bytes are done, as it goes.
using CopyAdvanced = std::function<void(std::int64_t done)>;

// Copies `left` bytes from `in` to `out` through `array`, checking the count
// of every read and, after every write, that `out` stands where it must:
// at `expected_end` once the copy is done. Returns what stopped it, if
// anything; the operation tells it. Reports how far it is to `advanced`.
//
// The rule is the block-by-block loop below; into an ordinary file the copy
// moves the same bytes in large requests and, whatever fault it meets,
// leaves the same files, fault and input position as that loop: at any
// anomaly it cuts the output back to the last checked logical boundary and
// falls back on the loop from there. The checked bytes go to `checked`
// where one is given.
CopyFault COPYBLOCKS(File& in, File& out, std::int64_t left, std::int64_t expected_end,
                     TransferBuffer& array, CheckedBytesSink* checked = nullptr,
                     const CopyAdvanced& advanced = {});

// The rule itself: a read, a write and a position check per logical block.
// COPYBLOCKS uses it for outputs that are not ordinary files (/dev/null, a
// full device), and the tests hold COPYBLOCKS to it.
CopyFault copy_block_by_block(File& in, File& out, std::int64_t left, std::int64_t expected_end,
                              TransferBuffer& array, CheckedBytesSink* checked = nullptr,
                              const CopyAdvanced& advanced = {});

}  // namespace zep
