// One row of an in-process table: files set up in memory, a command line and
// its input, and everything the run must give: exit status, both streams
// byte for byte, every name afterwards and what some of them hold.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/run_in_memory.h"

namespace zep::test {

struct MemoryRow {
    const char* name = "";
    std::function<void(FakeFileSystem&)> setup = {};
    std::vector<std::string> args = {};
    std::string input = {};  // standard input
    int status = 0;
    std::string out = {};    // standard output, byte for byte
    std::string err = {};    // standard error, byte for byte
    std::string names = {};  // every name afterwards, in order, a space between
    // What some of the names hold afterwards.
    std::vector<std::pair<std::string, std::string>> files = {};
};

inline void check_row(const MemoryRow& row) {
    FakeFileSystem fs;
    row.setup(fs);
    const MemoryRun r = run_in_memory(fs, row.args, row.input);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(fs.names(), row.names);
    for (const auto& [name, bytes] : row.files) {
        EXPECT_EQ(fs.read(name), bytes) << name;
    }
}

}  // namespace zep::test
