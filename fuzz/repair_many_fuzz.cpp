// ZEP r over the in-memory file system with several recovery files: a set
// cut and given COUNT of them (ZEP r FILE COUNT), then damaged (chunks and
// recovery files lost, flipped, cut short or lengthened) and perhaps one
// call of the run failing. Input layout:
//   the chunk size, 100 plus a byte; COUNT, 1 to 4, from a byte; the fault:
//   a byte (0-4: none; 5: one open, create, reopen or close failing, chosen
//   by the next three bytes as in the other fuzzers; 6: the nth rename, n
//   the next byte's low bits); up to six damages, each a kind, a number and
//   a 16-bit little-endian offset (a swap: the other chunk, from the
//   offset); then the source's bytes.
// Checked: the run ends with 0 or -1 and leaves no name the set did not
// have (but a passing file whose removal failed, which it names); a run
// that succeeds leaves every chunk, every recovery file and the companion
// as the whole set had them; one that fails leaves every chunk as it found
// it or as the whole set had it (rebuilt before a later step failed, or
// put back under its own name); with no fault, the run succeeds only where
// no more chunks are lost from every file than recovery files stayed
// intact, always where no more chunks changed than that and every damaged
// recovery file still has its number (one that lost it is never replaced),
// and always where the only damage was chunks swapped by name; and the
// test calls the set repairable exactly where the run rebuilds it.
#include <cstdint>
#include <map>
#include <string>

#include "fault_choice.h"
#include "fuzz_input.h"
#include "set_damage.h"
#include "support/run_in_memory.h"

