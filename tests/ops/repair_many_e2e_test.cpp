// ZEP r FILE COUNT: COUNT recovery files, from which ZEP r FILE rebuilds
// any COUNT chunks lost or damaged, in any mix with lost recovery files,
// byte for byte; what it cannot do refused with nothing changed. Runs
// against ZEP.EXE under wine too.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/companion_lines.h"
#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

const std::string kRepairFailed = "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED...";

std::string checked(const std::string& name, long size, const std::string& word = "OK") {
    return "\nCHECKED:\t" + name + (size >= 0 ? "\tTARGETSIZE:\t" + std::to_string(size) : "") +
           "\t" + word;
}

// README.TXT of `size` bytes cut into chunks of 1000: 981 bytes of data each.
struct Set {
    std::string source;
    std::vector<std::string> chunks;
    std::vector<std::string> bytes;
};

Set cut_readme(const TempDir& dir, std::size_t size, std::uint32_t seed = 7) {
    Set set{pattern(size, seed), {}, {}};
    cut_set(dir.path(), "README.TXT", set.source, "1000", Original::removed);
    for (std::size_t at = 0, k = 0; at < size; at += 981, ++k) {
        set.chunks.push_back("README" + two(static_cast<int>(k)) + ".ZEP");
        set.bytes.push_back(read_file(dir / set.chunks.back()));
    }
    return set;
}

std::string rec(int k) {
    return k == 0 ? "README.REC" : "README" + two(k) + ".REC";
}

// The field by its definition, and the documented coefficient
// y / (x + y), x = k and y = 28 + chunk: what another program computes.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned x = a;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) {
            product ^= x;
        }
        x = (x << 1) ^ ((x & 0x80) ? 0x11D : 0);
    }
    return static_cast<std::uint8_t>(product);
}

std::uint8_t coefficient(int k, int chunk) {
    const auto y = static_cast<std::uint8_t>(28 + chunk);
    const auto sum = static_cast<std::uint8_t>(k ^ y);
    std::uint8_t inverse = 1;
    while (multiply(inverse, sum) != 1) {
        ++inverse;
    }
    return multiply(y, inverse);
}

// Recovery file k's data as the format defines it: every chunk's data,
// padded with zeros to chunk 00's, times its coefficient, summed.
std::string parity(const Set& set, int k) {
    std::string out(981, '\0');
    for (std::size_t j = 0; j < set.bytes.size(); ++j) {
        const std::string data = set.bytes[j].substr(19);
        for (std::size_t at = 0; at < data.size(); ++at) {
            out[at] = static_cast<char>(
                static_cast<std::uint8_t>(out[at]) ^
                multiply(coefficient(k, static_cast<int>(j)), static_cast<std::uint8_t>(data[at])));
        }
    }
    return out;
}

