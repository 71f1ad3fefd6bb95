#include "transfer/hash_worker.h"

#include <algorithm>
#include <cstring>

#include "platform/worker.h"

namespace zep {

namespace {

// The most a piece copied in by take() fills, where no buffer is larger.
constexpr std::size_t kTakenPiece = std::size_t{256} << 10;

}  // namespace

HashWorker::HashWorker() : slots_(2) {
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

char* HashWorker::lend(std::size_t size, std::size_t slots) {
    std::unique_lock lock(mutex_);
    if (slots > slots_.size()) {
        // Buffers are found by the count handed over: the ring grows only
        // once nothing handed is still read.
        changed_.wait(lock, [this] { return hashed(handed_); });
        slots_.resize(slots);
    }
    const std::uint64_t ring = slots_.size();
    // The buffer to fill was handed over a whole ring ago.
    changed_.wait(lock, [&] { return handed_ < ring || hashed(handed_ - ring + 1); });
    Slot& slot = slots_[handed_ % ring];
    lock.unlock();
    if (slot.capacity < size) {
        slot.data = std::make_unique_for_overwrite<char[]>(size);
        slot.capacity = size;
    }
    return slot.data.get();
}

void HashWorker::hand(std::size_t count) {
    if (count == 0) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        Slot& slot = slots_[handed_ % slots_.size()];
        slot.filled = count;
        slot.digests = into_;
        ++handed_;
    }
    changed_.notify_all();
}

void HashWorker::take(std::span<const char> bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(
            bytes.size(), std::max(kTakenPiece, slots_[handed_ % slots_.size()].capacity));
        std::memcpy(lend(piece, 0), bytes.data(), piece);
        hand(piece);
        bytes = bytes.subspan(piece);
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
        // A buffer handed over is only read until every lane has hashed it,
        // and its digest is this lane's alone until wait() says all are done.
        const Slot& slot = slots_[lane.done % slots_.size()];
        Sha256* const digest = slot.digests[index];
        lock.unlock();
        if (digest != nullptr) {
            digest->update(slot.data.get(), slot.filled);
        }
        lock.lock();
        ++lane.done;
        changed_.notify_all();
    }
}

}  // namespace zep
