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
#include <cstdint>
#include <set>
#include <string>

#include "fault_choice.h"
#include "fuzz_input.h"
#include "paste_model.h"
#include "support/run_in_memory.h"

using zep_fuzz::name_of;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zep_fuzz::Input input(data, size);
    const std::string keys = input.take(input.byte());
    zep::test::FakeFileSystem fs;
    zep_fuzz::fail_one_call(fs, input);
    const std::uint8_t full_at = input.byte();
    const auto [chunks, fifos] = zep_fuzz::read_set(input);
    for (const auto& [k, bytes] : chunks) {
        fs.add(name_of(k), bytes);
    }
    for (int k : fifos) {
        fs.add(name_of(k), "", zep::test::FakeKind::fifo);
    }
    const zep_fuzz::Expected expected = zep_fuzz::model(chunks);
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