// Three recovery files for a set of five chunks: exactly what is printed,
// their names, headers and data as the format gives them, their trailers'
// index and count, and their lines in the companion, in order, before the
// original's.
TEST(RepairMany, MakesCountRecoveryFilesOfTheDocumentedForm) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    const Result r = run_zep(dir.path(), {"r", "README.TXT", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string out = main_lines("README.TXT");
    for (std::size_t k = 0; k < set.chunks.size(); ++k) {
        out += checked(set.chunks[k], static_cast<long>(set.bytes[k].size()));
    }
    for (int k = 0; k < 3; ++k) {
        out += checked(rec(k), -1, "NOT MADE YET");
    }
    for (int k = 0; k < 3; ++k) {
        out += "\nRECOVERY WRITTEN:\t" + rec(k);
    }
    EXPECT_EQ(r.out, out + success());
    const std::size_t trailer = 76 + 32 * set.chunks.size();
    for (int k = 0; k < 3; ++k) {
        const std::string file = read_file(dir / rec(k));
        ASSERT_EQ(file.size(), 19 + 981 + trailer) << rec(k);
        EXPECT_EQ(file.substr(0, 19), header("README.TXT", 5, 100 + k, 19 + 4500 - 4 * 981));
        EXPECT_TRUE(file.substr(19, 981) == parity(set, k)) << rec(k) << "'s data";
        EXPECT_EQ(file.substr(19 + 981, 8), "ZEP-REC1");
        EXPECT_EQ(file[19 + 981 + 9], k) << "index";
        EXPECT_EQ(file[19 + 981 + 10], 3) << "count";
    }
    std::vector<std::string> names = set.chunks;
    const std::string lines = read_file(dir / "README.SUM");
    for (int k = 0; k < 3; ++k) {
        const std::string line = sha256_hex(read_file(dir / rec(k))) + "  " + rec(k) + "\n";
        EXPECT_NE(lines.find(line), std::string::npos) << rec(k);
    }
    EXPECT_LT(lines.find(rec(2)), lines.find("README.TXT"));
    EXPECT_LT(lines.find(rec(1)), lines.find(rec(2)));
}

// Every loss of up to two of the five chunks and their two recovery
// files: the chunks lost come back byte for byte, and the files lost are
// made again.
TEST(RepairMany, TwoFilesRebuildAnyTwoLossesInAnyMix) {
    TempDir made;
    const Set set = cut_readme(made, 4500);
    ASSERT_EQ(run_zep(made.path(), {"r", "README.TXT", "2"}).status, 0);
    std::vector<std::string> members = set.chunks;
    members.push_back(rec(0));
    members.push_back(rec(1));
    for (std::size_t a = 0; a < members.size(); ++a) {
        for (std::size_t b = a; b < members.size(); ++b) {
            TempDir dir;
            for (const auto& entry : std::filesystem::directory_iterator(made.path())) {
                std::filesystem::copy(entry.path(), dir / entry.path().filename().string());
            }
            ASSERT_EQ(::unlink((dir / members[a]).c_str()), 0);
            if (b != a) {
                ASSERT_EQ(::unlink((dir / members[b]).c_str()), 0);
            }
            const Result r = run_zep(dir.path(), {"r", "README.TXT"});
            ASSERT_EQ(r.status, 0) << members[a] << " and " << members[b] << ": " << r.err;
            for (std::size_t k = 0; k < set.chunks.size(); ++k) {
                EXPECT_TRUE(read_file(dir / set.chunks[k]) == set.bytes[k])
                    << set.chunks[k] << " after losing " << members[a] << " and " << members[b];
            }
            for (int k = 0; k < 2; ++k) {
                EXPECT_TRUE(read_file(dir / rec(k)) == read_file(made / rec(k))) << rec(k);
            }
            EXPECT_EQ(read_file(dir / "README.SUM"), read_file(made / "README.SUM"));
        }
    }
}

// A set of a hundred chunks with many recovery files: its companion holds
// every line, and two chunks far apart come back.
TEST(RepairMany, AHundredChunksAndTheirRecoveryFiles) {
    TempDir dir;
    const std::string source = pattern(100 * 81, 5);
    cut_set(dir.path(), "README.TXT", source, "100", Original::removed);
    const Result made = run_zep(dir.path(), {"r", "README.TXT", "28"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("\nRECOVERY WRITTEN:\tREADME27.REC"), std::string::npos);
    const std::string first = read_file(dir / "README00.ZEP");
    const std::string last = read_file(dir / "README99.ZEP");
    ASSERT_EQ(::unlink((dir / "README00.ZEP").c_str()), 0);
    ASSERT_EQ(::unlink((dir / "README99.ZEP").c_str()), 0);
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(dir / "README00.ZEP") == first);
    EXPECT_TRUE(read_file(dir / "README99.ZEP") == last);
}

// A damaged chunk counts as a lost one, and one damaged recovery file
// leaves the others to rebuild with.
TEST(RepairMany, ADamagedChunkAndADamagedFileAreLossesToo) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "3"}).status, 0);
    const std::string kept = read_file(dir / rec(1));
    write_file(dir / set.chunks[1], set.bytes[1].substr(0, 500) + "x" + set.bytes[1].substr(501));
    write_file(dir / rec(1), kept.substr(0, 100) + "y" + kept.substr(101));
    ASSERT_EQ(::unlink((dir / set.chunks[3]).c_str()), 0);
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(checked(set.chunks[1], 1000, "CHECKSUM MISMATCH")), std::string::npos);
    EXPECT_NE(r.out.find(checked(rec(1), -1, "CHECKSUM MISMATCH")), std::string::npos);
    EXPECT_NE(r.out.find("\nCHUNK REBUILT:\t" + set.chunks[1] + "\nCHUNK REBUILT:\t" +
                         set.chunks[3] + "\nRECOVERY WRITTEN:\t" + rec(1)),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(read_file(dir / set.chunks[1]) == set.bytes[1]);
    EXPECT_TRUE(read_file(dir / set.chunks[3]) == set.bytes[3]);
    EXPECT_TRUE(read_file(dir / rec(1)) == kept);
}

