// Runs a command line in this process, over the in-memory file system:
// what a fault of a file operation does to the run, with the same exact
// output and exit status as the built program gives, on every system.
#pragma once

#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace zep::test {

struct MemoryRun {
    int status;  // as the shell sees it: 0, or 255 for a failure
    std::string out;
    std::string err;
};

// `args` after the program's name; `input` is standard input, a file.
MemoryRun run_in_memory(FakeFileSystem& fs, const std::vector<std::string>& args,
                        const std::string& input = "");

}  // namespace zep::test
