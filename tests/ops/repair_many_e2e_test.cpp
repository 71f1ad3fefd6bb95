// ZEP r FILE COUNT: COUNT recovery files, from which ZEP r FILE rebuilds
// any COUNT chunks lost or damaged, in any mix with lost recovery files,
// byte for byte; what it cannot do refused with nothing changed. Runs
// against ZEP.EXE under wine too.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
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

// A lost chunk, foretold by the headers, rebuilt in the pass that also
// finds a recovery file damaged: that file is written anew once the pass
// has let go of it (Windows renames over no open file).
TEST(RepairMany, ALostChunkAndADamagedFileInOneRun) {
    TempDir dir;
    const Set set = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "3"}).status, 0);
    const auto whole = snapshot(dir.path());
    ASSERT_EQ(::unlink((dir / set.chunks[2]).c_str()), 0);
    std::string file = read_file(dir / rec(2));
    file[300] = static_cast<char>(file[300] ^ 1);
    write_file(dir / rec(2), file);
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nCHUNK REBUILT:\tREADME02.ZEP\nRECOVERY WRITTEN:\tREADME02.REC" +
                                success()))
        << r.out;
    EXPECT_TRUE(snapshot(dir.path()) == whole);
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

// What either repair holds to, with one recovery file as with several:
// the sets are of a file of 25,000 bytes cut at 5,000 (six chunks, the
// last of 114 bytes), without the original.
struct Six {
    std::string original;
    std::string prefix;  // the first six bytes of the chunks' names

    std::string chunk(int k) const { return prefix + two(k) + ".ZEP"; }
    std::string rec(int k) const { return prefix + (k == 0 ? "" : two(k)) + ".REC"; }
    std::string sums() const { return prefix + ".SUM"; }

    // The opening and a line for each chunk, `words` for those not OK (a
    // lost one shows no size), then one for each of `files` recovery
    // files, `rec_words` for those not OK.
    std::string lines(const std::map<int, std::string>& words, int files,
                      const std::map<int, std::string>& rec_words = {}) const {
        std::string out = main_lines(original);
        for (int k = 0; k < 6; ++k) {
            const auto word = words.find(k);
            const bool lost = word != words.end() && word->second == "MISSING";
            out += checked(chunk(k), lost ? -1 : (k == 5 ? 114 : 5000),
                           word == words.end() ? "OK" : word->second);
        }
        for (int k = 0; k < files; ++k) {
            const auto word = rec_words.find(k);
            out += checked(rec(k), -1, word == rec_words.end() ? "OK" : word->second);
        }
        return out;
    }
};

const Six kF{"F.BIN", "F00000"};
const Six kData{"DATA.BIN", "DATA00"};

// The set of `six` in `dir`, with `files` recovery files (none for 0).
void cut_six(const TempDir& dir, const Six& six, int files) {
    cut_set(dir.path(), six.original, pattern(25000, 19), "5000", Original::removed);
    if (files > 0) {
        const Result r = run_zep(dir.path(), {"r", six.original, std::to_string(files)});
        ASSERT_EQ(r.status, 0) << r.err;
    }
}

void remove_all(const TempDir& dir, const Six& six, const std::vector<int>& chunks) {
    for (const int k : chunks) {
        ASSERT_EQ(::unlink((dir / six.chunk(k)).c_str()), 0) << six.chunk(k);
    }
}

void flip_byte(const TempDir& dir, const std::string& name, std::size_t at) {
    std::string bytes = read_file(dir / name);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    write_file(dir / name, bytes);
}

// The companion's line `line` (0 for the first) with its first digit
// changed.
void damage_line(const TempDir& dir, const std::string& sums, int line) {
    std::string text = read_file(dir / sums);
    std::size_t at = 0;
    for (int k = 0; k < line; ++k) {
        at = text.find('\n', at) + 1;
    }
    text[at] = text[at] == '0' ? '1' : '0';
    write_file(dir / sums, text);
}

const std::string kTestFailed = "\nTerminal Error in TEST!!!! PROCESS TERMINATED...";

// The last line of a companion: the original's.
std::string last_line(const std::string& sums) {
    return sums.substr(sums.rfind('\n', sums.size() - 2) + 1);
}

// The test's line for each of the first `files` recovery files of `six`,
// where none vouches for the companion.
std::string stale_lines(const Six& six, int files) {
    std::string lines;
    for (int k = 0; k < files; ++k) {
        lines += "\nRECOVERY STALE:\t" + six.rec(k);
    }
    return lines;
}

std::string summary(const std::string& checksums) {
    return "\nCHUNKS:\t6\tORIGINAL SIZE:\t25000\tCHECKSUMS:\t" + checksums;
}