// A chunk's line damaged in the companion: the chunk and a good recovery
// file's trailer agree against it, so the chunk is whole and the line is
// mended, whichever files are lost beside it; the set ends as it was made.
TEST(RepairMany, ALineTheTrailersVouchAgainstIsMended) {
    struct Damage {
        const char* name;
        std::vector<int> lost;  // chunks, and 10 + k for recovery file k
        std::string said;
    };
    const std::vector<Damage> damages = {
        {"the line alone",
         {},
         "\nRECOVERY UP TO DATE:\tREADME.REC\nRECOVERY UP TO DATE:\tREADME01.REC"},
        {"its chunk lost too",
         {1, 3},
         "\nCHUNK REBUILT:\tREADME01.ZEP\nCHUNK REBUILT:\tREADME03.ZEP"
         "\nRECOVERY UP TO DATE:\tREADME.REC\nRECOVERY UP TO DATE:\tREADME01.REC"},
        {"the first file lost", {10}, "\nRECOVERY WRITTEN:\tREADME.REC"},
    };
    for (const Damage& damage : damages) {
        TempDir dir;
        cut_readme(dir, 4500);
        ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
        const auto whole = snapshot(dir.path());
        std::string sums = read_file(dir / "README.SUM");
        const std::size_t line = sums.find('\n') + 1;  // chunk 01's
        sums[line] = sums[line] == '0' ? '1' : '0';
        write_file(dir / "README.SUM", sums);
        for (const int lost : damage.lost) {
            const std::string name = lost >= 10 ? rec(lost - 10) : "README" + two(lost) + ".ZEP";
            ASSERT_EQ(::unlink((dir / name).c_str()), 0);
        }
        // The test foretells it, by the same judgement.
        const Result test = run_zep(dir.path(), {"t", "README.TXT"});
        EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r README.TXT"), std::string::npos)
            << damage.name << test.out;
        const Result r = run_zep(dir.path(), {"r", "README.TXT"});
        EXPECT_EQ(r.status, 0) << damage.name << ": " << r.err;
        EXPECT_EQ(r.out.find("CHECKSUM MISMATCH"), std::string::npos) << damage.name << r.out;
        EXPECT_NE(r.out.find(damage.said + "\nCHECKSUMS MENDED:\tREADME.SUM" + success()),
                  std::string::npos)
            << damage.name << r.out;
        EXPECT_TRUE(snapshot(dir.path()) == whole) << damage.name;
    }
}

// A recovery file that is a link is never used to rebuild, though it
// leads to the right bytes: the chunk it would rebuild stays lost.
TEST(RepairMany, ALinkIsNeverARecoveryFile) {
    if (under_runner()) {
        GTEST_SKIP() << "under wine a symbolic link reads as the file it leads to";
    }
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
    ASSERT_EQ(::rename((dir / rec(1)).c_str(), (dir / "elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink("elsewhere", (dir / rec(1)).c_str()), 0);
    ASSERT_EQ(::unlink((dir / set.chunks[0]).c_str()), 0);
    ASSERT_EQ(::unlink((dir / set.chunks[1]).c_str()), 0);
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("\nMORE CHUNKS LOST OR DAMAGED THAN RECOVERY FILES:\t2 of 5"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / set.chunks[0]));
}

// More losses than recovery files: the chunks lost are named, and nothing
// in the directory changes.
TEST(RepairMany, MoreLossesThanFilesChangeNothing) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
    for (const int k : {0, 2, 4}) {
        ASSERT_EQ(::unlink((dir / set.chunks[static_cast<std::size_t>(k)]).c_str()), 0);
    }
    const std::string before = list_dir(dir.path());
    const std::string sums = read_file(dir / "README.SUM");
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "\nMORE CHUNKS LOST OR DAMAGED THAN RECOVERY FILES:\t3 of 5\tREADME00.ZEP"
              "\tREADME02.ZEP\tREADME04.ZEP" +
                  kRepairFailed);
    EXPECT_EQ(list_dir(dir.path()), before);
    EXPECT_EQ(read_file(dir / "README.SUM"), sums);
}

