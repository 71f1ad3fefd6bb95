// How the copy asks each file system for data, as measured on it with
// bench/sweep.sh (the README's Performance section has the table and why).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/binary_file.h"

namespace zep {

// ext4, and every file system that was not measured.
inline constexpr CopyRule kOtherFileSystems{std::int64_t{1} << 20, false};
// tmpfs (/dev/shm), where the kernel copies pages from cache to cache.
inline constexpr CopyRule kTmpfs{std::int64_t{1} << 20, true};

// The bench build may force one rule for every file system, to sweep them.
constexpr CopyRule measured_or_forced(CopyRule measured) {
#if defined(ZEP_FORCED_REQUEST)
    return {ZEP_FORCED_REQUEST, ZEP_FORCED_SYSTEM_COPY != 0};
#else
    return measured;
#endif
}

inline constexpr std::int64_t LARGEST_REQUEST =
    std::max(measured_or_forced(kOtherFileSystems).request, measured_or_forced(kTmpfs).request);

}  // namespace zep
