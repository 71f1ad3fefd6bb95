// The paste, its check before a replace, and the test read a set by one
// rule: for every damaged set they give one verdict, and what the paste
// leaves is a prefix of the original it can vouch for. Runs against
// ZEP.EXE under wine too.
#include <unistd.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// backup.tar, 250,000 bytes, cut at 100,000: chunks of 99,981 data bytes,
// the last of 50,038; chunk 01's data is longer than two of the copy's
// 32,767-byte blocks, so a short chunk shows what the copy kept of it.
constexpr std::size_t kSize = 250000;
constexpr std::size_t kData = 99981;
const std::string kOld = "the file that was here before\n";

enum class Verdict { whole, fails, fails_with_companion };

// One way to damage a set; chunk 01 unless said otherwise.
struct DamageRow {
    const char* name;
    Verdict verdict;
    // The rebuilt prefix a failed paste leaves, without and with a companion.
    std::size_t kept;
    std::size_t kept_with_companion;
    void (*damage)(const TempDir& dir);
};

std::string chunk_path(const TempDir& dir, int k) {
    return dir / ("backup" + two(k) + ".ZEP");
}

// Chunk `k`'s header replaced, its data kept.
void set_header(const TempDir& dir, int k, const std::string& fresh) {
    const std::string bytes = read_file(chunk_path(dir, k));
    write_file(chunk_path(dir, k), fresh + bytes.substr(19));
}

void jump_ahead(const TempDir& dir) {
    set_header(dir, 1, header("backup.tar", 3, 2, 100000));
}
void go_behind(const TempDir& dir) {
    set_header(dir, 1, header("backup.tar", 3, 0, 100000));
}
void another_count(const TempDir& dir) {
    set_header(dir, 1, header("backup.tar", 4, 1, 100000));
}
void another_name(const TempDir& dir) {
    set_header(dir, 1, header("backupX.tar", 3, 1, 100000));
}
void smaller_size_mid_set(const TempDir& dir) {
    set_header(dir, 1, header("backup.tar", 3, 1, 90000));
}
void last_below_header(const TempDir& dir) {
    set_header(dir, 2, header("backup.tar", 3, 2, 5));
}
void short_chunk(const TempDir& dir) {
    write_file(chunk_path(dir, 1), read_file(chunk_path(dir, 1)).substr(0, 19 + 70000));
}
void no_header(const TempDir& dir) {
    write_file(chunk_path(dir, 1), read_file(chunk_path(dir, 1)).substr(0, 10));
}
void missing(const TempDir& dir) {
    ASSERT_EQ(::unlink(chunk_path(dir, 1).c_str()), 0);
}
void flipped_byte(const TempDir& dir) {
    std::string bytes = read_file(chunk_path(dir, 1));
    bytes[19 + 777] = static_cast<char>(bytes[19 + 777] ^ 1);
    write_file(chunk_path(dir, 1), bytes);
}
void longer(const TempDir& dir) {
    write_file(chunk_path(dir, 1), read_file(chunk_path(dir, 1)) + "more");
}

struct Case {
    DamageRow row;
    bool companion;
    std::string name;
};

class DamagedSet : public ::testing::TestWithParam<Case> {
  protected:
    // The set in `dir`, damaged, its companion there or not; the original
    // returned and removed.
    std::string damaged_set(const TempDir& dir) {
        const std::string source = pattern(kSize, 5);
        cut_set(dir.path(), "backup.tar", source, "100000", Original::removed);
        if (!GetParam().companion) {
            EXPECT_EQ(::unlink((dir / "backup.SUM").c_str()), 0);
        }
        GetParam().row.damage(dir);
        return source;
    }

    bool fails() const {
        const Verdict v = GetParam().row.verdict;
        return v == Verdict::fails || (v == Verdict::fails_with_companion && GetParam().companion);
    }

    std::size_t kept() const {
        return GetParam().companion ? GetParam().row.kept_with_companion : GetParam().row.kept;
    }
};