// A rebuilt chunk that cannot be written whole (a file-size limit of 4,096
// bytes stops every full chunk) fails the run, the first chunk rebuilt as
// every other, with the system's reason, never the chunk's failed line;
// nothing is renamed into place and no passing file is left.
struct NotWrittenRow {
    const char* name;
    int files;
    std::vector<int> lost;
    int refused;  // the chunk whose write is said to fail
};

class RebuiltNotWritten : public ::testing::TestWithParam<NotWrittenRow> {};

TEST_P(RebuiltNotWritten, FailsTheRunAndPlacesNothing) {
    ZEP_POSIX_BUILD_ONLY();
    const NotWrittenRow& row = GetParam();
    TempDir dir;
    cut_six(dir, kF, row.files);
    remove_all(dir, kF, row.lost);
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"r", "F.BIN"}, {.file_size_limit = 4096});
    EXPECT_EQ(r.status, 255);
    std::map<int, std::string> words;
    for (const int k : row.lost) {
        words[k] = "MISSING";
    }
    EXPECT_EQ(r.out, kF.lines(words, row.files));
    EXPECT_EQ(r.err, "\nCHUNK NOT REBUILT:\t" + kF.chunk(row.refused) + "\nZEP: " +
                         kF.chunk(row.refused) + ".TMP: File too large" + kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(Table, RebuiltNotWritten,
                         ::testing::Values(NotWrittenRow{"OneFile", 1, {2}, 2},
                                           // The short last chunk would fit: it stays out too.
                                           NotWrittenRow{"TwoFilesAndTheLastChunk", 2, {2, 5}, 2},
                                           NotWrittenRow{"TwoFilesTwoFullChunks", 2, {1, 2}, 1}),
                         RowName());

// A damaged first recovery file is no source: the two good ones rebuild
// two lost chunks, and the damaged file is written anew.
TEST(RepairMany, ADamagedFirstFileLeavesTheOthersToRebuildWith) {
    TempDir dir;
    cut_six(dir, kData, 3);
    const auto whole = snapshot(dir.path());
    flip_byte(dir, kData.rec(0), 300);
    remove_all(dir, kData, {1, 3});
    const Result r = run_zep(dir.path(), {"r", "DATA.BIN"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kData.lines({{1, "MISSING"}, {3, "MISSING"}}, 3, {{0, "CHECKSUM MISMATCH"}}) +
                         "\nCHUNK REBUILT:\tDATA0001.ZEP\nCHUNK REBUILT:\tDATA0003.ZEP"
                         "\nRECOVERY WRITTEN:\tDATA00.REC" +
                         success());
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

// Both recovery files damaged and one chunk damaged: none of them is a
// source, the test says one more file is needed and the repair refuses,
// with nothing changed.
TEST(RepairMany, TwoDamagedFilesRebuildNothing) {
    TempDir dir;
    cut_six(dir, kF, 2);
    flip_byte(dir, kF.rec(0), 300);
    flip_byte(dir, kF.rec(1), 300);
    flip_byte(dir, kF.chunk(2), 300);
    const auto before = snapshot(dir.path());
    const Result test = run_zep(dir.path(), {"t", "F.BIN"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out, kF.lines({{2, "CHECKSUM MISMATCH"}}, 0) + summary("FAILED") +
                            "\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED"
                            "\nRECOVERY DAMAGED:\tF00000.REC\nRECOVERY DAMAGED:\tF0000001.REC");
    EXPECT_EQ(test.err, "\nCHECKSUM MISMATCH:\tF0000002.ZEP" + kTestFailed);
    const Result r = run_zep(dir.path(), {"r", "F.BIN"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kF.lines({}, 0) + checked(kF.chunk(2), 5000, "CHECKSUM MISMATCH") +
                         checked(kF.rec(0), -1, "CHECKSUM MISMATCH") +
                         checked(kF.rec(1), -1, "CHECKSUM MISMATCH"));
    EXPECT_EQ(r.err, "\nMORE CHUNKS LOST OR DAMAGED THAN RECOVERY FILES:\t1 of 6\tF0000002.ZEP" +
                         kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

// Without the companion, a recovery file with one byte of its data
// damaged vouches for nothing: the test cannot verify the set, and the
// repair writes no companion from it.
TEST(RepairMany, ADamagedFileNeverStandsInForALostCompanion) {
    for (const int files : {1, 2}) {
        TempDir dir;
        cut_six(dir, kF, files);
        ASSERT_EQ(::unlink((dir / kF.sums()).c_str()), 0);
        for (int k = 0; k < files; ++k) {
            flip_byte(dir, kF.rec(k), 300);
        }
        const auto before = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "F.BIN"});
        EXPECT_EQ(test.status, 0) << files << test.err;
        EXPECT_EQ(test.out, kF.lines({}, 0) + summary("NOT VERIFIED") + success()) << files;
        const Result r = run_zep(dir.path(), {"r", "F.BIN"});
        EXPECT_EQ(r.status, 255) << files;
        EXPECT_EQ(r.out, "") << files;
        EXPECT_EQ(r.err,
                  "\nNO CHECKSUMS TO REPAIR BY:\tF00000.SUM\nZEP: F.BIN: paste it (ZEP p), cut it "
                  "again (ZEP c), then ZEP r F.BIN" +
                      kRepairFailed)
            << files;
        EXPECT_TRUE(snapshot(dir.path()) == before) << files;
    }
}

// A recovery file whose record of the original is not the companion's
// vouches for no chunk: with chunk 01's line damaged too, the chunk fails
// and the repair, rebuilding it, finds the line still wrong.
TEST(RepairMany, AFileThatDisagreesOnTheOriginalVouchesForNothing) {
    for (const int files : {1, 2}) {
        TempDir dir;
        cut_six(dir, kF, files);
        damage_line(dir, kF.sums(), 1);
        damage_line(dir, kF.sums(), 6 + files);
        const auto before = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "F.BIN"});
        EXPECT_EQ(test.status, 255) << files;
        EXPECT_EQ(test.out, kF.lines({{1, "CHECKSUM MISMATCH"}}, 0) + summary("FAILED") +
                                stale_lines(kF, files))
            << files;
        EXPECT_EQ(test.err, "\nCHECKSUM MISMATCH:\tF0000001.ZEP" + kTestFailed) << files;
        const Result r = run_zep(dir.path(), {"r", "F.BIN"});
        EXPECT_EQ(r.status, 255) << files;
        EXPECT_EQ(r.out, kF.lines({}, 0) + checked(kF.chunk(1), 5000, "CHECKSUM MISMATCH") +
                             kF.lines({}, files).substr(kF.lines({}, 0).size()))
            << files;
        EXPECT_EQ(r.err,
                  "\nREBUILT CHUNK FAILS ITS CHECKSUM:\tF0000001.ZEP\nZEP: F0000001.ZEP: "
                  "the companion or " +
                      std::string(files == 1 ? "a second" : "another") + " chunk is damaged" +
                      kRepairFailed)
            << files;
        EXPECT_TRUE(snapshot(dir.path()) == before) << files;
    }
}

// A recovery file longer than 256 KiB is read to its end: it is judged
// good, and rebuilds.
TEST(RepairMany, ALargeRecoveryFileIsGood) {
    for (const int files : {1, 2}) {
        TempDir dir;
        cut_set(dir.path(), "BIG.BIN", pattern(700000, 4), "300000", Original::removed);
        ASSERT_EQ(run_zep(dir.path(), {"r", "BIG.BIN", std::to_string(files)}).status, 0);
        ASSERT_GT(read_file(dir / "BIG000.REC").size(), 256u * 1024);
        const auto whole = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "BIG.BIN"});
        EXPECT_EQ(test.status, 0) << files << test.err;
        EXPECT_TRUE(test.out.ends_with(
            "\nCHUNKS:\t3\tORIGINAL SIZE:\t700000\tCHECKSUMS:\tVERIFIED" + success()))
            << files << test.out;
        for (int k = 0; k < files; ++k) {
            ASSERT_EQ(::unlink((dir / ("BIG000" + two(k) + ".ZEP")).c_str()), 0);
        }
        const Result r = run_zep(dir.path(), {"r", "BIG.BIN"});
        EXPECT_EQ(r.status, 0) << files << r.err;
        EXPECT_TRUE(snapshot(dir.path()) == whole) << files;
    }
}

// The recovery file's data made longer or shorter, its trailer and its
// line made to match: a file of a length that does not fit the set is
// stale, never OK, and the test counts it as no file.
void resize_data(const TempDir& dir, const Six& six, int k, long by) {
    const std::string file = read_file(dir / six.rec(k));
    const std::size_t trailer = 76 + 32 * 6;
    std::string data = file.substr(0, file.size() - trailer);
    data = by > 0 ? data + std::string(static_cast<std::size_t>(by), '\0')
                  : data.substr(0, data.size() - static_cast<std::size_t>(-by));
    const std::string body = data + file.substr(file.size() - trailer, trailer - 32);
    const std::string resized = body + sha256_bytes(body);
    write_file(dir / six.rec(k), resized);
    std::string sums = read_file(dir / six.sums());
    const std::size_t line = sums.find(sha256_hex(file));
    ASSERT_NE(line, std::string::npos);
    sums.replace(line, 64, sha256_hex(resized));
    write_file(dir / six.sums(), sums);
}

TEST(RepairMany, ARecoveryFileOfAnotherLengthIsNoFile) {
    for (const int files : {1, 2}) {
        for (const long by : {100L, -100L}) {
            TempDir dir;
            cut_six(dir, kF, files);
            const int which = files - 1;
            resize_data(dir, kF, which, by);
            const Result whole = run_zep(dir.path(), {"t", "F.BIN"});
            EXPECT_EQ(whole.status, 0) << files << by << whole.err;
            EXPECT_EQ(whole.out, kF.lines({}, 0) + summary("VERIFIED") + "\nRECOVERY STALE:\t" +
                                     kF.rec(which) + "\tZEP r F.BIN writes it anew" + success())
                << files << by;
            remove_all(dir, kF, {1, 2, 3});
            const Result lost = run_zep(dir.path(), {"t", "F.BIN"});
            EXPECT_EQ(lost.status, 255);
            EXPECT_EQ(lost.out,
                      kF.lines({{1, "MISSING"}, {2, "MISSING"}, {3, "MISSING"}}, 0) +
                          summary("NOT VERIFIED") + "\nNOT REPAIRABLE:\t" +
                          (files == 1 ? "3 MORE RECOVERY FILES" : "2 MORE RECOVERY FILES") +
                          " NEEDED\nRECOVERY STALE:\t" + kF.rec(which))
                << files << by;
            const auto before = snapshot(dir.path());
            const Result r = run_zep(dir.path(), {"r", "F.BIN"});
            EXPECT_EQ(r.status, 255) << files << by;
            EXPECT_EQ(r.out.find(checked(kF.rec(which), -1, "OK")), std::string::npos)
                << files << by << r.out;
            EXPECT_TRUE(snapshot(dir.path()) == before) << files << by;
        }
    }
}

// Chunk 00 lost and chunk 01 cut to 3,000 bytes: the set's sizes are the
// other chunks' and the companion's, with recovery files as without.
TEST(RepairMany, TheSizesAreTheSetsWithAndWithoutFiles) {
    for (const int files : {0, 2}) {
        TempDir dir;
        cut_six(dir, kF, files);
        remove_all(dir, kF, {0});
        write_file(dir / kF.chunk(1), read_file(dir / kF.chunk(1)).substr(0, 3000));
        const auto before = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "F.BIN"});
        EXPECT_EQ(test.status, 255);
        EXPECT_EQ(test.out, kF.lines({{0, "MISSING"}, {1, "TRUNCATED"}}, 0) + summary("FAILED") +
                                (files == 0 ? "" : "\nREPAIRABLE:\tZEP r F.BIN"))
            << files;
        EXPECT_EQ(test.err, "\nCHUNK MISSING:\tF0000000.ZEP" + kTestFailed) << files;
        EXPECT_TRUE(snapshot(dir.path()) == before) << files;
    }
}

