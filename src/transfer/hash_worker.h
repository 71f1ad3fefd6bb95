// Checksums made beside the copy: the copy hands each checked byte once
// (CheckedBytesSink), and a thread per digest hashes it while the copy
// reads and writes the next requests.
//
// The bytes wait in a ring of buffers. The copy reads each request into a
// free one, writes from it and hands the same buffer on (lend and hand), so
// that no byte of the copy is copied again; it waits only when every buffer
// is still being hashed. Small pieces (a header) are copied in (take). A
// pass that fills a buffer over many reads (a stripe combined from several
// files) holds one of its own beside the ring (hold and hand_held).
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/sha256.h"
#include "transfer/copy_blocks.h"

namespace zep {

class HashWorker final : public CheckedBytesSink {
  public:
    // At most this many threads: a pass over many files hashes one file on
    // each, the copy two digests of the same bytes. More gained nothing
    // where measured: the reading thread then bounds the pass.
    static constexpr std::size_t kMaxLanes = 4;

    // A thread for each of `lanes` digests at a time (2 to kMaxLanes).
    explicit HashWorker(std::size_t lanes = 2);
    // Hashes what it was handed, then ends the threads: the digests must
    // outlive the worker.
    ~HashWorker() override;
    HashWorker(const HashWorker&) = delete;
    HashWorker& operator=(const HashWorker&) = delete;

    // The digests the bytes handed from now on go into: one, or two (a
    // chunk and the original); nullptr for none. It does not wait: bytes
    // handed before still go where they were handed. A digest may be read
    // only after wait().
    void into(Sha256* first, Sha256* second = nullptr);
    // The same for lane `lane` (below lanes()) alone: the bytes handed
    // from now on go into `digest` on that lane's thread.
    void into_lane(std::size_t lane, Sha256* digest);
    std::size_t lanes() const { return lanes_.size(); }
    // Copies `bytes` in and hands them on. A piece as small as a header
    // travels inside its hand-over, so that it never waits for a buffer.
    void take(std::span<const char> bytes) override;
    // The next buffer of the ring, once it is hashed, holding at least
    // `size` bytes; the ring first becomes `slots` buffers where it has
    // fewer (waiting for all to be hashed).
    char* lend(std::size_t size, std::size_t slots) override;
    void hand(std::size_t count) override;
    // Held buffer `which`, once what was handed of it is hashed, holding at
    // least `size` bytes; it is filled while the ring is lent and handed.
    char* hold(std::size_t which, std::size_t size);
    // Hands on the first `count` bytes of held buffer `which`; where
    // `write_first` is given, the one lane that hashes them writes them to
    // it first, so that the writes of several files go on beside the
    // reading thread. Each file must be written by one lane only, and is
    // the worker's until wait().
    void hand_held(std::size_t which, std::size_t count, OpenFile* write_first = nullptr);
    // Waits until every byte handed over is hashed.
    void wait();

  private:
    static constexpr std::size_t kInline = 32;
    // Enough that a round of stripes over every lane never waits for one.
    static constexpr std::size_t kHandOvers = 64;

    // What one hand-over gives the threads: bytes of a buffer, or a few
    // bytes of its own.
    struct HandOver {
        const char* data = nullptr;
        std::size_t size = 0;
        std::array<Sha256*, kMaxLanes> digests{};  // one for each lane
        OpenFile* write = nullptr;                 // by the lane hashing it
        std::array<char, kInline> bytes{};
    };
    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::uint64_t last_use = 0;  // the hand-over that read it last, plus one
    };
    // One digest's thread at a time. A chunk's digest and the original's
    // take the same bytes: each has a thread, so that hashing twice takes
    // no longer than hashing once; a pass over several files spreads them.
    struct Lane {
        std::uint64_t done = 0;  // hand-overs that it has hashed
        std::thread thread;
    };

    void work(std::size_t lane);
    // Whether every lane has hashed the first `count` hand-overs.
    bool hashed(std::uint64_t count) const;
    // The next hand-over, once the threads are done with it. Called with
    // `lock` held.
    HandOver& next_hand_over(std::unique_lock<std::mutex>& lock);
    void publish();
    // `buffer` once the threads are done with it, holding `size` bytes.
    char* ready(Buffer& buffer, std::size_t size, std::unique_lock<std::mutex>& lock);
    void hand_buffer(Buffer& buffer, std::size_t count, std::unique_lock<std::mutex>& lock,
                     OpenFile* write = nullptr);

    std::vector<Buffer> buffers_;
    std::vector<Buffer> held_;
    std::uint64_t lent_ = 0;  // buffers lent so far
    std::array<HandOver, kHandOvers> hand_overs_;
    std::uint64_t handed_ = 0;  // hand-overs so far
    std::array<Sha256*, kMaxLanes> into_{};
    bool stop_ = false;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Lane> lanes_;
};

}  // namespace zep
