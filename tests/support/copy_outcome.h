// What one copy left, for the tests that hold the large requests to the
// block-by-block rule: over real files (the differential test) and over
// fake ones with faults at chosen bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "transfer/copy_blocks.h"

namespace zep {

inline void PrintTo(const CopyFault& fault, std::ostream* os) {
    switch (fault.what) {
        case CopyFault::What::none:
            *os << "no fault";
            return;
        case CopyFault::What::read:
            *os << "a short read";
            return;
        case CopyFault::What::position:
            *os << "the output at " << fault.reported << " where it must be at " << fault.expected;
            return;
    }
}

namespace test {

inline constexpr CopyFault kShortRead{.what = CopyFault::What::read};

inline CopyFault position_fault(std::int64_t reported, std::int64_t expected) {
    return {.what = CopyFault::What::position, .reported = reported, .expected = expected};
}

struct CopyOutcome {
    CopyFault fault;      // what stopped the copy
    std::string written;  // the whole output file afterwards
    std::int64_t in_offset = 0;
    bool in_failed = false;
    std::string checked;      // what the copy handed on as checked
    bool read_twice = false;  // where the input can tell
};

using CopyFunction = CopyFault (*)(File&, File&, std::int64_t, std::int64_t, TransferBuffer&,
                                   CheckedBytesSink*, const CopyAdvanced&);

// The same files, fault and input, and the same bytes handed on, with no
// byte read twice.
inline void expect_same_outcome(const CopyOutcome& large, const CopyOutcome& rule) {
    EXPECT_EQ(large.fault, rule.fault);
    EXPECT_EQ(large.written.size(), rule.written.size());
    EXPECT_TRUE(large.written == rule.written) << "the outputs differ";
    EXPECT_EQ(large.in_offset, rule.in_offset);
    EXPECT_EQ(large.in_failed, rule.in_failed);
    EXPECT_TRUE(large.checked == rule.checked) << "the checked bytes differ";
    EXPECT_FALSE(large.read_twice);
}

}  // namespace test
}  // namespace zep
