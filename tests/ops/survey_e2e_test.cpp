// One verdict on a damaged set from the four runs that read it: the paste
// into an empty directory, the paste over a file answering yes, the test
// and the repair. Every damage is tried with and without the companion and
// with and without the recovery file: the paste fails wherever the test
// does, a file that was there stays, and the test says REPAIRABLE exactly
// where ZEP r then puts the set back. Chunk 00 is damaged like any chunk.
// Runs against ZEP.EXE under wine too.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// backup.tar, 250,000 bytes, cut at 100,000: three chunks, the last of
// 50,057 bytes.
constexpr std::size_t kSize = 250000;
const std::string kOld = "the file that was here before\n";

std::string chunk_path(const TempDir& dir, int k) {
    return dir / ("backup" + two(k) + ".ZEP");
}

void set_header(const TempDir& dir, int k, const std::string& fresh) {
    const std::string bytes = read_file(chunk_path(dir, k));
    write_file(chunk_path(dir, k), fresh + bytes.substr(19));
}

void flip(const TempDir& dir, int k, std::size_t at) {
    std::string bytes = read_file(chunk_path(dir, k));
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    write_file(chunk_path(dir, k), bytes);
}

struct Damage {
    const char* name;
    void (*damage)(const TempDir& dir);
    // Found by the headers and lengths alone; otherwise only by a digest.
    bool by_headers = true;
    // A damage to the companion, which a set without one does not have.
    bool of_companion = false;
    // What ZEP r mends, where there is a recovery file.
    bool mendable = true;
};

const Damage kDamages[] = {
    // Where chunk 00's header alone defines the set, it is a set of one
    // chunk: only a digest tells.
    {"ZeroCount", [](const TempDir& d) { set_header(d, 0, header("backup.tar", 1, 0, 100000)); },
     false},
    {"ZeroCountNone",
     [](const TempDir& d) { set_header(d, 0, header("backup.tar", 0, 0, 100000)); }, false},
    {"ZeroCountNegative",
     [](const TempDir& d) { set_header(d, 0, header("backup.tar", -1, 0, 100000)); }, false},
    {"ZeroName", [](const TempDir& d) { set_header(d, 0, header("backupX.tar", 3, 0, 100000)); }},
    // One letter in another case: chunk 00 is the damaged one, never the
    // header every other chunk is judged by.
    {"ZeroNameInAnotherCase",
     [](const TempDir& d) { set_header(d, 0, header("Backup.tar", 3, 0, 100000)); }},
    {"ZeroNumber", [](const TempDir& d) { set_header(d, 0, header("backup.tar", 3, 1, 100000)); }},
    {"ZeroSizeLarger",
     [](const TempDir& d) { set_header(d, 0, header("backup.tar", 3, 0, 110000)); }},
    {"ZeroSizeSmaller",
     [](const TempDir& d) { set_header(d, 0, header("backup.tar", 3, 0, 90000)); }},
    {"ZeroFlippedByte", [](const TempDir& d) { flip(d, 0, 19 + 555); }, false},
    {"ZeroShort",
     [](const TempDir& d) {
         write_file(chunk_path(d, 0), read_file(chunk_path(d, 0)).substr(0, 19 + 70000));
     }},
    {"ZeroMissing", [](const TempDir& d) { ASSERT_EQ(::unlink(chunk_path(d, 0).c_str()), 0); }},
    {"MiddleCount", [](const TempDir& d) { set_header(d, 1, header("backup.tar", 4, 1, 100000)); }},
    {"MiddleName", [](const TempDir& d) { set_header(d, 1, header("backupX.tar", 3, 1, 100000)); }},
    {"MiddleNumber",
     [](const TempDir& d) { set_header(d, 1, header("backup.tar", 3, 2, 100000)); }},
    {"MiddleSize", [](const TempDir& d) { set_header(d, 1, header("backup.tar", 3, 1, 90000)); }},
    {"MiddleFlippedByte", [](const TempDir& d) { flip(d, 1, 19 + 777); }, false},
    {"MiddleShort",
     [](const TempDir& d) {
         write_file(chunk_path(d, 1), read_file(chunk_path(d, 1)).substr(0, 19 + 70000));
     }},
    {"MiddleMissing", [](const TempDir& d) { ASSERT_EQ(::unlink(chunk_path(d, 1).c_str()), 0); }},
    {"ALineOfTheCompanion",
     [](const TempDir& d) {
         std::string sums = read_file(d / "backup.SUM");
         const std::size_t line = sums.find('\n') + 1;
         sums[line] = sums[line] == '0' ? '1' : '0';
         write_file(d / "backup.SUM", sums);
     },
     false, true},
    // The original's own line: the chunks pass, the rebuilt file does not,
    // and an old file stays; the repair does not weigh that line.
    {"TheOriginalsLine",
     [](const TempDir& d) {
         std::string sums = read_file(d / "backup.SUM");
         const std::size_t line = sums.rfind('\n', sums.size() - 2) + 1;
         sums[line] = sums[line] == '0' ? '1' : '0';
         write_file(d / "backup.SUM", sums);
     },
     false, true, false},
};

struct Case {
    Damage damage;
    bool companion;
    bool recovery;
    std::string name;
};

class SurveyedSet : public ::testing::TestWithParam<Case> {
  protected:
    // Whether the set as damaged fails: a damage the headers show, or one
    // a digest shows where the companion or the recovery file holds one.
    bool fails() const {
        const Case& c = GetParam();
        if (c.damage.of_companion) {
            return c.companion;
        }
        return c.damage.by_headers || c.companion || c.recovery;
    }
};

