#include "transfer/hash_worker.h"

#include <algorithm>
#include <cstring>

#include "platform/worker.h"

namespace zep {

HashWorker::HashWorker(std::size_t buffer_size)
    : half_size_(std::max<std::size_t>(buffer_size / 2, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(2 * half_size_)) {
    halves_[0].data = buffer_.get();
    halves_[1].data = buffer_.get() + half_size_;
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        lanes_[lane].thread = start_worker([this, lane] { work(lane); });
    }
}

HashWorker::~HashWorker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (Lane& lane : lanes_) {
        lane.thread.join();
    }
}

bool HashWorker::hashed(std::uint64_t count) const {
    return std::all_of(lanes_.begin(), lanes_.end(),
                       [&](const Lane& lane) { return lane.done >= count; });
}

void HashWorker::into(Sha256* first, Sha256* second) {
    into_ = {first, second};
}

void HashWorker::take(std::span<const char> bytes) {
    while (!bytes.empty()) {
        std::unique_lock lock(mutex_);
        // The half to fill was handed over two turns ago.
        changed_.wait(lock, [this] { return handed_ < 2 || hashed(handed_ - 1); });
        Half& half = halves_[handed_ % 2];
        lock.unlock();
        const std::size_t part = std::min(bytes.size(), half_size_);
        std::memcpy(half.data, bytes.data(), part);
        half.filled = part;
        half.digests = into_;
        lock.lock();
        ++handed_;
        lock.unlock();
        changed_.notify_all();
        bytes = bytes.subspan(part);
    }
}

void HashWorker::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return hashed(handed_); });
}

void HashWorker::work(std::size_t index) {
    Lane& lane = lanes_[index];
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return lane.done < handed_ || stop_; });
        if (lane.done == handed_) {
            return;
        }
        // A half handed over is only read until every lane has hashed it,
        // and its digest is this lane's alone until wait() says all are done.
        const Half& half = halves_[lane.done % 2];
        Sha256* const digest = half.digests[index];
        lock.unlock();
        if (digest != nullptr) {
            digest->update(half.data, half.filled);
        }
        lock.lock();
        ++lane.done;
        changed_.notify_all();
    }
}

}  // namespace zep
