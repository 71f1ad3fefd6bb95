// The bytes that a signal, or on Windows a console event, writes before the
// program ends: the erase of a progress line. The main thread sets them; a
// handler that may run at any instant (on Windows on a thread of its own)
// takes them. The size is published last and withdrawn first, so that a
// handler never sees a half-written text, and every field a handler reads
// is a lock-free atomic, which a signal handler may read.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace zep {

class CleanupBytes {
  public:
    static constexpr std::size_t kRoom = 64;

    // At most kRoom bytes of `bytes`, to be written to `fd`.
    void set(int fd, std::string_view bytes);
    void clear() { size_.store(0); }

    // For the handler: the bytes to write once (empty when there are none)
    // and where; they count as taken away from then on.
    std::string_view take(int& fd);
    // Whether a handler took the bytes since they were last set: the screen
    // no longer shows what they would take away.
    bool taken_away() { return done_.exchange(false); }

  private:
    char bytes_[kRoom] = {};
    std::atomic<int> fd_{-1};
    std::atomic<std::size_t> size_{0};
    std::atomic<bool> done_{false};

    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<std::size_t>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace zep