namespace {

using zep_fuzz::Files;
using zep_fuzz::files_of;
using zep_fuzz::name_of;

const std::string kCompanion = "R00000.SUM";

std::string recovery_of(int k) {
    return k == 0 ? "R00000.REC"
                  : "R00000" + std::string(1, char('0' + k / 10)) + char('0' + k % 10) + ".REC";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    zep_fuzz::Input input(data, size);
    const int target = 100 + input.byte();
    const int files = 1 + input.byte() % 4;
    const int fault = input.byte() % 7;
    zep_fuzz::Input fault_bytes(data + 3, 3);
    (void)input.take(3);
    struct Damage {
        int kind;
        int number;
        std::size_t at;
    };
    Damage damages[6];
    const int damage_count = input.byte() % 7;
    for (Damage& d : damages) {
        d.kind = input.byte();
        d.number = input.byte();
        d.at = input.byte() | std::size_t{input.byte()} << 8;
    }
    const std::string source = input.take(input.left());
    const std::size_t per = static_cast<std::size_t>(target) - 19;
    const std::size_t count = (source.size() + per - 1) / per;
    if (count == 0 || count > 100 || static_cast<std::size_t>(files) > count) {
        return 0;
    }

    zep::test::FakeFileSystem fs;
    fs.add("R.TXT", source);
    CHECK(zep::test::run_in_memory(fs, {"c", "R.TXT", std::to_string(target)}).status == 0);
    fs.remove("R.TXT");
    CHECK(zep::test::run_in_memory(fs, {"r", "R.TXT", std::to_string(files)}).status == 0);
    const Files whole = files_of(fs);
    for (int k = 0; k < files; ++k) {
        CHECK(whole.count(recovery_of(k)) == 1);
    }

    // Chunks (kinds 0-3) and recovery files (4-7) only: the companion is
    // what says which are good. Kinds 8-15 swap two chunks' names instead.
    bool only_swapped = damage_count > 0;
    for (int k = 0; k < damage_count; ++k) {
        const Damage& d = damages[k];
        const auto number = static_cast<int>(static_cast<std::size_t>(d.number) % count);
        if (d.kind % 16 >= 8 && count > 1) {
            const int other = static_cast<int>(
                (static_cast<std::size_t>(number) + 1 + d.at % (count - 1)) % count);
            const auto one = fs.read(name_of(number));
            const auto two = fs.read(name_of(other));
            fs.remove(name_of(number));
            fs.remove(name_of(other));
            if (two) {
                fs.add(name_of(number), *two);
            }
            if (one) {
                fs.add(name_of(other), *one);
            }
            continue;
        }
        only_swapped = false;
        const bool chunk = d.kind % 8 < 4;
        const std::string name = chunk ? name_of(number) : recovery_of(d.number % files);
        zep_fuzz::damage_file(fs, name, static_cast<zep_fuzz::FileDamage>(d.kind % 4), d.at);
    }
    const Files damaged = files_of(fs);
    const bool repairable =
        zep::test::run_in_memory(fs, {"t", "R.TXT"}).out.find("\nREPAIRABLE:\tZEP r R.TXT") !=
        std::string::npos;
    CHECK(files_of(fs) == damaged);
    if (fault == 5) {
        zep_fuzz::fail_one_call(fs, fault_bytes);
    } else if (fault == 6) {
        fs.fail(zep::test::FakeCall::rename_file, data[3] % 3 + 1, zep::test::codes::kIo);
    }

    const zep::test::MemoryRun run = zep::test::run_in_memory(fs, {"r", "R.TXT"});
    const Files after = files_of(fs);

    CHECK(run.status == 0 || run.status == 255);
    for (const auto& [name, bytes] : after) {
        CHECK(whole.count(name) == 1 || damaged.count(name) == 1 ||
              (fs.faulted() && name.ends_with(".TMP") &&
               run.err.find(name + ": ") != std::string::npos));
    }
    int chunks_changed = 0;
    bool chunks_whole = true;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string name = name_of(static_cast<int>(k));
        const auto was = damaged.find(name);
        const auto now = after.find(name);
        chunks_changed += was == damaged.end() || was->second != whole.at(name);
        chunks_whole = chunks_whole && now != after.end() && now->second == whole.at(name);
        if (run.status == 0) {
            CHECK(now != after.end() && now->second == whole.at(name));
        } else {
            // As found, or rebuilt and checked before a later step failed,
            // or the name left by a chunk put back under its own.
            const bool as_found = (now == after.end()) == (was == damaged.end()) &&
                                  (now == after.end() || now->second == was->second);
            const bool left =
                now == after.end() && run.out.find("\tFOUND AS:\t" + name) != std::string::npos;
            CHECK(as_found || left || (now != after.end() && now->second == whole.at(name)));
        }
    }
    int intact = 0;
    // A damaged recovery file is written again only where a run of r could
    // have written it: one that lost its header's number is left alone.
    bool replaceable = true;
    for (int k = 0; k < files; ++k) {
        const std::string name = recovery_of(k);
        const auto was = damaged.find(name);
        intact += was != damaged.end() && was->second == whole.at(name);
        replaceable = replaceable &&
                      (was == damaged.end() ||
                       (was->second.size() >= 19 && was->second[14] == static_cast<char>(100 + k)));
        if (run.status == 0) {
            CHECK(after.count(name) == 1 && after.at(name) == whole.at(name));
        }
    }
    if (run.status == 0) {
        CHECK(after.count(kCompanion) == 1 && after.at(kCompanion) == whole.at(kCompanion));
    }
    // The chunks no file holds any more: whatever goes back under its own
    // name, these must be rebuilt.
    int nowhere = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& own = whole.at(name_of(static_cast<int>(k)));
        bool held = false;
        for (std::size_t j = 0; j < count && !held; ++j) {
            const auto was = damaged.find(name_of(static_cast<int>(j)));
            held = was != damaged.end() && was->second == own;
        }
        nowhere += !held;
    }
    if (!fs.faulted()) {
        const bool rebuilds = chunks_changed == 0 || chunks_changed <= intact;
        CHECK(run.status != 0 || nowhere <= intact);
        CHECK(run.status == 0 || !rebuilds || !replaceable);
        // Names swapped and nothing else: every chunk goes back.
        CHECK(run.status == 0 || !only_swapped);
    }
    // Repairable: the chunks come back, though a recovery file that cannot
    // be replaced may still fail the run after them.
    CHECK(!repairable || fs.faulted() || run.status == 0 || (chunks_whole && !replaceable));
    const bool rebuilt = run.status == 0 && run.out.find("\nCHUNK REBUILT:\t") != std::string::npos;
    CHECK(!rebuilt || fs.faulted() || repairable);
    return 0;
}