TEST_P(DamagedSet, GetsOneVerdictFromThePasteItsCheckAndTheTest) {
    const int status = fails() ? 255 : 0;
    TempDir dir;
    const std::string source = damaged_set(dir);

    const Result test = run_zep(dir.path(), {"t", "backup.tar"});
    EXPECT_EQ(test.status, status) << "test\n" << test.out << test.err;

    // Into an empty directory: answers from an input that has ended.
    const Result paste = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(paste.status, status) << "paste\n" << paste.out << paste.err;
    const std::string rebuilt = read_file(dir / "backup.tar");
    if (fails()) {
        EXPECT_TRUE(rebuilt == source.substr(0, kept()))
            << "kept " << rebuilt.size() << " bytes, not " << kept();
    } else {
        EXPECT_EQ(rebuilt.size(), source.size());
    }

    // Over a file that is there, answering yes: a set that fails leaves it
    // as it was.
    write_file(dir / "backup.tar", kOld);
    const Result replace = run_zep(dir.path(), {"p", "backup.tar"}, with_input("y\r"));
    EXPECT_EQ(replace.status, status) << "replace\n" << replace.out << replace.err;
    const std::string after = read_file(dir / "backup.tar");
    EXPECT_TRUE(after == (fails() ? kOld : rebuilt))
        << "the file holds " << after.size() << " bytes";
}

constexpr std::size_t kTwoBlocks = 2 * 32767;

const DamageRow kRows[] = {
    {"JumpAhead", Verdict::fails, kData, kData, jump_ahead},
    {"GoBehind", Verdict::fails, kData, kData, go_behind},
    {"AnotherCount", Verdict::fails, kData, kData, another_count},
    {"AnotherName", Verdict::fails, kData, kData, another_name},
    {"SmallerSizeMidSet", Verdict::fails, kData, kData, smaller_size_mid_set},
    {"LastBelowHeaderSize", Verdict::fails, 2 * kData, 2 * kData, last_below_header},
    // The copy keeps its whole blocks of a short chunk; with a companion,
    // none of them, since they may be another file's.
    {"Short", Verdict::fails, kData + kTwoBlocks, kData, short_chunk},
    {"NoHeader", Verdict::fails, kData, kData, no_header},
    {"Missing", Verdict::fails, kData, kData, missing},
    {"FlippedByte", Verdict::fails_with_companion, 0, kData, flipped_byte},
    {"Longer", Verdict::fails_with_companion, 0, kData, longer},
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const DamageRow& row : kRows) {
        all.push_back({row, false, std::string(row.name) + "WithoutCompanion"});
        all.push_back({row, true, std::string(row.name) + "WithCompanion"});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedSet, ::testing::ValuesIn(cases()), RowName());

// The format's largest set: 100 chunks, 00 to 99.
class HundredChunks : public ::testing::Test {
  protected:
    void SetUp() override {
        source = pattern(100 * 100, 7);
        cut_set(dir.path(), "full.bin", source, "119", Original::removed);
        ASSERT_TRUE(exists(dir / "full0099.ZEP"));
        ASSERT_FALSE(exists(dir / "full0100.ZEP"));
    }

    TempDir dir;
    std::string source;
};

TEST_F(HundredChunks, PassTheTestAndPaste) {
    const Result test = run_zep(dir.path(), {"t", "full.bin"});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_NE(test.out.find("\nCHUNKS:\t100\tORIGINAL SIZE:\t10000\tCHECKSUMS:\tVERIFIED"),
              std::string::npos)
        << test.out;
    EXPECT_EQ(run_zep(dir.path(), {"p", "full.bin"}).status, 0);
    EXPECT_EQ(read_file(dir / "full.bin"), source);
}