TEST_P(SurveyedSet, GetsOneVerdictFromThePasteTheTestAndTheRepair) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string source = pattern(kSize, 11);
    cut_set(dir.path(), "backup.tar", source, "100000", Original::removed);
    if (c.recovery) {
        ASSERT_EQ(run_zep(dir.path(), {"r", "backup.tar"}).status, 0);
    }
    if (!c.companion) {
        ASSERT_EQ(::unlink((dir / "backup.SUM").c_str()), 0);
    }
    const auto whole = snapshot(dir.path());
    c.damage.damage(dir);
    const auto damaged = snapshot(dir.path());
    const int status = fails() ? 255 : 0;

    const Result test = run_zep(dir.path(), {"t", "backup.tar"});
    EXPECT_EQ(test.status, status) << "test\n" << test.out << test.err;
    const bool repairable = test.out.find("\nREPAIRABLE:\tZEP r backup.tar") != std::string::npos;
    EXPECT_EQ(repairable, fails() && c.recovery && c.damage.mendable) << test.out;

    // Into an empty directory: what a failed paste leaves is a prefix of
    // the original, and where the set is checked, a chunk 00 whose header
    // is damaged leaves nothing.
    const Result paste = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(paste.status, status) << "paste\n" << paste.out << paste.err;
    // Without a check, a damaged chunk 00 names the file it is rebuilt as.
    const auto made = [&] {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : snapshot(dir.path())) {
            if (damaged.count(name) == 0) {
                files[name] = bytes;
                ::unlink((dir / name).c_str());
            }
        }
        return files;
    };
    const auto after_paste = made();
    const auto rebuilt = after_paste.find("backup.tar");
    if (fails()) {
        EXPECT_LE(after_paste.size(), 1U);
        for (const auto& [name, bytes] : after_paste) {
            EXPECT_TRUE(source.starts_with(bytes)) << name << " is not a prefix of the original";
        }
        EXPECT_EQ(paste.err.find("can be rebuilt: ZEP r backup.tar") != std::string::npos,
                  repairable)
            << paste.err;
    } else {
        EXPECT_NE(rebuilt, after_paste.end());
    }

    // Over a file that is there, answering yes: a set that fails leaves it
    // as it was.
    write_file(dir / "backup.tar", kOld);
    const Result replace = run_zep(dir.path(), {"p", "backup.tar"}, with_input("y\r"));
    EXPECT_EQ(replace.status, status) << "replace\n" << replace.out << replace.err;
    if (fails()) {
        EXPECT_TRUE(read_file(dir / "backup.tar") == kOld) << "the old file was replaced";
    }
    ::unlink((dir / "backup.tar").c_str());
    (void)made();
    EXPECT_TRUE(snapshot(dir.path()) == damaged) << "a reading run changed the set";

    // The repair puts back exactly what the test called repairable, and
    // changes nothing where it fails.
    // The original's own line is not the repair's to weigh: it reads the
    // set as whole.
    if (!fails() || !c.damage.mendable) {
        return;
    }
    const Result r = run_zep(dir.path(), {"r", "backup.tar"});
    EXPECT_EQ(r.status == 0, repairable) << "repair\n" << r.out << r.err;
    if (r.status != 0) {
        EXPECT_TRUE(snapshot(dir.path()) == damaged);
        return;
    }
    auto now = snapshot(dir.path());
    for (const auto& [name, bytes] : whole) {
        EXPECT_TRUE(now[name] == bytes) << name << " is not as the whole set had it";
    }
    const Result again = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(read_file(dir / "backup.tar") == source);
}

// A chunk 00 that counts no chunks or minus one: with its companion, chunk
// 00 is of another set for the test and the paste alike; without, it is a
// set of one chunk for both, and the test still checks that chunk.
TEST(SurveyedSet, ACountOfNoneIsOneChunkOrAnotherSet) {
    for (const int count : {0, -1}) {
        for (const bool companion : {false, true}) {
            TempDir dir;
            const std::string source = pattern(kSize, 12);
            cut_set(dir.path(), "backup.tar", source, "100000", Original::removed);
            if (!companion) {
                ASSERT_EQ(::unlink((dir / "backup.SUM").c_str()), 0);
            }
            set_header(dir, 0, header("backup.tar", count, 0, 100000));
            const Result test = run_zep(dir.path(), {"t", "backup.tar"});
            const Result paste = run_zep(dir.path(), {"p", "backup.tar"});
            const std::string zero = companion ? "\tANOTHER SET" : "\tOK";
            EXPECT_NE(test.out.find("\nCHECKED:\tbackup00.ZEP\tTARGETSIZE:\t100000" + zero),
                      std::string::npos)
                << count << test.out;
            EXPECT_EQ(test.status, companion ? 255 : 0) << count;
            EXPECT_EQ(paste.status, test.status) << count << paste.err;
            if (companion) {
                EXPECT_EQ(paste.err,
                          "\nCHUNK OF ANOTHER SET:\tbackup00.ZEP\nTerminal Error in PASTE!!!! "
                          "PROCESS TERMINATED...");
            } else {
                EXPECT_TRUE(read_file(dir / "backup.tar") == source.substr(0, 99981));
            }
        }
    }
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Damage& damage : kDamages) {
        for (const bool companion : {false, true}) {
            for (const bool recovery : {false, true}) {
                if (damage.of_companion && !companion) {
                    continue;
                }
                all.push_back({damage, companion, recovery,
                               std::string(damage.name) +
                                   (companion ? "WithCompanion" : "WithoutCompanion") +
                                   (recovery ? "AndRecovery" : "")});
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Table, SurveyedSet, ::testing::ValuesIn(cases()), RowName());

}  // namespace
}  // namespace zep::test