// The typed name is recovery file 1's, not the original's: it is refused,
// as recovery file 0's name is on a set without recovery files.
TEST(RepairMany, ARecoveryFilesNameIsNeverTheOriginal) {
    struct Typed {
        int files;
        const char* typed;
        const char* count;
    };
    for (const Typed& t : {Typed{3, "DATA0001.REC", "2"}, Typed{0, "DATA00.REC", nullptr}}) {
        TempDir dir;
        cut_six(dir, kData, t.files);
        const auto before = snapshot(dir.path());
        std::vector<std::string> args = {"r", t.typed};
        if (t.count != nullptr) {
            args.emplace_back(t.count);
        }
        const Result r = run_zep(dir.path(), args);
        EXPECT_EQ(r.status, 255) << t.typed;
        EXPECT_EQ(r.out, t.files == 0 ? main_lines("DATA.BIN") : kData.lines({}, t.files))
            << t.typed;
        EXPECT_EQ(r.err, "\nRECOVERY NOT WRITTEN:\t" + std::string(t.typed) + "\nZEP: " + t.typed +
                             ": the original has this name" + kRepairFailed)
            << t.typed;
        EXPECT_TRUE(snapshot(dir.path()) == before) << t.typed;
    }
    // Nor does the test say that the repair writes it anew, typed so.
    TempDir dir;
    cut_six(dir, kData, 3);
    flip_byte(dir, kData.rec(1), 300);
    const Result typed = run_zep(dir.path(), {"t", "DATA0001.REC"});
    EXPECT_TRUE(typed.out.ends_with("\nRECOVERY DAMAGED:\tDATA0001.REC" + success())) << typed.out;
    const Result named = run_zep(dir.path(), {"t", "DATA.BIN"});
    EXPECT_TRUE(named.out.ends_with(
        "\nRECOVERY DAMAGED:\tDATA0001.REC\tZEP r DATA.BIN writes it anew" + success()))
        << named.out;
}