TEST_F(HundredChunks, TheTestReportsTheFirstFinding) {
    ASSERT_EQ(::unlink((dir / "full0040.ZEP").c_str()), 0);
    write_file(dir / "full0070.ZEP", header("full.bin", 100, 70, 5));
    const Result test = run_zep(dir.path(), {"t", "full.bin"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.err,
              "\nCHUNK MISSING:\tfull0040.ZEP\nTerminal Error in TEST!!!! PROCESS TERMINATED...");
    EXPECT_NE(test.out.find("\nCHECKED:\tfull0070.ZEP\tTARGETSIZE:\t5\tWRONG SIZE"),
              std::string::npos)
        << test.out;
}

// A set whose chunk 00 counts one chunk more than the format allows: both
// stop at the bound, having found nothing else wrong.
TEST_F(HundredChunks, OneMoreThanTheFormatAllowsFails) {
    for (int k = 0; k < 100; ++k) {
        const std::string name = dir / ("full00" + two(k) + ".ZEP");
        const std::string bytes = read_file(name);
        write_file(name, header("full.bin", 101, k, 119) + bytes.substr(19));
    }
    ASSERT_EQ(::unlink((dir / "full00.SUM").c_str()), 0);
    const Result test = run_zep(dir.path(), {"t", "full.bin"});
    EXPECT_EQ(test.status, 255);
    EXPECT_TRUE(test.err.starts_with("\n Yer NUTS!!! TOOO MANY CHOPS!!! ")) << test.err;
    const Result paste = run_zep(dir.path(), {"p", "full.bin"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.err, "\n Yer NUTS!!! TOOO MANY CHOPS!!! " + kPasteFailed);
}

// A set whose names come back in another letter case, as a system or a
// stick that ignores case gives them: the companion's lines still name it,
// so a damaged chunk is caught.
TEST(AnotherCase, TheCompanionStillChecksTheSet) {
    TempDir dir;
    const std::string source = pattern(3000, 9);
    write_file(dir / "report.pdf", source);
    ASSERT_EQ(run_zep(dir.path(), {"c", "report.pdf", "1019"}).status, 0);
    ASSERT_EQ(::unlink((dir / "report.pdf").c_str()), 0);
    // Wine finds a name in any case itself; here the stick is played.
    if (!under_runner()) {
        for (const char* name : {"report00.ZEP", "report01.ZEP", "report02.ZEP"}) {
            std::string upper(name);
            for (std::size_t i = 0; i < 6; ++i) {
                upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
            }
            ASSERT_EQ(::rename((dir / name).c_str(), (dir / upper).c_str()), 0);
        }
        ASSERT_EQ(::rename((dir / "report.SUM").c_str(), (dir / "REPORT.SUM").c_str()), 0);
    }
    const std::string damaged = dir / (under_runner() ? "report02.ZEP" : "REPORT02.ZEP");
    std::string bytes = read_file(damaged);
    bytes[19 + 100] = static_cast<char>(bytes[19 + 100] ^ 1);
    write_file(damaged, bytes);

    const Result paste = run_zep(dir.path(), {"p", "REPORT.PDF"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.err, "\nCHECKSUM MISMATCH:\tREPORT02.ZEP" + kPasteFailed);
    EXPECT_EQ(read_file(dir / "report.pdf"), source.substr(0, 2000));
    const Result test = run_zep(dir.path(), {"t", "REPORT.PDF"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out.find("CHECKSUMS NOT CHECKED"), std::string::npos) << test.out;
}

// The header holds a long name shortened; the companion holds it whole,
// and the paste rebuilds under it whatever was typed.
TEST(LongName, ComesFromTheCompanion) {
    TempDir dir;
    const std::string source = pattern(1500, 3);
    write_file(dir / "holiday-photos.tar", source);
    ASSERT_EQ(run_zep(dir.path(), {"c", "holiday-photos.tar", "1019"}).status, 0);
    ASSERT_EQ(::unlink((dir / "holiday-photos.tar").c_str()), 0);
    const Result paste = run_zep(dir.path(), {"p", "holiday-phot"});
    EXPECT_EQ(paste.status, 0) << paste.err;
    EXPECT_TRUE(paste.out.starts_with(main_lines("holiday-photos.tar") +
                                      "\nLong name stored as:\tholiday-phot"))
        << paste.out;
    EXPECT_EQ(read_file(dir / "holiday-photos.tar"), source);
    EXPECT_FALSE(exists(dir / "holiday-phot"));
}

}  // namespace
}  // namespace zep::test
