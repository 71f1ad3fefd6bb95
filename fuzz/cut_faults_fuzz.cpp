// A whole cut over the in-memory file system, with one call of the run
// failing as the system would fail it and one of its files' volume filling
// at a chosen byte. Input layout:
//   the fault: the call (open, create, reopen, close), which of its calls
//   (1 to 8), and the error (missing, denied, no room, I/O, too many open
//   files); the file whose writes fail (a chunk's number, or 100 and up for
//   the companion) and the byte, in units of 16 (0: never); the chunk
//   size, 100 plus a 16-bit little-endian number; then the source's bytes.
// Checked: the cut ends, with 0 or -1; the source is as it was; no name
// appears but the set's own; every chunk there holds a prefix of what it
// must, and all of it where the cut succeeded, which it does exactly when
// nothing failed and a set can hold the source; the companion is either
// exact or empty, and only a cut that succeeded leaves one.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fault_choice.h"
#include "fuzz_input.h"
#include "support/companion_lines.h"
#include "support/run_in_memory.h"

namespace {

using zep_fuzz::name_of;

// The 19-byte header a cut of R.TXT writes.
std::string header(int count, int number, std::uint32_t target) {
    std::string h = std::string("R.TXT") + std::string(8, '\0');
    h += static_cast<char>(count);
    h += static_cast<char>(number);
    for (int k = 0; k < 4; ++k) {
        h += static_cast<char>((target >> (8 * k)) & 0xFF);
    }
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) {
        return 0;
    }
    zep_fuzz::Input input(data, size);
    zep::test::FakeFileSystem fs;
    zep_fuzz::fail_one_call(fs, input);
    const int full_file = input.byte();
    const std::int64_t full_at = std::int64_t{input.byte()} * 16;
    const std::int64_t low = input.byte();
    const std::int64_t target = 100 + (low | std::int64_t{input.byte()} << 8);
    const std::string source = input.take(input.left());

    // What the set must be.
    const std::int64_t per = target - 19;
    const std::int64_t count = (static_cast<std::int64_t>(source.size()) + per - 1) / per;
    std::vector<std::string> chunks;
    std::vector<std::string> names;
    for (std::int64_t k = 0; k < std::min<std::int64_t>(count, 100); ++k) {
        const std::string part =
            source.substr(static_cast<std::size_t>(k * per), static_cast<std::size_t>(per));
        chunks.push_back(header(static_cast<int>(std::min<std::int64_t>(count, 127)),
                                static_cast<int>(k), static_cast<std::uint32_t>(part.size() + 19)) +
                         part);
        names.push_back(name_of(static_cast<int>(k)));
    }
    const std::string companion =
        count == 0 || count > 100
            ? std::string()
            : zep::test::sum_lines(
                  [&](const std::string& name) {
                      return chunks[static_cast<std::size_t>(std::stoi(name.substr(6, 2)))];
                  },
                  names, "R.TXT");

    fs.add("R.TXT", source);
    if (full_at != 0) {
        zep::test::FakeFaults faults;
        faults.write_fails_at = full_at;
        faults.write_error = zep::test::codes::kNoSpace;
        fs.set_faults(full_file >= 100 ? "R00000.SUM" : name_of(full_file % 100), faults);
    }

    const zep::test::MemoryRun run =
        zep::test::run_in_memory(fs, {"c", "R.TXT", std::to_string(target)});

    CHECK(run.status == 0 || run.status == 255);
    CHECK(fs.read("R.TXT") == source);
    std::set<std::string> allowed(names.begin(), names.end());
    allowed.insert({"R.TXT", "R00000.SUM"});
    for (const std::string& name : fs.list()) {
        CHECK(allowed.count(name) == 1);
    }
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const auto held = fs.read(names[k]);
        CHECK(!held || chunks[k].starts_with(*held));
        CHECK(run.status != 0 || held == chunks[k]);
    }
    const auto sums = fs.read("R00000.SUM");
    CHECK(!sums || sums->empty() || *sums == companion);
    CHECK(!sums || run.status == 0);
    if (!fs.faulted() && full_at == 0) {
        CHECK((run.status == 0) == (count <= 100));
        CHECK(run.status != 0 || count == 0 || sums == companion);
    }
    return 0;
}
