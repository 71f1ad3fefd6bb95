// How the copy asks each file system for data, as measured on it with
// bench/sweep.sh (docs/performance.md has the tables and why).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/binary_file.h"

namespace zep {

// Measured with bench/sweep.sh: 1 GiB cut into 10 chunks and pasted back,
// against split and cat, in alternating pairs (docs/performance.md has the
// tables, with their dates and loads).
//
// ext4, and every file system that was not measured: 512 KiB. At 1 MiB and
// 2 MiB a third to a half of the runs took twice as long or more (the
// ratios spread 0.4-3.1; writeback on the virtual disk, as it seems), while
// 256 and 512 KiB stayed steady; 512 KiB was the faster of the two for the
// cut (0.65 and 0.70 x split) and about as fast for the paste (0.61 and 0.79
// x cat). The system's copy was no faster there (1.01 and 1.04 x split).
//
// Both rules share two request buffers between the copy and the hashing
// threads (bench/checksums.sh --floor, 1 GiB in 10 chunks): the copy is the
// faster side, so it refills a buffer before the threads finish the other,
// and three or four buffers were no faster on either file system (the cut
// 0.76 and 0.76 s on ext4 with two and four) while a third 2 MiB buffer
// takes tmpfs past 8 MiB of resident memory.
inline constexpr CopyRule kOtherFileSystems{std::int64_t{512} << 10, 2};
// tmpfs (/dev/shm), where every tool is bound by the kernel's copy between
// page caches: 2 MiB was the fastest in both sweeps (cut 0.88 and 0.98 x
// split, paste 0.85 and 0.89 x cat); smaller requests gave the cut 0.98 to
// 1.20. copy_file_range at 1 MiB (0.99 and 0.99 x split) did not beat plain
// requests of 2 MiB, so it is not used.
inline constexpr CopyRule kTmpfs{std::int64_t{2} << 20, 2};

// A bench build may force one request size or ring size for every file
// system, to sweep them.
constexpr CopyRule measured_or_forced([[maybe_unused]] CopyRule measured) {
    CopyRule rule = measured;
#if defined(ZEP_FORCED_REQUEST)
    rule.request = ZEP_FORCED_REQUEST;
#endif
#if defined(ZEP_FORCED_SLOTS)
    rule.slots = ZEP_FORCED_SLOTS;
#endif
    return rule;
}

inline constexpr std::int64_t kLargestRequest =
    std::max(measured_or_forced(kOtherFileSystems).request, measured_or_forced(kTmpfs).request);

}  // namespace zep
