/*
 * Hands a short text to a handler at most once per set.
 */
#include "platform/cleanup_bytes.h"

#include <algorithm>

namespace zep {

void CleanupBytes::set(int fd, std::string_view bytes) {
    size_.store(0);
    done_.store(false);
    // 70 bytes are cut to 64.
    const std::size_t size = std::min(bytes.size(), kRoom);
    std::copy_n(bytes.data(), size, bytes_);
    fd_.store(fd);
    size_.store(size);
}

std::string_view CleanupBytes::take(int& fd) {
    // Swapping in 0 leaves a second take empty, even after a negative fd.
    const std::size_t size = size_.exchange(0);
    fd = fd_.load();
    if (size == 0 || fd < 0) {
        return {};
    }
    done_.store(true);
    return {bytes_, size};
}

}  // namespace zep
