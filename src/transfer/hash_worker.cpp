/*
 * Passes bytes from one calling thread to several hashing threads through a ring of numbered
 * hand-overs. Each lane goes through every hand-over in order and counts it in `done`, even where
 * it has no digest for it. A buffer or hand-over slot is reused only once the slowest lane has
 * counted past its last use. One mutex guards the counters and one condition variable signals
 * every change, while the target digests and the ring position belong to the caller's side, so
 * calls must not come from two threads at once.
 */
#include "transfer/hash_worker.h"

#include <algorithm>
#include <cstring>

#include "platform/worker.h"

namespace zep {

namespace {

// The most a piece copied in by take() fills, where no buffer is larger.
constexpr std::size_t kTakenPiece = std::size_t{256} << 10;

}  // namespace

// The threads start once lanes_ has its final size, as they keep referring to its elements. It is
// also the last member declared, so everything they use already exists.
HashWorker::HashWorker(std::size_t lanes)
    : buffers_(2), lanes_(std::clamp<std::size_t>(lanes, 2, kMaxLanes)) {
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        lanes_[lane].thread = start_worker([this, lane] { work(lane); });
    }
}

HashWorker::~HashWorker() {
    {
        // Set under the mutex, so that a lane about to sleep cannot miss it.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (Lane& lane : lanes_) {
        lane.thread.join();
    }
}

// Needs mutex_ held. A count of 0 is true at once, which lets a new buffer through without a wait.
bool HashWorker::hashed(std::uint64_t count) const {
    return std::all_of(lanes_.begin(), lanes_.end(),
                       [&](const Lane& lane) { return lane.done >= count; });
}

void HashWorker::into(Sha256* first, Sha256* second) {
    into_ = {first, second};
}

void HashWorker::into_lane(std::size_t lane, Sha256* digest) {
    // Clears the other lanes first, so that bytes handed next are hashed by this lane alone.
    into_ = {};
    into_[lane] = digest;
}

char* HashWorker::lend(std::size_t size, std::size_t slots) {
    std::unique_lock lock(mutex_);
    if (slots > buffers_.size()) {
        // Buffers are found by the count lent: the ring grows only once
        // nothing handed is still read.
        changed_.wait(lock, [this] { return hashed(handed_); });
        buffers_.resize(slots);
    }
    // lent_ moves on only in hand(), so lending again without handing gives the same buffer.
    return ready(buffers_[lent_ % buffers_.size()], size, lock);
}

// Returns with the lock released, so that allocation does not hold up the lanes. Growing a buffer
// drops its contents.
char* HashWorker::ready(Buffer& buffer, std::size_t size, std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return hashed(buffer.last_use); });
    lock.unlock();
    if (buffer.capacity < size) {
        buffer.data = std::make_unique_for_overwrite<char[]>(size);
        buffer.capacity = size;
    }
    return buffer.data.get();
}

char* HashWorker::hold(std::size_t which, std::size_t size) {
    std::unique_lock lock(mutex_);
    if (which >= held_.size()) {
        // This may move the Buffer records while lanes are hashing, but not the bytes they point
        // to.
        held_.resize(which + 1);
    }
    return ready(held_[which], size, lock);
}

HashWorker::HandOver& HashWorker::next_hand_over(std::unique_lock<std::mutex>& lock) {
    // With 64 slots, hand-over number 64 (from 0) reuses slot 0 and waits until every lane has
    // counted 1, that is, finished number 0.
    changed_.wait(lock,
                  [this] { return handed_ < kHandOvers || hashed(handed_ - kHandOvers + 1); });
    HandOver& next = hand_overs_[handed_ % kHandOvers];
    next.digests = into_;
    return next;
}

void HashWorker::publish() {
    ++handed_;
    changed_.notify_all();
}

void HashWorker::hand(std::size_t count) {
    if (count == 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    Buffer& buffer = buffers_[lent_ % buffers_.size()];
    ++lent_;
    hand_buffer(buffer, count, lock);
}

void HashWorker::hand_held(std::size_t which, std::size_t count, OpenFile* write_first) {
    if (count == 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    hand_buffer(held_[which], count, lock, write_first);
}

void HashWorker::hand_buffer(Buffer& buffer, std::size_t count, std::unique_lock<std::mutex>& lock,
                             OpenFile* write) {
    HandOver& next = next_hand_over(lock);
    next.data = buffer.data.get();
    next.size = count;
    next.write = write;
    // Counts this hand-over in, and so must come before publish() raises handed_.
    buffer.last_use = handed_ + 1;
    publish();
}

void HashWorker::take(std::span<const char> bytes) {
    if (bytes.size() <= kInline) {
        std::unique_lock lock(mutex_);
        HandOver& next = next_hand_over(lock);
        std::copy(bytes.begin(), bytes.end(), next.bytes.begin());
        next.data = next.bytes.data();
        next.size = bytes.size();
        next.write = nullptr;
        publish();
        return;
    }
    while (!bytes.empty()) {
        // With new buffers, 600 KiB goes in pieces of 256, 256 and 88 KiB.
        const std::size_t piece = std::min(
            bytes.size(), std::max(kTakenPiece, buffers_[lent_ % buffers_.size()].capacity));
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
        // Stopping ends a lane only when nothing is left, so pending bytes are still hashed and
        // written.
        if (lane.done == handed_) {
            return;
        }
        // A hand-over is only read until every lane has hashed it, and its
        // digest is this lane's alone until wait() says all are done.
        const HandOver& next = hand_overs_[lane.done % kHandOvers];
        Sha256* const digest = next.digests[index];
        lock.unlock();
        if (digest != nullptr) {
            // The write hangs on the digest: a hand-over with a file needs exactly one lane with a
            // digest, or it is written twice or not at all.
            if (next.write != nullptr) {
                next.write->write(next.data, next.size);
            }
            digest->update(next.data, next.size);
        }
        lock.lock();
        ++lane.done;
        changed_.notify_all();
    }
}

}  // namespace zep
