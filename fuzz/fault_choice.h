// The one failing call the in-memory fuzzers choose: which call, which of
// its calls, and the error, three bytes of the input.
#pragma once

#include <array>

#include "fuzz_input.h"
#include "support/fake_file_system.h"
#include "support/system_codes.h"

namespace zep_fuzz {

// open, create, reopen or close; the 1st to 8th; missing, denied, no room,
// I/O, too many open files.
inline void fail_one_call(zep::test::FakeFileSystem& fs, Input& input) {
    static constexpr std::array<zep::test::FakeCall, 4> kCalls = {
        zep::test::FakeCall::open_read, zep::test::FakeCall::create_new,
        zep::test::FakeCall::open_existing, zep::test::FakeCall::close};
    static constexpr std::array<int, 5> kCodes = {
        zep::test::codes::kMissing, zep::test::codes::kDenied, zep::test::codes::kNoSpace,
        zep::test::codes::kIo, zep::test::codes::kTooManyOpen};
    const auto call = kCalls[input.byte() % kCalls.size()];
    const int nth = input.byte() % 8 + 1;
    fs.fail(call, nth, kCodes[input.byte() % kCodes.size()]);
}

}  // namespace zep_fuzz
