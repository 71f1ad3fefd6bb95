#include "transfer/hash_worker.h"

#include <algorithm>
#include <cstring>

#include "platform/worker.h"

namespace zep {

HashWorker::HashWorker(std::size_t buffer_size)
    : size_(buffer_size),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      thread_(start_worker([this] { work(); })) {}

HashWorker::~HashWorker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void HashWorker::into(Sha256* first, Sha256* second) {
    wait();
    const std::lock_guard lock(mutex_);
    first_ = first;
    second_ = second;
}

void HashWorker::take(std::span<const char> bytes) {
    while (!bytes.empty()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return filled_ == 0; });
        const std::size_t part = std::min(bytes.size(), size_);
        std::memcpy(buffer_.get(), bytes.data(), part);
        filled_ = part;
        lock.unlock();
        changed_.notify_all();
        bytes = bytes.subspan(part);
    }
}

void HashWorker::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return filled_ == 0; });
}

void HashWorker::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return filled_ > 0 || stop_; });
        if (filled_ == 0) {
            return;
        }
        // The buffer and the digests are the worker's alone until it says
        // it is done with them.
        const std::size_t count = filled_;
        Sha256* const digests[] = {first_, second_};
        lock.unlock();
        for (Sha256* digest : digests) {
            if (digest != nullptr) {
                digest->update(buffer_.get(), count);
            }
        }
        lock.lock();
        filled_ = 0;
        changed_.notify_all();
    }
}

}  // namespace zep