// Fewer files keep the parity of those that stay, with their count
// rewritten, and the rest of what r wrote is taken away; one file is then
// exactly what ZEP r makes of a set alone.
TEST(RepairMany, AnotherCountKeepsTheParityAndTakesTheRestAway) {
    TempDir dir;
    cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "4"}).status, 0);
    const std::string second = read_file(dir / rec(1));
    const Result two = run_zep(dir.path(), {"r", "README.TXT", "2"});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_NE(two.out.find("\nRECOVERY WRITTEN:\tREADME.REC\nRECOVERY WRITTEN:\tREADME01.REC"
                           "\nRECOVERY REMOVED:\tREADME02.REC\nRECOVERY REMOVED:\tREADME03.REC"),
              std::string::npos)
        << two.out;
    const std::string now = read_file(dir / rec(1));
    EXPECT_TRUE(now.substr(0, 1000) == second.substr(0, 1000)) << "the parity stays";
    EXPECT_EQ(now[1000 + 10], 2) << "the count is rewritten";
    EXPECT_EQ(list_dir(dir.path()),
              "README.REC README.SUM README00.ZEP README01.REC README01.ZEP README02.ZEP "
              "README03.ZEP README04.ZEP");

    TempDir alone;
    cut_readme(alone, 4500);
    ASSERT_EQ(run_zep(alone.path(), {"r", "README.TXT"}).status, 0);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "1"}).status, 0);
    EXPECT_TRUE(read_file(dir / rec(0)) == read_file(alone / rec(0)));
    EXPECT_EQ(read_file(dir / "README.SUM"), read_file(alone / "README.SUM"));
    EXPECT_FALSE(std::filesystem::exists(dir / rec(1)));

    const Result again = run_zep(dir.path(), {"r", "README.TXT", "1"});
    EXPECT_NE(again.out.find("\nRECOVERY UP TO DATE:\tREADME.REC"), std::string::npos) << again.out;
}

// Recovery file k's name is written only where nothing has it or a run of
// r wrote it for this set, and never where the original has it: a user's
// file there is refused and left as it was, with nothing written.
TEST(RepairMany, NeverReplacesAFileThatRDidNotWrite) {
    for (const bool original : {false, true}) {
        TempDir dir;
        const std::string mine = "my own notes\n";
        if (original) {
            const std::string source = pattern(4500, 3);
            write_file(dir / "README01.REC", source);
            ASSERT_EQ(run_zep(dir.path(), {"c", "README01.REC", "1000"}).status, 0);
        } else {
            cut_readme(dir, 4500);
            write_file(dir / "README01.REC", mine);
        }
        const std::string typed = original ? "README01.REC" : "README.TXT";
        const std::string kept = read_file(dir / "README01.REC");
        const std::string before = list_dir(dir.path());
        const Result r = run_zep(dir.path(), {"r", typed, "2"});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(
            r.err.find(
                "\nRECOVERY NOT WRITTEN:\tREADME01.REC" +
                std::string(original ? "\nZEP: README01.REC: the original has this name" : "")),
            std::string::npos)
            << r.err;
        EXPECT_TRUE(read_file(dir / "README01.REC") == kept);
        EXPECT_EQ(list_dir(dir.path()), before);
    }
}

// Without its companion, the first recovery file writes it back, and the
// files asked for are then made by it.
TEST(RepairMany, ALostCompanionIsWrittenBackFirst) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT"}).status, 0);
    const std::string sums = read_file(dir / "README.SUM");
    ASSERT_EQ(::unlink((dir / "README.SUM").c_str()), 0);
    const Result r = run_zep(dir.path(), {"r", "README.TXT", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCHECKSUMS WRITTEN:\tREADME.SUM"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nRECOVERY WRITTEN:\tREADME01.REC"), std::string::npos) << r.out;
    ASSERT_EQ(::unlink((dir / set.chunks[0]).c_str()), 0);
    ASSERT_EQ(::unlink((dir / set.chunks[2]).c_str()), 0);
    EXPECT_EQ(run_zep(dir.path(), {"r", "README.TXT"}).status, 0);
    EXPECT_TRUE(read_file(dir / set.chunks[0]) == set.bytes[0]);
    EXPECT_TRUE(read_file(dir / set.chunks[2]) == set.bytes[2]);
}

struct CountRow {
    const char* name;
    const char* count;
    std::string err;
};

void PrintTo(const CountRow& row, std::ostream* os) {
    *os << row.name;
}

class RecoveryCount : public ::testing::TestWithParam<CountRow> {};

// Refused before a file is read (a COUNT out of range, or not digits
// alone), or after the survey (more files than chunks), with the range.
TEST_P(RecoveryCount, IsRefusedOutsideItsRangeWithNothingWritten) {
    const CountRow& row = GetParam();
    TempDir dir;
    cut_readme(dir, 2500);
    const std::string before = list_dir(dir.path());
    const Result r = run_zep(dir.path(), {"r", "README.TXT", row.count});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err + kRepairFailed);
    EXPECT_EQ(list_dir(dir.path()), before);
}

const std::string kRange = ": the number of recovery files is 1 to 28, in decimal digits";

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryCount,
    ::testing::Values(CountRow{"Zero", "0", "\nZEP: 0" + kRange},
                      CountRow{"PastTwentyEight", "29", "\nZEP: 29" + kRange},
                      CountRow{"ASign", "+2", "\nZEP: +2" + kRange},
                      CountRow{"ASuffix", "2x", "\nZEP: 2x" + kRange},
                      CountRow{"ABlank", " 2", "\nZEP:  2" + kRange},
                      CountRow{"Nothing", "", "\nZEP: " + kRange},
                      CountRow{"MoreThanTheChunks", "4",
                               "\nZEP: 4: a set of 3 chunks takes 1 to 3 recovery files"}),
    zep::test::RowName());

