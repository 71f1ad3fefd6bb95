// What one copy left, for the tests that hold the large requests to the
// block-by-block rule: over real files (the differential test) and over
// fake ones with faults at chosen bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/progress.h"
#include "platform/file.h"
#include "transfer/copy_blocks.h"

namespace zep::test {

struct CopyOutcome {
    int result = 0;
    std::string said;     // the copy's messages
    std::string written;  // the whole output file afterwards
    std::int64_t in_offset = 0;
    bool in_failed = false;
    std::string checked;      // what the copy handed on as checked
    bool read_twice = false;  // where the input can tell
};

using CopyFunction = int (*)(File&, File&, std::int64_t, std::int64_t, std::string_view,
                             TransferBuffer&, Console&, Progress&, CheckedBytesSink*);

// The same files, messages, result and input, and the same bytes handed
// on, with no byte read twice.
inline void expect_same_outcome(const CopyOutcome& large, const CopyOutcome& rule) {
    EXPECT_EQ(large.result, rule.result);
    EXPECT_EQ(large.said, rule.said);
    EXPECT_EQ(large.written.size(), rule.written.size());
    EXPECT_TRUE(large.written == rule.written) << "the outputs differ";
    EXPECT_EQ(large.in_offset, rule.in_offset);
    EXPECT_EQ(large.in_failed, rule.in_failed);
    EXPECT_TRUE(large.checked == rule.checked) << "the checked bytes differ";
    EXPECT_FALSE(large.read_twice);
}

}  // namespace zep::test