// A damaged recovery file with a second link is refused, not rewritten,
// whether the run keeps the count or names it; the test does not say that
// the repair writes it anew.
TEST(RepairMany, ADamagedFileWithASecondLinkIsNotReplaced) {
    for (const char* count : {"", "3"}) {
        TempDir dir;
        cut_six(dir, kData, 3);
        flip_byte(dir, kData.rec(1), 300);
        ASSERT_EQ(::link((dir / kData.rec(1)).c_str(), (dir / "other").c_str()), 0);
        const auto before = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "DATA.BIN"});
        EXPECT_EQ(test.status, 0) << test.err;
        EXPECT_EQ(test.out, kData.lines({}, 0) + summary("VERIFIED") +
                                "\nRECOVERY DAMAGED:\tDATA0001.REC" + success());
        std::vector<std::string> args = {"r", "DATA.BIN"};
        if (*count != '\0') {
            args.emplace_back(count);
        }
        const Result r = run_zep(dir.path(), args);
        EXPECT_EQ(r.status, 255) << count;
        EXPECT_EQ(r.out, kData.lines({}, 3, {{1, "CHECKSUM MISMATCH"}})) << count;
        EXPECT_EQ(r.err,
                  "\nRECOVERY NOT WRITTEN:\tDATA0001.REC\nZEP: DATA0001.REC: has a second link" +
                      kRepairFailed)
            << count;
        EXPECT_TRUE(snapshot(dir.path()) == before) << count;
    }
}

