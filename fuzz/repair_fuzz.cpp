// ZEP r over the in-memory file system: a set cut and given its recovery
// file, then damaged (chunks lost, flipped, cut short or lengthened, the
// recovery file or the companion flipped or lost) and perhaps one call of
// the run failing. Input layout:
//   the chunk size, 100 plus a byte; the fault: a byte (0-3: none; 4: one
//   open, create, reopen or close failing, chosen by the next three bytes
//   as in the other fuzzers; 5: the nth rename; 6: the nth removal, n the
//   next byte's low bits); up to four damages, each a kind, a chunk number
//   and a 16-bit little-endian offset; then the source's bytes.
// Checked: the run ends with 0 or -1 and leaves no name the set did not
// have (but a passing file whose removal failed, which it names); a run
// that succeeds leaves every chunk and the recovery file as the whole set
// had them; one that fails leaves every chunk as it found it, and the
// recovery file as it found it or whole; a companion it writes is the whole
// set's; with no fault, the companion and the recovery file intact and at
// most one chunk changed, the run succeeds, failing with two or more; and
// the test calls the set repairable exactly where the run mends it.
#include <cstdint>
#include <map>
#include <set>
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
const std::string kRecovery = "R00000.REC";

// One damage to the set in `fs`: a chunk (0-3) or the recovery file (4,
// 5) or the companion (6, 7) lost, flipped, cut short or lengthened.
void damage(zep::test::FakeFileSystem& fs, int kind, int number, std::size_t at) {
    using zep_fuzz::FileDamage;
    static constexpr FileDamage kWhat[] = {
        FileDamage::lost, FileDamage::flipped, FileDamage::cut_short, FileDamage::lengthened,
        FileDamage::lost, FileDamage::flipped, FileDamage::flipped,   FileDamage::lost};
    const std::string name = kind >= 4 ? (kind <= 5 ? kRecovery : kCompanion) : name_of(number);
    zep_fuzz::damage_file(fs, name, kWhat[kind], at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    zep_fuzz::Input input(data, size);
    const int target = 100 + input.byte();
    const int fault = input.byte() % 7;
    zep_fuzz::Input fault_bytes(data + 2, 3);
    (void)input.take(3);
    struct Damage {
        int kind;
        int number;
        std::size_t at;
    };
    Damage damages[4];
    const int damage_count = input.byte() % 5;
    for (Damage& d : damages) {
        d.kind = input.byte() % 8;
        d.number = input.byte() % 100;
        d.at = input.byte() | std::size_t{input.byte()} << 8;
    }
    const std::string source = input.take(input.left());
    const std::size_t per = static_cast<std::size_t>(target) - 19;
    const std::size_t count = (source.size() + per - 1) / per;
    if (count == 0 || count > 100) {
        return 0;
    }

    zep::test::FakeFileSystem fs;
    fs.add("R.TXT", source);
    CHECK(zep::test::run_in_memory(fs, {"c", "R.TXT", std::to_string(target)}).status == 0);
    fs.remove("R.TXT");
    CHECK(zep::test::run_in_memory(fs, {"r", "R.TXT"}).status == 0);
    const Files whole = files_of(fs);
    CHECK(whole.count(kRecovery) == 1);

    for (int k = 0; k < damage_count; ++k) {
        const Damage& d = damages[k];
        damage(fs, d.kind, static_cast<int>(static_cast<std::size_t>(d.number) % count), d.at);
    }
    const Files damaged = files_of(fs);
    // The test changes nothing, and where it calls the set repairable, the
    // repair rebuilds it.
    const bool repairable =
        zep::test::run_in_memory(fs, {"t", "R.TXT"}).out.find("\nREPAIRABLE:\tZEP r R.TXT") !=
        std::string::npos;
    CHECK(files_of(fs) == damaged);
    if (fault == 4) {
        zep_fuzz::fail_one_call(fs, fault_bytes);
    } else if (fault >= 5) {
        fs.fail(fault == 5 ? zep::test::FakeCall::rename_file : zep::test::FakeCall::remove_file,
                data[2] % 3 + 1, zep::test::codes::kIo);
    }

    const zep::test::MemoryRun run = zep::test::run_in_memory(fs, {"r", "R.TXT"});
    const Files after = files_of(fs);

    CHECK(run.status == 0 || run.status == 255);
    // A passing file stays only where its removal failed, and the run
    // said so.
    const bool removal_failed = fault == 6 && fs.faulted();
    for (const auto& [name, bytes] : after) {
        CHECK(whole.count(name) == 1 || damaged.count(name) == 1 ||
              (removal_failed && name.ends_with(".TMP") &&
               run.err.find(name + ": ") != std::string::npos));
    }
    int chunks_changed = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string name = name_of(static_cast<int>(k));
        const auto was = damaged.find(name);
        const auto now = after.find(name);
        chunks_changed += was == damaged.end() || was->second != whole.at(name);
        if (run.status == 0) {
            CHECK(now != after.end() && now->second == whole.at(name));
        } else {
            CHECK((now == after.end()) == (was == damaged.end()));
            CHECK(now == after.end() || now->second == was->second);
        }
    }
    // A companion r writes (mended, or written back from the recovery
    // file) is the one the cut and the first r left.
    if (run.out.find("\nCHECKSUMS MENDED:\t") != std::string::npos ||
        run.out.find("\nCHECKSUMS WRITTEN:\t") != std::string::npos) {
        CHECK(run.status == 0 && after.count(kCompanion) == 1 &&
              after.at(kCompanion) == whole.at(kCompanion));
    }
    const auto recovery = after.find(kRecovery);
    if (run.status == 0) {
        CHECK(recovery != after.end() && recovery->second == whole.at(kRecovery));
    } else {
        const auto was = damaged.find(kRecovery);
        CHECK(recovery == after.end()
                  ? was == damaged.end()
                  : recovery->second == whole.at(kRecovery) ||
                        (was != damaged.end() && recovery->second == was->second));
    }
    const bool intact =
        damaged.count(kCompanion) == 1 && damaged.at(kCompanion) == whole.at(kCompanion) &&
        damaged.count(kRecovery) == 1 && damaged.at(kRecovery) == whole.at(kRecovery);
    if (!fs.faulted() && intact) {
        CHECK((run.status == 0) == (chunks_changed <= 1));
    }
    CHECK(!repairable || fs.faulted() || run.status == 0);
    // And the other way: what r mended, the test called repairable.
    const bool mended =
        run.status == 0 && (run.out.find("\nCHUNK REBUILT:\t") != std::string::npos ||
                            run.out.find("\nCHECKSUMS MENDED:\t") != std::string::npos);
    CHECK(!mended || fs.faulted() || repairable);
    return 0;
}