// The test and the paste point to the repair wherever two files rebuild
// the set, and not where they cannot.
TEST(RepairMany, TheTestAndThePastePointToItForTwoLosses) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
    ASSERT_EQ(::unlink((dir / set.chunks[1]).c_str()), 0);
    ASSERT_EQ(::unlink((dir / set.chunks[4]).c_str()), 0);
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r README.TXT"), std::string::npos) << test.out;
    const Result paste = run_zep(dir.path(), {"p", "README.TXT"}, {.input = "a\n"});
    EXPECT_NE(paste.err.find("\nZEP: README01.ZEP: can be rebuilt: ZEP r README.TXT"),
              std::string::npos)
        << paste.err;
    // Past what the files rebuild: how many more they would have taken,
    // counting a lost file as none.
    ASSERT_EQ(::unlink((dir / set.chunks[2]).c_str()), 0);
    const Result three = run_zep(dir.path(), {"t", "README.TXT"});
    const std::string summary = "\nCHUNKS:\t5\tORIGINAL SIZE:\t4500\tCHECKSUMS:\tNOT VERIFIED";
    EXPECT_NE(three.out.find(summary + "\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED"),
              std::string::npos)
        << three.out;
    ASSERT_EQ(::unlink((dir / rec(1)).c_str()), 0);
    const Result lost = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_NE(lost.out.find(summary + "\nNOT REPAIRABLE:\t2 MORE RECOVERY FILES NEEDED"
                                      "\nRECOVERY MISSING:\tREADME01.REC"),
              std::string::npos)
        << lost.out;
}

// On a whole set, the test names every recovery file that cannot help it,
// and says what makes it new where ZEP r FILE would; the set still passes.
struct StateRow {
    const char* name;
    void (*change)(const TempDir& dir, const Set& set);
    std::string tail;  // after the summary's "VERIFIED"
};

class RecoveryStates : public ::testing::TestWithParam<StateRow> {};

TEST_P(RecoveryStates, TheTestNamesEachFileThatCannotHelp) {
    const StateRow& c = GetParam();
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "3"}).status, 0);
    c.change(dir, set);
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(test.status, 0) << test.err;
    const std::string verified = "CHECKSUMS:\tVERIFIED";
    const std::size_t at = test.out.find(verified);
    ASSERT_NE(at, std::string::npos) << test.out;
    EXPECT_EQ(test.out.substr(at + verified.size()), c.tail + success());
}

const std::string kAnew = "\tZEP r README.TXT writes it anew";

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryStates,
    ::testing::Values(
        StateRow{"UpToDate", [](const TempDir&, const Set&) {}, ""},
        StateRow{
            "Missing",
            [](const TempDir& dir, const Set&) { ASSERT_EQ(::unlink((dir / rec(2)).c_str()), 0); },
            "\nRECOVERY MISSING:\tREADME02.REC" + kAnew},
        StateRow{"Damaged",
                 [](const TempDir& dir, const Set&) {
                     std::string file = read_file(dir / rec(1));
                     file[300] = static_cast<char>(file[300] ^ 0x20);
                     write_file(dir / rec(1), file);
                 },
                 "\nRECOVERY DAMAGED:\tREADME01.REC" + kAnew},
        // A file past the count the companion names: ZEP r FILE leaves it.
        StateRow{"PastTheCount",
                 [](const TempDir& dir, const Set&) {
                     const std::string third = read_file(dir / rec(2));
                     ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
                     write_file(dir / rec(2), third);
                 },
                 "\nRECOVERY STALE:\tREADME02.REC"},
        // A new cut names none of them: the first is made anew by ZEP r
        // FILE, the others stay as they are.
        StateRow{"OfAnEarlierCut",
                 [](const TempDir& dir, const Set& set) {
                     for (const std::string& chunk : set.chunks) {
                         ASSERT_EQ(::unlink((dir / chunk).c_str()), 0);
                     }
                     cut_set(dir.path(), "README.TXT", pattern(4500, 8), "1000", Original::removed);
                 },
                 "\nRECOVERY STALE:\tREADME.REC" + kAnew +
                     "\nRECOVERY STALE:\tREADME01.REC\nRECOVERY STALE:\tREADME02.REC"}),
    zep::test::RowName());

}  // namespace
}  // namespace zep::test