// Three up-to-date files brought down to two: the two kept keep their
// header and data byte for byte, with their trailers' count rewritten, and
// the third goes with its line.
TEST(RepairMany, FewerFilesRewriteTheCountAndRemoveTheRest) {
    TempDir dir;
    cut_six(dir, kData, 3);
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"r", "DATA.BIN", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kData.lines({}, 3) +
                         "\nRECOVERY WRITTEN:\tDATA00.REC\nRECOVERY WRITTEN:\tDATA0001.REC"
                         "\nRECOVERY REMOVED:\tDATA0002.REC" +
                         success());
    std::vector<std::string> chunks;
    for (int k = 0; k < 6; ++k) {
        chunks.push_back(kData.chunk(k));
    }
    std::string lines;
    for (int k = 0; k < 2; ++k) {
        // The count is the trailer's eleventh byte; the last 32 are the
        // digest of all before them.
        std::string body = before.at(kData.rec(k));
        body.resize(body.size() - 32);
        body[5000 + 10] = 2;
        const std::string expected = body + sha256_bytes(body);
        EXPECT_TRUE(read_file(dir / kData.rec(k)) == expected) << kData.rec(k);
        lines += sha256_hex(expected) + "  " + kData.rec(k) + "\n";
    }
    EXPECT_FALSE(exists(dir / kData.rec(2)));
    const std::string sums = sum_lines(
        [&](const std::string& name) { return read_file(dir / name); }, chunks, "DATA.BIN");
    const std::string original = last_line(sums);
    EXPECT_EQ(read_file(dir / kData.sums()),
              sums.substr(0, sums.size() - original.size()) + lines + original);
    EXPECT_EQ(list_dir(dir.path()),
              "DATA00.REC DATA00.SUM DATA0000.ZEP DATA0001.REC DATA0001.ZEP DATA0002.ZEP "
              "DATA0003.ZEP DATA0004.ZEP DATA0005.ZEP");
}

