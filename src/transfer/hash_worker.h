// Checksums made beside the copy: the copy hands each checked byte once
// (CheckedBytes), and one worker thread hashes it from a second buffer
// while the copy reads and writes the next request.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/sha256.h"
#include "transfer/copy_blocks.h"

namespace zep {

class HashWorker final : public CheckedBytes {
  public:
    // `buffer_size`: how much is handed over at once (the copy's request).
    explicit HashWorker(std::size_t buffer_size);
    // Hashes what it was handed, then ends the thread: the digests must
    // outlive the worker.
    ~HashWorker() override;

    // The digests the bytes handed from now on go into: one, or two (a
    // chunk and the original); nullptr for none.
    void into(Sha256* first, Sha256* second = nullptr);
    // Copies `bytes` into the second buffer and returns as soon as the
    // worker has them; waits first while it is still hashing.
    void take(std::span<const char> bytes) override;
    // Waits until every byte handed over is hashed.
    void wait();

  private:
    void work();

    const std::size_t size_;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;  // bytes in the buffer still to hash
    Sha256* first_ = nullptr;
    Sha256* second_ = nullptr;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace zep
