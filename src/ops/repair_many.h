// The repair of a set with several recovery files (repair_many.cpp), and
// ZEP r FILE COUNT, beside the one-file repair (repair.cpp).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ops/run.h"

namespace zep {

// The repair's messages, whichever repair says them.
inline constexpr std::string_view kNoChecksumsText = "\nNO CHECKSUMS TO REPAIR BY:\t";
inline constexpr std::string_view kRecoveryNotWrittenText = "\nRECOVERY NOT WRITTEN:\t";
inline constexpr std::string_view kRecoveryMissingText = "\nRECOVERY MISSING:\t";
inline constexpr std::string_view kRecoveryDamagedText = "\nRECOVERY DAMAGED:\t";
inline constexpr std::string_view kRecoveryOfAnotherSetText = "\nRECOVERY OF ANOTHER SET:\t";
inline constexpr std::string_view kMoreThanOneLostText = "\nMORE THAN ONE CHUNK LOST OR DAMAGED:";
inline constexpr std::string_view kNotRebuiltText = "\nCHUNK NOT REBUILT:\t";
inline constexpr std::string_view kRebuiltFailsText = "\nREBUILT CHUNK FAILS ITS CHECKSUM:\t";
// After RECOVERY WRITTEN, where the set is one chunk: its recovery file is
// a copy of it.
inline constexpr std::string_view kSecondCopyText = "\tA SECOND COPY OF THE ONE CHUNK";
// After CHECKED:, for a recovery file an earlier cut of the original left.
inline constexpr std::string_view kStaleWord = "STALE";

// COUNT as typed: 1 to 28 in decimal digits alone, or nothing.
std::optional<int> recovery_count(std::string_view typed);

// What the repair of several files did: nothing, where the set is the
// one-file repair's (no COUNT and at most one recovery file named, or no
// companion); else the run's result, its messages printed (none where
// `judging`: 0 then says that it would rebuild the set).
struct ManyRepaired {
    bool handled = false;
    int result = 0;
    // Where more chunks are lost than recovery files match: how many more.
    int more_needed = 0;
    // As the run's check found them, where it made one.
    std::vector<int> lost = {};
    int usable = 0;
    int files = 0;
};

// `count` 0 keeps the number of recovery files the companion names.
ManyRepaired repair_many(std::string_view typed, int count, const Run& run, bool judging);

}  // namespace zep
