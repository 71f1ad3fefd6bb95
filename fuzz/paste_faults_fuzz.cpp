// A whole paste over the in-memory file system, with one call of the run
// failing as a system would fail it and the rebuilt file's volume filling
// at a chosen byte, and the questions answered from the input. Input
// layout:
//   byte 0: K, the number of answer bytes that follow; then K key bytes;
//   then the fault: the call (open, create, reopen, close), which of its
//   calls (1 to 8), and the error (missing, denied, no room, I/O, too many
//   open files); then the byte at which the rebuilt file's writes fail, in
//   units of 64 (0: never);
//   then up to four chunks, each: a chunk number (mod 100), a 16-bit
//   little-endian length, and that many bytes of chunk file; the length
//   0xFFFF makes that chunk name a FIFO.
// Checked: the paste ends, with 0 or -1; every chunk is as it was; no name
// appears but the one chunk 00 gives; a paste that succeeds has rebuilt
// exactly the data its chunks give, whatever failed on the way; and where
// nothing failed, it succeeds exactly when the set follows its rules.
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "paste_model.h"
#include "support/fake_file_system.h"
#include "support/run_in_memory.h"
#include "support/system_codes.h"

namespace {

// A property that does not hold ends the run, saying which.
void fail_check(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

#define CHECK(ok) ((ok) ? void() : fail_check(__LINE__))

std::string name_of(int k) {
    return "R00000" + std::string(1, char('0' + k / 10)) + char('0' + k % 10) + ".ZEP";
}

constexpr std::array<zep::test::FakeCall, 4> kCalls = {
    zep::test::FakeCall::open_read, zep::test::FakeCall::create_new,
    zep::test::FakeCall::open_existing, zep::test::FakeCall::close};
constexpr std::array<int, 5> kCodes = {zep::test::codes::kMissing, zep::test::codes::kDenied,
                                       zep::test::codes::kNoSpace, zep::test::codes::kIo,
                                       zep::test::codes::kTooManyOpen};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        const std::size_t k = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data) + at, k);
        at += k;
        return s;
    };
    auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    const std::string keys = take(byte());
    const std::uint8_t call = byte();
    const std::uint8_t nth = byte();
    const std::uint8_t code = byte();
    const std::uint8_t full_at = byte();
    std::map<int, std::string> chunks;
    std::set<int> fifos;
    for (int i = 0; i < 4 && at + 3 <= size; ++i) {
        const int number = data[at] % 100;
        const std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
        at += 3;
        if (length == 0xFFFF) {
            chunks.erase(number);
            fifos.insert(number);
        } else {
            fifos.erase(number);
            chunks[number] = take(length);
        }
    }

    zep::test::FakeFileSystem fs;
    for (const auto& [k, bytes] : chunks) {
        fs.add(name_of(k), bytes);
    }
    for (int k : fifos) {
        fs.add(name_of(k), "", zep::test::FakeKind::fifo);
    }
    const zep_fuzz::Expected expected = zep_fuzz::model(chunks);
    fs.fail(kCalls[call % kCalls.size()], nth % 8 + 1, kCodes[code % kCodes.size()]);
    if (full_at != 0 && !expected.rebuilt.empty()) {
        zep::test::FakeFaults faults;
        faults.write_fails_at = std::int64_t{full_at} * 64;
        faults.write_error = zep::test::codes::kNoSpace;
        fs.set_faults(expected.rebuilt, faults);
    }

    const zep::test::MemoryRun run = zep::test::run_in_memory(fs, {"p", "R.TXT"}, keys);

    CHECK(run.status == 0 || run.status == 255);
    std::set<std::string> names;
    for (const auto& [k, bytes] : chunks) {
        CHECK(fs.read(name_of(k)) == bytes);
        names.insert(name_of(k));
    }
    for (int k : fifos) {
        names.insert(name_of(k));
    }
    if (!expected.rebuilt.empty()) {
        names.insert(expected.rebuilt);
    }
    for (const std::string& name : fs.list()) {
        CHECK(names.count(name) == 1);
    }
    if (expected.clear && run.status == 0) {
        CHECK(expected.ok && fs.read(expected.rebuilt) == expected.data);
    }
    if (expected.clear && !fs.faulted() && full_at == 0) {
        CHECK((run.status == 0) == expected.ok);
    }
    return 0;
}