// The recovery lines out of order: the companion is not the set's, and the
// test and the paste go by the recovery file's trailer, which still finds
// a damaged chunk.
TEST(RepairMany, RecoveryLinesOutOfOrderAreNotTheSets) {
    TempDir dir;
    cut_six(dir, kData, 2);
    std::string sums = read_file(dir / kData.sums());
    const std::size_t first = sums.find(sha256_hex(read_file(dir / kData.rec(0))));
    const std::size_t second = sums.find('\n', first) + 1;
    const std::size_t end = sums.find('\n', second) + 1;
    sums = sums.substr(0, first) + sums.substr(second, end - second) +
           sums.substr(first, second - first) + sums.substr(end);
    write_file(dir / kData.sums(), sums);
    flip_byte(dir, kData.chunk(2), 300);
    const std::string not_checked = "\nCHECKSUMS NOT CHECKED:\tDATA00.SUM";
    const Result test = run_zep(dir.path(), {"t", "DATA.BIN"});
    EXPECT_EQ(test.status, 255);
    const std::string opening = main_lines("DATA.BIN");
    EXPECT_EQ(test.out, opening + not_checked +
                            kData.lines({{2, "CHECKSUM MISMATCH"}}, 0).substr(opening.size()) +
                            summary("FAILED") + "\nREPAIRABLE:\tZEP r DATA.BIN");
    EXPECT_EQ(test.err, "\nCHECKSUM MISMATCH:\tDATA0002.ZEP" + kTestFailed);
    const Result paste = run_zep(dir.path(), {"p", "DATA.BIN"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.out, opening + not_checked + paste_line("DATA0000.ZEP", 5000) +
                             paste_line("DATA0001.ZEP", 5000) + paste_line("DATA0002.ZEP", 5000));
    EXPECT_EQ(paste.err,
              "\nCHECKSUM MISMATCH:\tDATA0002.ZEP\nZEP: DATA0002.ZEP: can be rebuilt: ZEP r "
              "DATA.BIN" +
                  kPasteFailed);
}

// A damaged chunk line fails the set, though the chunk is whole: the
// trailers hold against the line, and the recovery files they are in are
// up to date (the repair mends the line by them), so the test names none.
TEST(RepairMany, ADamagedChunkLineFailsTheTest) {
    for (const int files : {1, 2}) {
        TempDir dir;
        cut_six(dir, kF, files);
        const auto whole = snapshot(dir.path());
        damage_line(dir, kF.sums(), 1);
        const Result test = run_zep(dir.path(), {"t", "F.BIN"});
        EXPECT_EQ(test.status, 255) << files;
        EXPECT_EQ(test.out, kF.lines({}, 0) + summary("FAILED") + "\nREPAIRABLE:\tZEP r F.BIN")
            << files;
        EXPECT_EQ(test.err, "\nCHECKSUM LINE DAMAGED:\tF0000001.ZEP" + kTestFailed) << files;
        const Result r = run_zep(dir.path(), {"r", "F.BIN"});
        EXPECT_EQ(r.status, 0) << files << r.err;
        EXPECT_TRUE(r.out.ends_with("\nCHECKSUMS MENDED:\tF00000.SUM" + success()))
            << files << r.out;
        EXPECT_TRUE(snapshot(dir.path()) == whole) << files;
    }
}

// Chunk 00's stored name with one letter in another case, the companion
// beside it: chunk 00 is the chunk of another set, the set keeps its own
// name, and one recovery file of three rebuilds chunk 00. The paste stops
// before it writes anything, with the pointer.
TEST(RepairMany, ChunkZerosNameInAnotherCaseIsItsOwnDamage) {
    const Six r{"R.TXT", "R00000"};
    TempDir dir;
    cut_six(dir, r, 3);
    const auto whole = snapshot(dir.path());
    std::string zero = read_file(dir / r.chunk(0));
    zero[0] = 'r';
    write_file(dir / r.chunk(0), zero);
    const Result test = run_zep(dir.path(), {"t", "R.TXT"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out,
              r.lines({{0, "ANOTHER SET"}}, 0) + summary("FAILED") + "\nREPAIRABLE:\tZEP r R.TXT");
    EXPECT_EQ(test.err, "\nCHUNK OF ANOTHER SET:\tR0000000.ZEP" + kTestFailed);
    const Result paste = run_zep(dir.path(), {"p", "R.TXT"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.out, main_lines("R.TXT"));
    EXPECT_EQ(paste.err,
              "\nCHUNK OF ANOTHER SET:\tR0000000.ZEP\nZEP: R0000000.ZEP: can be rebuilt: ZEP r "
              "R.TXT" +
                  kPasteFailed);
    EXPECT_FALSE(exists(dir / "R.TXT"));
    EXPECT_FALSE(exists(dir / "r.TXT"));
    const Result repaired = run_zep(dir.path(), {"r", "R.TXT"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(repaired.out, r.lines({{0, "ANOTHER SET"}}, 3) +
                                "\nCHUNK REBUILT:\tR0000000.ZEP\nRECOVERY UP TO DATE:\tR00000.REC"
                                "\nRECOVERY UP TO DATE:\tR0000001.REC"
                                "\nRECOVERY UP TO DATE:\tR0000002.REC" +
                                success());
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

// A recovery file the companion names, damaged: the test says that the
// repair writes it anew exactly where the repair then does. A damaged
// number in its header is mended like any byte; notes put in its place,
// with no header of a recovery file, stay, and the repair says why.
TEST(RepairMany, TheTestSaysAnewExactlyWhereTheRepairWrites) {
    struct Row {
        const char* name;
        void (*damage)(const TempDir& dir);
        bool written;
    };
    const Row rows[] = {
        {"ADamagedNumber",
         [](const TempDir& dir) {
             std::string file = read_file(dir / kF.rec(1));
             file[14] = 0x64;
             write_file(dir / kF.rec(1), file);
         },
         true},
        {"NotesInItsPlace", [](const TempDir& dir) { write_file(dir / kF.rec(1), "my notes\n"); },
         false},
    };
    for (const Row& row : rows) {
        TempDir dir;
        cut_six(dir, kF, 3);
        const auto whole = snapshot(dir.path());
        row.damage(dir);
        const auto before = snapshot(dir.path());
        const Result test = run_zep(dir.path(), {"t", "F.BIN"});
        EXPECT_EQ(test.status, 0) << row.name << test.err;
        EXPECT_EQ(test.out, kF.lines({}, 0) + summary("VERIFIED") +
                                "\nRECOVERY DAMAGED:\tF0000001.REC" +
                                (row.written ? "\tZEP r F.BIN writes it anew" : "") + success())
            << row.name;
        const Result r = run_zep(dir.path(), {"r", "F.BIN"});
        EXPECT_EQ(r.status, row.written ? 0 : 255) << row.name << r.err;
        EXPECT_EQ(r.out, kF.lines({}, 3, {{1, "CHECKSUM MISMATCH"}}) +
                             (row.written ? "\nRECOVERY WRITTEN:\tF0000001.REC" + success() : ""))
            << row.name;
        EXPECT_EQ(r.err, row.written ? ""
                                     : "\nRECOVERY NOT WRITTEN:\tF0000001.REC\nZEP: F0000001.REC: "
                                       "not a recovery file of this set" +
                                           kRepairFailed)
            << row.name;
        EXPECT_TRUE(snapshot(dir.path()) == (row.written ? whole : before)) << row.name;
    }
}

// The companion lost on the way with chunks, three recovery files beside
// them: each that verifies itself stands in for its line, so any three
// losses in any mix come back, the test and the paste point to the repair,
// and the companion written back names every recovery file: the set ends
// byte for byte as the sender's.
struct NoCompanionRow {
    const char* name;
    std::vector<int> lost;      // chunks
    std::vector<int> lost_rec;  // recovery files
    int damaged_rec;            // a recovery file damaged, or -1
    std::string told;           // what r says after its CHECKED lines
};

class WithoutTheCompanion : public ::testing::TestWithParam<NoCompanionRow> {};

TEST_P(WithoutTheCompanion, EveryRecoveryFileStandsInForItsLine) {
    const NoCompanionRow& row = GetParam();
    TempDir dir;
    cut_six(dir, kF, 3);
    const auto whole = snapshot(dir.path());
    ASSERT_EQ(::unlink((dir / kF.sums()).c_str()), 0);
    remove_all(dir, kF, row.lost);
    std::map<int, std::string> words;
    for (const int k : row.lost) {
        words[k] = "MISSING";
    }
    std::map<int, std::string> rec_words;
    for (const int k : row.lost_rec) {
        ASSERT_EQ(::unlink((dir / kF.rec(k)).c_str()), 0);
        rec_words[k] = "MISSING";
    }
    if (row.damaged_rec >= 0) {
        flip_byte(dir, kF.rec(row.damaged_rec), 300);
        rec_words[row.damaged_rec] = "CHECKSUM MISMATCH";
    }
    const Result test = run_zep(dir.path(), {"t", "F.BIN"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out, kF.lines(words, 0) + summary("NOT VERIFIED") +
                            "\nCHECKSUMS MISSING:\tF00000.SUM\tZEP r F.BIN writes it anew"
                            "\nREPAIRABLE:\tZEP r F.BIN");
    const Result paste = run_zep(dir.path(), {"p", "F.BIN"}, with_input("a\n"));
    EXPECT_EQ(paste.status, 255);
    EXPECT_NE(
        paste.err.find("\nZEP: " + kF.chunk(row.lost.front()) + ": can be rebuilt: ZEP r F.BIN"),
        std::string::npos)
        << paste.err;
    ::unlink((dir / "F.BIN").c_str());
    const Result r = run_zep(dir.path(), {"r", "F.BIN"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kF.lines(words, 3, rec_words) + row.told + "\nCHECKSUMS WRITTEN:\tF00000.SUM" +
                         success());
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

const std::string kAllUpToDate =
    "\nRECOVERY UP TO DATE:\tF00000.REC"
    "\nRECOVERY UP TO DATE:\tF0000001.REC"
    "\nRECOVERY UP TO DATE:\tF0000002.REC";

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutTheCompanion,
    ::testing::Values(
        NoCompanionRow{
            "TwoChunks",
            {1, 3},
            {},
            -1,
            "\nCHUNK REBUILT:\tF0000001.ZEP\nCHUNK REBUILT:\tF0000003.ZEP" + kAllUpToDate},
        NoCompanionRow{"ThreeChunksTheFirstAndTheLastAmongThem",
                       {0, 2, 5},
                       {},
                       -1,
                       "\nCHUNK REBUILT:\tF0000000.ZEP\nCHUNK REBUILT:\tF0000002.ZEP"
                       "\nCHUNK REBUILT:\tF0000005.ZEP" +
                           kAllUpToDate},
        NoCompanionRow{"TwoChunksAndARecoveryFile",
                       {1, 4},
                       {1},
                       -1,
                       "\nCHUNK REBUILT:\tF0000001.ZEP\nCHUNK REBUILT:\tF0000004.ZEP"
                       "\nRECOVERY WRITTEN:\tF0000001.REC"},
        NoCompanionRow{"AChunkAndADamagedRecoveryFile",
                       {2},
                       {},
                       2,
                       "\nCHUNK REBUILT:\tF0000002.ZEP\nRECOVERY WRITTEN:\tF0000002.REC"},
        // PREFIX.REC lost with the companion: the others define the set.
        NoCompanionRow{"TwoChunksAndTheFirstRecoveryFile",
                       {1, 3},
                       {0},
                       -1,
                       "\nCHUNK REBUILT:\tF0000001.ZEP\nCHUNK REBUILT:\tF0000003.ZEP"
                       "\nRECOVERY WRITTEN:\tF00000.REC"},
        // ... and the next one damaged: the last one alone rebuilds.
        NoCompanionRow{"AChunkWithTheLastRecoveryFileAlone",
                       {2},
                       {0},
                       1,
                       "\nCHUNK REBUILT:\tF0000002.ZEP\nRECOVERY WRITTEN:\tF00000.REC"
                       "\nRECOVERY WRITTEN:\tF0000001.REC"}),
    RowName());

// More losses than the recovery files that verify: nothing changes, and
// the test says how many more files it would have taken.
TEST(RepairMany, WithoutTheCompanionMoreLossesThanFilesChangeNothing) {
    TempDir dir;
    cut_six(dir, kF, 3);
    ASSERT_EQ(::unlink((dir / kF.sums()).c_str()), 0);
    remove_all(dir, kF, {1, 2, 3});
    flip_byte(dir, kF.rec(1), 300);
    const auto before = snapshot(dir.path());
    const Result test = run_zep(dir.path(), {"t", "F.BIN"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out, kF.lines({{1, "MISSING"}, {2, "MISSING"}, {3, "MISSING"}}, 0) +
                            summary("NOT VERIFIED") +
                            "\nCHECKSUMS MISSING:\tF00000.SUM\tZEP r F.BIN writes it anew"
                            "\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED");
    const Result r = run_zep(dir.path(), {"r", "F.BIN"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kF.lines({{1, "MISSING"}, {2, "MISSING"}, {3, "MISSING"}}, 3,
                              {{1, "CHECKSUM MISMATCH"}}));
    EXPECT_EQ(r.err,
              "\nMORE CHUNKS LOST OR DAMAGED THAN RECOVERY FILES:\t3 of 6\tF0000001.ZEP"
              "\tF0000002.ZEP\tF0000003.ZEP" +
                  kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

// Recovery files an earlier cut of the same original left, which the new
// companion does not name: STALE in the repair's lines as in the test's,
// and written anew with the count the repair is given.
TEST(RepairMany, FilesOfAnEarlierCutAreStale) {
    TempDir dir;
    const Set old = cut_readme(dir, 4500);
    ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", "2"}).status, 0);
    for (const std::string& chunk : old.chunks) {
        ASSERT_EQ(::unlink((dir / chunk).c_str()), 0);
    }
    ASSERT_EQ(::unlink((dir / "README.SUM").c_str()), 0);
    const Set set = cut_readme(dir, 4500, 8);
    const Result r = run_zep(dir.path(), {"r", "README.TXT", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = main_lines("README.TXT");
    for (std::size_t k = 0; k < set.chunks.size(); ++k) {
        out += checked(set.chunks[k], static_cast<long>(set.bytes[k].size()));
    }
    EXPECT_EQ(r.out, out + checked(rec(0), -1, "STALE") + checked(rec(1), -1, "STALE") +
                         "\nRECOVERY WRITTEN:\tREADME.REC\nRECOVERY WRITTEN:\tREADME01.REC" +
                         success());
}

// The last chunk lost, and the first recovery file's header damaged in the
// last chunk's size: the size comes from a file that matches its line.
TEST(RepairMany, TheLastSizeComesFromAGoodFile) {
    TempDir dir;
    cut_six(dir, kF, 2);
    const auto whole = snapshot(dir.path());
    remove_all(dir, kF, {5});
    flip_byte(dir, kF.rec(0), 15);
    const Result r = run_zep(dir.path(), {"r", "F.BIN"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kF.lines({{5, "MISSING"}}, 2, {{0, "CHECKSUM MISMATCH"}}) +
                         "\nCHUNK REBUILT:\tF0000005.ZEP\nRECOVERY WRITTEN:\tF00000.REC" +
                         success());
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

}  // namespace
}  // namespace zep::test
