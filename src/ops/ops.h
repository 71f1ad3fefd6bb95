// The operations the dispatcher runs. Each takes the whole command line,
// prints its own progress and error messages, closes everything it opened,
// and returns 0 for success or -1 for failure.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "ops/run.h"

namespace zep {

// The command line as UTF-8 text: the program's name, the process type,
// then its arguments.
using Arguments = std::span<const std::string_view>;

// ZEP c FILE SIZE: cuts FILE into chunk files in the current directory.
int CUTME(Arguments args, const Run& run);
// ZEP p FILE: rebuilds FILE's original from its chunk files.
int PASTEME(Arguments args, const Run& run);
// ZEP t FILE: checks FILE's chunk set as the paste would read it, and writes
// nothing.
int TESTME(Arguments args, const Run& run);
// ZEP r FILE: makes the recovery file of FILE's whole set, or rebuilds the
// one chunk the set lost from it.
int REPAIR(Arguments args, const Run& run);
// What ZEP r on `typed` would do with the set, judged by the same survey
// and the same passes, with nothing written and nothing printed: what the
// test and the paste point to the repair by.
struct RepairJudgement {
    bool rebuilds = false;
    // Where the set has recovery files and loses more chunks than they
    // rebuild: how many more files it would have needed.
    int more_needed = 0;
    std::vector<int> lost = {};  // the chunks lost or damaged, by number
    int usable = 0;              // the recovery files that match their lines
    int files = 0;               // the recovery files the companion names
};
RepairJudgement judge_repair(std::string_view typed, const Run& run);
inline bool repair_would_rebuild(std::string_view typed, const Run& run) {
    return judge_repair(typed, run).rebuilds;
}
// ZEP v CHUNK: shows the header of one chunk file.
int VIEW(Arguments args, const Run& run);

}  // namespace zep
