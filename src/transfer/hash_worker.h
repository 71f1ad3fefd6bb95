// Checksums made beside the copy: the copy hands each checked byte once
// (CheckedBytesSink), and a worker thread per digest hashes it from a second
// buffer while the copy reads and writes the next request.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/sha256.h"
#include "transfer/copy_blocks.h"

namespace zep {

class HashWorker final : public CheckedBytesSink {
  public:
    // `buffer_size`: the second buffer, as large as the copy's request.
    explicit HashWorker(std::size_t buffer_size);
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
    // Copies `bytes` into the second buffer and returns as soon as they are
    // there; waits first only while the threads still hash the half of the
    // buffer they go into.
    void take(std::span<const char> bytes) override;
    // Waits until every byte handed over is hashed.
    void wait();

  private:
    // The buffer's halves take turns: one is filled while the other is
    // hashed.
    struct Half {
        char* data = nullptr;
        std::size_t filled = 0;
        std::array<Sha256*, 2> digests{};  // one for each lane
    };
    // One digest's thread. A chunk's digest and the original's take the
    // same bytes: each has a thread, so that hashing twice takes no longer
    // than hashing once.
    struct Lane {
        std::uint64_t done = 0;  // halves handed over that it has hashed
        std::thread thread;
    };

    void work(std::size_t lane);
    // Whether every lane has hashed the first `count` halves handed over.
    bool hashed(std::uint64_t count) const;

    const std::size_t half_size_;
    std::unique_ptr<char[]> buffer_;
    std::array<Half, 2> halves_;
    std::uint64_t handed_ = 0;       // halves handed over so far
    std::array<Sha256*, 2> into_{};  // where the next bytes go
    bool stop_ = false;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Lane, 2> lanes_;
};

}  // namespace zep
