// ZEP r FILE: the recovery file made beside a whole set, and any one lost
// or damaged chunk rebuilt from it, byte for byte; everything else refused
// with nothing in the directory changed. Runs against ZEP.EXE under wine
// too.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/checksums.h"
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

std::string recovery_line(const std::string& word = "OK", const std::string& name = "README.REC") {
    return checked(name, -1, word);
}

// A set cut by the program from `source`, as README.TXT at `size`, and
// what its recovery file must hold: the header, then the XOR of every
// chunk's data, each padded to chunk 00's.
struct Set {
    std::string source;
    long size;
    std::vector<std::string> chunks;  // the chunk files' names
    std::vector<long> sizes;          // and their sizes
};

Set cut_readme(const TempDir& dir, const std::string& source, long size) {
    cut_set(dir.path(), "README.TXT", source, std::to_string(size), Original::removed);
    Set set{source, size, {}, {}};
    const long data = size - 19;
    for (long at = 0, k = 0; at < static_cast<long>(source.size()); at += data, ++k) {
        set.chunks.push_back("README" + two(static_cast<int>(k)) + ".ZEP");
        set.sizes.push_back(19 + std::min<long>(data, static_cast<long>(source.size()) - at));
    }
    return set;
}

// `before` (the header and the parity) and the trailer after it, which
// the set's chunks in `dir` and its original give.
std::string with_trailer(const TempDir& dir, const Set& set, const std::string& before) {
    std::string file =
        before + "ZEP-REC1" + static_cast<char>(set.chunks.size()) + std::string("\0\1\0", 3);
    for (const std::string& chunk : set.chunks) {
        file += sha256_bytes(read_file(dir / chunk));
    }
    file += sha256_bytes(set.source);
    return file + sha256_bytes(file);
}

std::string expected_recovery(const TempDir& dir, const Set& set) {
    const auto data = static_cast<std::size_t>(set.size - 19);
    std::string parity(data, '\0');
    for (std::size_t at = 0; at < set.source.size(); ++at) {
        parity[at % data] = static_cast<char>(parity[at % data] ^ set.source[at]);
    }
    return with_trailer(
        dir, set,
        header("README.TXT", static_cast<int>(set.chunks.size()), 100, set.sizes.back()) + parity);
}

// The companion with the recovery file's line before the original's.
std::string expected_companion(const TempDir& dir, const Set& set) {
    std::string lines = sum_lines([&](const std::string& name) { return read_file(dir / name); },
                                  set.chunks, "README.TXT");
    const std::size_t last = lines.rfind('\n', lines.size() - 2) + 1;
    lines.insert(last, sha256_hex(read_file(dir / "README.REC")) + "  README.REC\n");
    return lines;
}

std::string lines_for(const Set& set, const std::map<int, std::string>& words = {},
                      const std::map<int, long>& sizes = {}) {
    std::string out;
    for (std::size_t k = 0; k < set.chunks.size(); ++k) {
        const auto word = words.find(static_cast<int>(k));
        const auto size = sizes.find(static_cast<int>(k));
        out += checked(set.chunks[k], size != sizes.end() ? size->second : set.sizes[k],
                       word != words.end() ? word->second : "OK");
    }
    return out;
}

Result repair(const TempDir& dir, const std::string& typed = "README.TXT") {
    // Nothing is asked: a question would read this and stop the run.
    return run_zep(dir.path(), {"r", typed}, with_input("a\nr\ny\n"));
}

// README.TXT, 2,000 bytes, cut at 1,000 (chunks of 1,000, 1,000 and 57
// bytes) and its recovery file made.
Set made_set(const TempDir& dir) {
    Set set = cut_readme(dir, pattern(2000, 3), 1000);
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return set;
}

TEST(Repair, MakesTheRecoveryFileAndItsLineThenHasNothingToDo) {
    TempDir dir;
    const Set set = cut_readme(dir, pattern(2000, 3), 1000);
    const Result made = repair(dir);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, main_lines("README.TXT") + lines_for(set) + recovery_line("NOT MADE YET") +
                            "\nRECOVERY WRITTEN:\tREADME.REC" + success());
    EXPECT_EQ(made.err, "");
    EXPECT_TRUE(read_file(dir / "README.REC") == expected_recovery(dir, set));
    EXPECT_EQ(read_file(dir / "README.SUM"), expected_companion(dir, set));
    EXPECT_EQ(list_dir(dir.path()), "README.REC README.SUM README00.ZEP README01.ZEP README02.ZEP");
    // The chunks and the recovery file check as they stand: the original's
    // line needs the pasted file.
    const Result paste = run_zep(dir.path(), {"p", "README.TXT"});
    ASSERT_EQ(paste.status, 0) << paste.err;
    EXPECT_EQ(paste.out.find("CHECKSUMS NOT CHECKED"), std::string::npos) << paste.out;
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_NE(test.out.find("\tCHECKSUMS:\tVERIFIED"), std::string::npos) << test.out;
    EXPECT_EQ(sha256sum_check(dir.path(), "README.SUM"),
              "README00.ZEP: OK\nREADME01.ZEP: OK\nREADME02.ZEP: OK\nREADME.REC: OK\n"
              "README.TXT: OK\n");
    ASSERT_EQ(::unlink((dir / "README.TXT").c_str()), 0);

    const auto before = snapshot(dir.path());
    const Result again = repair(dir);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, main_lines("README.TXT") + lines_for(set) + recovery_line() +
                             "\nRECOVERY UP TO DATE:\tREADME.REC" + success());
    EXPECT_EQ(snapshot(dir.path()), before);
}

// One chunk lost or damaged: rebuilt as it was, and nothing else changes.
struct RebuildCase {
    const char* name;
    int chunk;
    std::function<void(const TempDir&)> damage;
    std::string word;
    long size_shown;  // the damaged chunk's TARGETSIZE field; -1 for none
    int files = 1;    // recovery files made before the damage
};

class Rebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(Rebuild, PutsBackTheChunkAsItWasAndChangesNothingElse) {
    const RebuildCase& c = GetParam();
    TempDir dir;
    const Set set = made_set(dir);
    if (c.files > 1) {
        ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", std::to_string(c.files)}).status, 0);
    }
    const auto whole = snapshot(dir.path());
    c.damage(dir);
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // What the headers say comes before the pass; a digest that contradicts
    // them, after it, as a line of its own.
    const bool by_digest = c.word == "CHECKSUM MISMATCH";
    const std::string& name = set.chunks[static_cast<std::size_t>(c.chunk)];
    const std::string lines = by_digest
                                  ? lines_for(set, {}, {{c.chunk, c.size_shown}}) +
                                        checked(name, c.size_shown, "CHECKSUM MISMATCH")
                                  : lines_for(set, {{c.chunk, c.word}}, {{c.chunk, c.size_shown}});
    std::string files;
    std::string up_to_date;
    for (int k = 0; k < c.files; ++k) {
        const std::string rec = k == 0 ? "README.REC" : "README" + two(k) + ".REC";
        files += recovery_line("OK", rec);
        // Several files are told of one by one once the chunk is back.
        up_to_date += c.files > 1 ? "\nRECOVERY UP TO DATE:\t" + rec : "";
    }
    EXPECT_EQ(r.out, main_lines("README.TXT") + lines + files + "\nCHUNK REBUILT:\t" + name +
                         up_to_date + success());
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

void remove_file(const TempDir& dir, const std::string& name) {
    ASSERT_EQ(::unlink((dir / name).c_str()), 0);
}

// Byte `at` of `name` XORed with `mask`.
void flip(const TempDir& dir, const std::string& name, std::size_t at, char mask = 0x20) {
    std::string bytes = read_file(dir / name);
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    write_file(dir / name, bytes);
}

std::vector<RebuildCase> rebuild_rows() {
    return {
        RebuildCase{"FirstLost", 0, [](const TempDir& d) { remove_file(d, "README00.ZEP"); },
                    "MISSING", -1},
        RebuildCase{"MiddleLost", 1, [](const TempDir& d) { remove_file(d, "README01.ZEP"); },
                    "MISSING", -1},
        // Its size is only in the recovery file's header.
        RebuildCase{"ShortLastLost", 2, [](const TempDir& d) { remove_file(d, "README02.ZEP"); },
                    "MISSING", -1},
        // The set's name and count come from the companion and the recovery
        // file, not from the chunk 00 that is wrong.
        RebuildCase{"FirstWithAFlippedCount", 0,
                    [](const TempDir& d) { flip(d, "README00.ZEP", 13, 0x04); }, "ANOTHER SET",
                    1000},
        // Chunk 00's size: the recovery file that matches its line says the
        // right one.
        RebuildCase{"FirstWithAFlippedSize", 0,
                    [](const TempDir& d) { flip(d, "README00.ZEP", 16, 0x01); }, "WRONG SIZE", 744},
        // A byte after the name's terminator: rebuilt as the cut writes it.
        RebuildCase{"AFlippedPaddingByteOfTheHeader", 1,
                    [](const TempDir& d) { flip(d, "README01.ZEP", 12); }, "CHECKSUM MISMATCH",
                    1000},
        RebuildCase{"AFlippedByteInTheData", 1,
                    [](const TempDir& d) { flip(d, "README01.ZEP", 500); }, "CHECKSUM MISMATCH",
                    1000},
        RebuildCase{"AFlippedByteInTheLastChunk", 2,
                    [](const TempDir& d) { flip(d, "README02.ZEP", 40); }, "CHECKSUM MISMATCH", 57},
        RebuildCase{"Truncated", 1,
                    [](const TempDir& d) {
                        write_file(d / "README01.ZEP",
                                   read_file(d / "README01.ZEP").substr(0, 600));
                    },
                    "TRUNCATED", 1000},
        RebuildCase{"TooLong", 1,
                    [](const TempDir& d) {
                        write_file(d / "README01.ZEP", read_file(d / "README01.ZEP") + "more");
                    },
                    "TOO LONG", 1000},
        // The last chunk's size is only in its own header and the first
        // recovery file's: the set's own sizes rebuild it.
        RebuildCase{"LastWithAFlippedSize", 2,
                    [](const TempDir& d) { flip(d, "README02.ZEP", 16, 0x01); }, "TRUNCATED", 313},
    };
}

// The same chunks rebuilt by the repair of several recovery files.
std::vector<RebuildCase> with_files(std::vector<RebuildCase> rows, int files) {
    for (RebuildCase& row : rows) {
        row.files = files;
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, Rebuild, ::testing::ValuesIn(rebuild_rows()), RowName());
INSTANTIATE_TEST_SUITE_P(TwoFiles, Rebuild, ::testing::ValuesIn(with_files(rebuild_rows(), 2)),
                         RowName());

// What r refuses: the run fails saying why, and the directory is as it was.
struct RefusalCase {
    const char* name;
    std::function<void(const TempDir&)> damage;
    std::string out;  // after the opening lines
    std::string err;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// The recovery file's trailer stands in for the companion: a damaged line
// is mended where the chunk and the trailer agree against it, and a lost
// companion is written back; either way the set ends as the cut and the
// first run of r left it.
struct MendCase {
    const char* name;
    void (*damage)(const TempDir& dir);
    std::string out;
};

class Mend : public ::testing::TestWithParam<MendCase> {};

TEST_P(Mend, PutsTheCompanionBackFromTheRecoveryFile) {
    const MendCase& c = GetParam();
    TempDir dir;
    made_set(dir);
    const auto whole = snapshot(dir.path());
    c.damage(dir);
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    const Result paste = run_zep(dir.path(), {"p", "README.TXT"});
    ::unlink((dir / "README.TXT").c_str());
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out + success());
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(snapshot(dir.path()) == whole);
    // Before the mend, the test and the paste agree with what r did.
    if (test.status != 0) {
        EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r README.TXT"), std::string::npos) << test.out;
        EXPECT_EQ(paste.status, 255);
        EXPECT_NE(paste.err.find("can be rebuilt: ZEP r README.TXT"), std::string::npos)
            << paste.err;
    }
}

// The companion as the cut wrote it, with no line for a recovery file.
void write_companion_without_recovery(const TempDir& d) {
    write_file(d / "README.SUM",
               sum_lines([&](const std::string& name) { return read_file(d / name); },
                         {"README00.ZEP", "README01.ZEP", "README02.ZEP"}, "README.TXT"));
}

const std::string kOpening = main_lines("README.TXT");
std::string row(int k, long size, const std::string& word = "OK") {
    return checked("README" + two(k) + ".ZEP", size, word);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mend,
    ::testing::Values(
        MendCase{"AFlippedDigitInAChunksLine",
                 [](const TempDir& d) {
                     std::string sums = read_file(d / "README.SUM");
                     const std::size_t line = sums.find('\n') + 1;
                     sums[line] = sums[line] == '0' ? '1' : '0';
                     write_file(d / "README.SUM", sums);
                 },
                 kOpening + row(0, 1000) + row(1, 1000) + row(2, 57) + recovery_line() +
                     "\nCHECKSUMS MENDED:\tREADME.SUM"},
        MendCase{"AFlippedDigitInTheLostChunksLine",
                 [](const TempDir& d) {
                     std::string sums = read_file(d / "README.SUM");
                     const std::size_t line = sums.find('\n') + 1;
                     sums[line] = sums[line] == '0' ? '1' : '0';
                     write_file(d / "README.SUM", sums);
                     remove_file(d, "README01.ZEP");
                 },
                 kOpening + row(0, 1000) + checked("README01.ZEP", -1, "MISSING") + row(2, 57) +
                     recovery_line() +
                     "\nCHUNK REBUILT:\tREADME01.ZEP\nCHECKSUMS MENDED:\tREADME.SUM"},
        MendCase{"NoCompanionAndAChunkLost",
                 [](const TempDir& d) {
                     remove_file(d, "README01.ZEP");
                     remove_file(d, "README.SUM");
                 },
                 kOpening + row(0, 1000) + checked("README01.ZEP", -1, "MISSING") + row(2, 57) +
                     recovery_line() +
                     "\nCHUNK REBUILT:\tREADME01.ZEP\nCHECKSUMS WRITTEN:\tREADME.SUM"},
        MendCase{"NoCompanion", [](const TempDir& d) { remove_file(d, "README.SUM"); },
                 kOpening + row(0, 1000) + row(1, 1000) + row(2, 57) + recovery_line() +
                     "\nCHECKSUMS WRITTEN:\tREADME.SUM"}),
    RowName());

// A file at the companion's name that no cut of the set wrote (a user's
// notes) is left alone as the cut leaves it, where the recovery files would
// write the companion back: the chunk lost is still rebuilt, the run says
// why the companion was not written, and it succeeds; with one recovery
// file as with three.
TEST(Repair, NeverWritesTheCompanionOverAnotherFile) {
    for (const int files : {1, 3}) {
        for (const bool lost : {false, true}) {
            TempDir dir;
            made_set(dir);
            if (files > 1) {
                ASSERT_EQ(run_zep(dir.path(), {"r", "README.TXT", std::to_string(files)}).status,
                          0);
            }
            auto whole = snapshot(dir.path());
            write_file(dir / "README.SUM", "my notes\n");
            if (lost) {
                remove_file(dir, "README01.ZEP");
            }
            std::string recovery;
            std::string up_to_date;
            for (int k = 0; k < files; ++k) {
                const std::string name = k == 0 ? "README.REC" : "README" + two(k) + ".REC";
                recovery += recovery_line("OK", name);
                up_to_date += files > 1 ? "\nRECOVERY UP TO DATE:\t" + name : "";
            }
            const Result r = repair(dir);
            EXPECT_EQ(r.status, 0) << files << lost << r.err;
            EXPECT_EQ(r.out, kOpening + row(0, 1000) +
                                 (lost ? checked("README01.ZEP", -1, "MISSING") : row(1, 1000)) +
                                 row(2, 57) + recovery +
                                 (lost ? "\nCHUNK REBUILT:\tREADME01.ZEP" : "") + up_to_date +
                                 "\nCHECKSUMS NOT WRITTEN:\tREADME.SUM" + success())
                << files << lost;
            EXPECT_EQ(r.err, "\nZEP: README.SUM: not a companion of this set") << files << lost;
            whole["README.SUM"] = "my notes\n";
            EXPECT_TRUE(snapshot(dir.path()) == whole) << files << lost;
        }
    }
}

TEST_P(Refusal, SaysWhyAndChangesNothing) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    made_set(dir);
    c.damage(dir);
    const auto before = snapshot(dir.path());
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err + kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{"TwoChunksLost",
                    [](const TempDir& d) {
                        remove_file(d, "README00.ZEP");
                        remove_file(d, "README02.ZEP");
                    },
                    kOpening + row(0, -1, "MISSING") + row(1, 1000) + row(2, -1, "MISSING") +
                        recovery_line(),
                    "\nMORE THAN ONE CHUNK LOST OR DAMAGED:\tREADME00.ZEP\tREADME02.ZEP"},
        RefusalCase{"OneLostOneDamaged",
                    [](const TempDir& d) {
                        remove_file(d, "README00.ZEP");
                        flip(d, "README01.ZEP", 30);
                    },
                    kOpening + row(0, -1, "MISSING") + row(1, 1000) + row(2, 57) +
                        row(1, 1000, "CHECKSUM MISMATCH") + recovery_line(),
                    "\nMORE THAN ONE CHUNK LOST OR DAMAGED:\tREADME00.ZEP\tREADME01.ZEP"},
        RefusalCase{"ADamagedRecoveryFile",
                    [](const TempDir& d) {
                        remove_file(d, "README01.ZEP");
                        flip(d, "README.REC", 100);
                    },
                    kOpening + row(0, 1000) + row(1, -1, "MISSING") + row(2, 57) +
                        recovery_line("CHECKSUM MISMATCH"),
                    "\nRECOVERY DAMAGED:\tREADME.REC"},
        RefusalCase{
            "NoRecoveryFile",
            [](const TempDir& d) {
                remove_file(d, "README01.ZEP");
                remove_file(d, "README.REC");
            },
            kOpening + row(0, 1000) + row(1, -1, "MISSING") + row(2, 57) + recovery_line("MISSING"),
            "\nRECOVERY MISSING:\tREADME.REC"},
        // Of another set of the same name and layout: only its line tells.
        RefusalCase{"ARecoveryFileOfAnotherSet",
                    [](const TempDir& d) {
                        TempDir other;
                        cut_readme(other, pattern(2000, 4), 1000);
                        ASSERT_EQ(repair(other).status, 0);
                        write_file(d / "README.REC", read_file(other / "README.REC"));
                        remove_file(d, "README02.ZEP");
                    },
                    kOpening + row(0, 1000) + row(1, 1000) + row(2, -1, "MISSING") +
                        recovery_line("CHECKSUM MISMATCH"),
                    "\nRECOVERY DAMAGED:\tREADME.REC"},
        // Without a companion, a recovery file that predates its trailer
        // cannot say what the set is.
        RefusalCase{"NoCompanionAndAnOldFormRecoveryFile",
                    [](const TempDir& d) {
                        const std::string rec = read_file(d / "README.REC");
                        write_file(d / "README.REC", rec.substr(0, 1000));
                        remove_file(d, "README01.ZEP");
                        remove_file(d, "README.SUM");
                    },
                    "",
                    "\nNO CHECKSUMS TO REPAIR BY:\tREADME.SUM\nZEP: README.TXT: paste it (ZEP p), "
                    "cut it again (ZEP c), then ZEP r README.TXT"},
        // A file of that name that no run of r wrote is never replaced.
        RefusalCase{"ARecoveryNameThatIsAnotherFile",
                    [](const TempDir& d) {
                        write_file(d / "README.REC", "my notes\n");
                        write_companion_without_recovery(d);
                    },
                    kOpening,
                    "\nRECOVERY NOT WRITTEN:\tREADME.REC\nZEP: README.REC: not a recovery file of "
                    "this set"},
        // The same with a header that is not a recovery file's.
        RefusalCase{"ARecoveryNameThatIsAChunkOfAnotherSet",
                    [](const TempDir& d) {
                        write_file(d / "README.REC",
                                   header("NOTES.TXT", 2, 0, 500) + std::string(481, 'n'));
                        write_companion_without_recovery(d);
                    },
                    kOpening,
                    "\nRECOVERY NOT WRITTEN:\tREADME.REC\nZEP: README.REC: not a recovery file of "
                    "this set"},
        // A chunk 00 too short for a header is there, and said to be.
        RefusalCase{"ChunkZeroWithoutAHeaderAndNoCompanion",
                    [](const TempDir& d) {
                        for (const char* name :
                             {"README.SUM", "README.REC", "README01.ZEP", "README02.ZEP"}) {
                            remove_file(d, name);
                        }
                        write_file(d / "README00.ZEP", "short");
                    },
                    "", "\nCHUNK WITHOUT HEADER:\tREADME00.ZEP"}),
    RowName());

// A lost chunk's name held by a link that leads nowhere: the rebuilt chunk
// is never renamed over it.
TEST(Repair, NeverRenamesOverALinkAtTheLostChunksName) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    made_set(dir);
    remove_file(dir, "README01.ZEP");
    ASSERT_EQ(::symlink("nowhere", (dir / "README01.ZEP").c_str()), 0);
    const auto before = snapshot(dir.path());
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "\nCHUNK NOT REBUILT:\tREADME01.ZEP\nZEP: README01.ZEP: File exists" + kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
    char target[16] = {};
    EXPECT_EQ(::readlink((dir / "README01.ZEP").c_str(), target, sizeof target - 1), 7);
}

// A passing file a killed run left is never replaced; the run says what to
// do about it.
TEST(Repair, APassingFileLeftByAKilledRunIsNamedWithTheWayOut) {
    TempDir dir;
    made_set(dir);
    flip(dir, "README.REC", 300);
    write_file(dir / "README.REC.TMP", "what a killed run left");
    const auto before = snapshot(dir.path());
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 255);
    // The system's words for a taken name between the two.
    EXPECT_TRUE(r.err.starts_with("\nRECOVERY NOT WRITTEN:\tREADME.REC\nZEP: README.REC.TMP: "))
        << r.err;
    EXPECT_TRUE(
        r.err.ends_with("\nZEP: README.REC.TMP: a run of ZEP r that was killed left it: "
                        "remove it and run ZEP r again" +
                        kRepairFailed))
        << r.err;
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

// A file ZEP r would replace is never one with another name: a recovery
// file or a companion with a second link stays, and an up-to-date set
// needs no write, whatever links its companion has.
TEST(Repair, FilesWithASecondLinkAreNotReplaced) {
    TempDir dir;
    made_set(dir);
    ASSERT_EQ(::link((dir / "README.SUM").c_str(), (dir / "sums-copy").c_str()), 0);
    const Result up_to_date = repair(dir);
    EXPECT_EQ(up_to_date.status, 0) << up_to_date.err;
    EXPECT_TRUE(up_to_date.out.ends_with("\nRECOVERY UP TO DATE:\tREADME.REC" + success()));
    flip(dir, "README.REC", 200);
    auto before = snapshot(dir.path());
    const Result companion = repair(dir);
    EXPECT_EQ(companion.status, 255);
    EXPECT_NE(companion.err.find("\nRECOVERY NOT WRITTEN:\tREADME.REC"), std::string::npos)
        << companion.err;
    EXPECT_TRUE(snapshot(dir.path()) == before);
    remove_file(dir, "sums-copy");
    ASSERT_EQ(::link((dir / "README.REC").c_str(), (dir / "rec-copy").c_str()), 0);
    before = snapshot(dir.path());
    const Result recovery = repair(dir);
    EXPECT_EQ(recovery.status, 255);
    EXPECT_EQ(
        recovery.err,
        "\nRECOVERY NOT WRITTEN:\tREADME.REC\nZEP: README.REC: has a second link" + kRepairFailed);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

// Chunks larger than one stripe of the pass (512 KiB), the last shorter
// than one: every stripe of every file counts, and none carries over.
TEST(Repair, ChunksOfManyStripesAreRebuiltWhole) {
    TempDir dir;
    const Set set = cut_readme(dir, pattern(1500000, 21), 600000);
    ASSERT_EQ(set.chunks.size(), 3U);
    ASSERT_EQ(repair(dir).status, 0);
    EXPECT_TRUE(read_file(dir / "README.REC") == expected_recovery(dir, set));
    const auto whole = snapshot(dir.path());
    for (const std::string& chunk : set.chunks) {
        remove_file(dir, chunk);
        const Result r = repair(dir);
        EXPECT_EQ(r.status, 0) << chunk << r.err;
        EXPECT_TRUE(snapshot(dir.path()) == whole) << chunk;
    }
}

TEST(Repair, AStaleRecoveryFileAfterANewCutIsReplacedAndThenRepairs) {
    TempDir dir;
    made_set(dir);
    // Cut again from another file of the same name, replacing every
    // chunk: the new companion has no line for the recovery file that
    // stays.
    write_file(dir / "README.TXT", pattern(2000, 9));
    ASSERT_EQ(run_zep(dir.path(), {"c", "README.TXT", "1000"}, with_input("a\n")).status, 0);
    remove_file(dir, "README.TXT");
    const Set set{
        pattern(2000, 9), 1000, {"README00.ZEP", "README01.ZEP", "README02.ZEP"}, {1000, 1000, 57}};
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("README.TXT") + lines_for(set) + recovery_line("STALE") +
                         "\nRECOVERY WRITTEN:\tREADME.REC" + success());
    EXPECT_TRUE(read_file(dir / "README.REC") == expected_recovery(dir, set));
    EXPECT_EQ(read_file(dir / "README.SUM"), expected_companion(dir, set));
    const std::string chunk = read_file(dir / "README01.ZEP");
    remove_file(dir, "README01.ZEP");
    ASSERT_EQ(repair(dir).status, 0);
    EXPECT_TRUE(read_file(dir / "README01.ZEP") == chunk);
}

// ZEP r FILE and ZEP r FILE 1 alike: one recovery file is asked for.
TEST(Repair, ASetOfOneChunkGetsASecondCopyOfItsData) {
    for (const bool count : {false, true}) {
        TempDir dir;
        const Set set = cut_readme(dir, pattern(500, 5), 1000);
        const Result r = count ? run_zep(dir.path(), {"r", "README.TXT", "1"}) : repair(dir);
        EXPECT_EQ(r.status, 0) << count << r.err;
        EXPECT_EQ(r.out, main_lines("README.TXT") + lines_for(set) + recovery_line("NOT MADE YET") +
                             "\nRECOVERY WRITTEN:\tREADME.REC\tA SECOND COPY OF THE ONE CHUNK" +
                             success())
            << count;
        EXPECT_TRUE(read_file(dir / "README.REC") ==
                    with_trailer(dir, set, header("README.TXT", 1, 100, 519) + set.source))
            << count;
        const auto whole = snapshot(dir.path());
        remove_file(dir, "README00.ZEP");
        ASSERT_EQ(repair(dir).status, 0);
        EXPECT_TRUE(snapshot(dir.path()) == whole) << count;
    }
}

TEST(Repair, ASetOfAHundredChunks) {
    TempDir dir;
    const Set set = cut_readme(dir, pattern(100 * 81 - 7, 6), 100);
    ASSERT_EQ(set.chunks.size(), 100U);
    ASSERT_EQ(repair(dir).status, 0);
    EXPECT_TRUE(read_file(dir / "README.REC") == expected_recovery(dir, set));
    const auto whole = snapshot(dir.path());
    remove_file(dir, "README57.ZEP");
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("README.TXT") + lines_for(set, {{57, "MISSING"}}, {{57, -1}}) +
                         recovery_line() + "\nCHUNK REBUILT:\tREADME57.ZEP" + success());
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

TEST(Repair, TheSetOfAPathIsRepairedInItsOwnDirectory) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "SUB").c_str(), 0755), 0);
    cut_set(dir / "SUB", "README.TXT", pattern(2000, 7), "1000", Original::removed);
    ASSERT_EQ(run_zep(dir.path(), {"r", "SUB/README.TXT"}).status, 0);
    const auto whole = snapshot(dir / "SUB");
    EXPECT_EQ(list_dir(dir.path()), "SUB");
    remove_file(dir, "SUB/README02.ZEP");
    const Result r = run_zep(dir.path(), {"R", "SUB/README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCHUNK REBUILT:\tSUB/README02.ZEP"), std::string::npos) << r.out;
    EXPECT_TRUE(snapshot(dir / "SUB") == whole);
    EXPECT_EQ(list_dir(dir.path()), "SUB");
}

// Its messages would go into a file it reads or writes.
TEST(Repair, StandardOutputOnTheRecoveryFileOrTheCompanionIsRefused) {
    for (const char* name : {"README.REC", "README.SUM"}) {
        TempDir dir;
        made_set(dir);
        const auto before = snapshot(dir.path());
        RunOptions options;
        options.out_file = dir / name;
        options.out_append = true;
        const Result r = run_zep(dir.path(), {"r", "README.TXT"}, options);
        EXPECT_EQ(r.status, 255) << name;
        EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kRepairFailed) << name;
        EXPECT_TRUE(snapshot(dir.path()) == before) << name;
    }
}

// A file cut under the recovery file's own name: its paste would write
// over the recovery file, or the recovery file over it.
TEST(Repair, NeverWritesTheRecoveryFileUnderTheOriginalsName) {
    TempDir dir;
    cut_set(dir.path(), "README.REC", pattern(2000, 8), "1000");
    const auto before = snapshot(dir.path());
    // By its own name, and by another that finds the same set.
    for (const char* typed : {"README.REC", "README.XYZ"}) {
        const Result r = run_zep(dir.path(), {"r", typed});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err,
                  "\nRECOVERY NOT WRITTEN:\tREADME.REC\nZEP: README.REC: the original has this "
                  "name" +
                      kRepairFailed)
            << typed;
        EXPECT_TRUE(snapshot(dir.path()) == before);
    }
}

TEST(Repair, AnOldFormSetIsRepairedUnderItsOwnNames) {
    TempDir dir;
    const std::string source = pattern(300, 10);
    // The byte rule's prefix splits the ü: as ZEP names it, and on disk.
    const std::string prefix = "Ann M\xC3";
    const std::string disk = under_runner() ? "Ann M\xE2\x94\x9C" : prefix;
    write_file(dir / (disk + "00.ZEP"), header("Ann Müller", 2, 0, 200) + source.substr(0, 181));
    write_file(dir / (disk + "01.ZEP"), header("Ann Müller", 2, 1, 138) + source.substr(181));
    write_file(dir / (disk + ".SUM"),
               sum_lines(
                   [&](const std::string& name) {
                       return read_file(dir / (disk + name.substr(prefix.size())));
                   },
                   {prefix + "00.ZEP", prefix + "01.ZEP"}, "Ann Müller"));
    const RunOptions utf8{.input = "", .env = {"LC_ALL=C.UTF-8"}};
    const Result made = run_zep(dir.path(), {"r", "Ann Müller"}, utf8);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(exists(dir / (disk + ".REC")));
    const auto whole = snapshot(dir.path());
    remove_file(dir, disk + "00.ZEP");
    const Result r = run_zep(dir.path(), {"r", "Ann Müller"}, utf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

// The test and the paste say what rebuilds a set with one chunk lost.
TEST(Repair, TheTestAndThePastePointToIt) {
    TempDir dir;
    made_set(dir);
    remove_file(dir, "README01.ZEP");
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.out, main_lines("README.TXT") + row(0, 1000) +
                            "\nCHECKED:\tREADME01.ZEP\tMISSING" + row(2, 57) +
                            "\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tNOT VERIFIED"
                            "\nREPAIRABLE:\tZEP r README.TXT");
    const Result paste = run_zep(dir.path(), {"p", "README.TXT"}, with_input("a\n"));
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.err, "\nZEP: README01.ZEP: can be rebuilt: ZEP r README.TXT" +
                             missing("README01.ZEP") + kPasteFailed);
    ASSERT_EQ(::unlink((dir / "README.TXT").c_str()), 0);

    ASSERT_EQ(repair(dir).status, 0);
    flip(dir, "README02.ZEP", 30);
    const Result mismatch = run_zep(dir.path(), {"p", "README.TXT"});
    EXPECT_EQ(mismatch.status, 255);
    EXPECT_EQ(mismatch.err,
              "\nCHECKSUM MISMATCH:\tREADME02.ZEP"
              "\nZEP: README02.ZEP: can be rebuilt: ZEP r README.TXT" +
                  kPasteFailed);
}

// The test says what the recovery file is where it cannot help its set,
// and the set's verdict does not change for it; the repair then does what
// the test said, and the test has nothing more to say.
struct RecoveryStateCase {
    const char* name;
    void (*change)(const TempDir& dir);
    std::string line;  // after the summary; empty where all is well
};

class RecoveryState : public ::testing::TestWithParam<RecoveryStateCase> {};

TEST_P(RecoveryState, IsToldByTheTestAndMendedByTheRepair) {
    const RecoveryStateCase& c = GetParam();
    TempDir dir;
    made_set(dir);
    c.change(dir);
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(test.status, 0) << test.err;
    const std::string summary = "\tCHECKSUMS:\tVERIFIED";
    const std::size_t at = test.out.find(summary);
    ASSERT_NE(at, std::string::npos) << test.out;
    EXPECT_EQ(test.out.substr(at + summary.size()), c.line + success());
    const Result r = repair(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.ends_with((c.line.empty() ? "\nRECOVERY UP TO DATE:\tREADME.REC"
                                              : "\nRECOVERY WRITTEN:\tREADME.REC") +
                              success()),
              true)
        << r.out;
    const Result again = run_zep(dir.path(), {"t", "README.TXT"});
    const std::size_t verified = again.out.find(summary);
    ASSERT_NE(verified, std::string::npos) << again.out;
    EXPECT_EQ(again.out.substr(verified + summary.size()), success());
    const std::string sums = read_file(dir / "README.SUM");
    EXPECT_EQ(sums.find("README.REC"), sums.rfind("README.REC")) << sums;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryState,
    ::testing::Values(
        RecoveryStateCase{"UpToDate", [](const TempDir&) {}, ""},
        RecoveryStateCase{"Damaged", [](const TempDir& d) { flip(d, "README.REC", 300); },
                          "\nRECOVERY DAMAGED:\tREADME.REC\tZEP r README.TXT writes it anew"},
        RecoveryStateCase{"Missing", [](const TempDir& d) { remove_file(d, "README.REC"); },
                          "\nRECOVERY MISSING:\tREADME.REC\tZEP r README.TXT writes it anew"},
        // Cut again at another size with the same count: the new companion
        // names no recovery file, and the old one is of the earlier cut
        // (and no witness of chunk 00's size).
        RecoveryStateCase{"OfAnEarlierCut",
                          [](const TempDir& d) {
                              for (const char* name :
                                   {"README00.ZEP", "README01.ZEP", "README02.ZEP", "README.SUM"}) {
                                  remove_file(d, name);
                              }
                              cut_set(d.path(), "README.TXT", pattern(2000, 3), "1010",
                                      Original::removed);
                          },
                          "\nRECOVERY STALE:\tREADME.REC\tZEP r README.TXT writes it anew"}),
    RowName());

// The paste's pointer wherever the repair would succeed: chunk 00 lost, a
// chunk cut short (named), a damaged header; and the command quoted as the
// shell needs it.
TEST(Repair, ThePastePointsToItWhereverItWouldRebuild) {
    TempDir dir;
    cut_set(dir.path(), "my notes.txt", pattern(2000, 4), "1000", Original::removed);
    ASSERT_EQ(run_zep(dir.path(), {"r", "my notes.txt"}).status, 0);
    const auto whole = snapshot(dir.path());
    const std::string typed = under_runner() ? "\"my notes.txt\"" : "'my notes.txt'";
    const std::string pointer = ": can be rebuilt: ZEP r " + typed;

    remove_file(dir, "my not00.ZEP");
    const Result lost = run_zep(dir.path(), {"p", "my notes.txt"}, with_input("a\n"));
    EXPECT_EQ(lost.err, "\nZEP: my not00.ZEP" + pointer + missing("my not00.ZEP") + kPasteFailed);
    const Result test = run_zep(dir.path(), {"t", "my notes.txt"});
    EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r " + typed), std::string::npos) << test.out;
    write_file(dir / "my not00.ZEP", whole.at("my not00.ZEP"));

    write_file(dir / "my not01.ZEP", whole.at("my not01.ZEP").substr(0, 600));
    const Result short_chunk = run_zep(dir.path(), {"p", "my notes.txt"});
    EXPECT_EQ(short_chunk.err,
              "\n\tError in READING\nZEP: my not01.ZEP: shorter than its header says"
              "\nZEP: my not01.ZEP" +
                  pointer + kPasteFailed);
    ::unlink((dir / "my notes.txt").c_str());

    write_file(dir / "my not01.ZEP",
               header("my notes.txt", 3, 2, 1000) + whole.at("my not01.ZEP").substr(19));
    const Result sequence = run_zep(dir.path(), {"p", "my notes.txt"});
    EXPECT_EQ(sequence.err,
              "\nCHUNK OUT OF SEQUENCE!!!\nZEP: my not01.ZEP" + pointer + kPasteFailed);
    ::unlink((dir / "my notes.txt").c_str());
    ASSERT_EQ(run_zep(dir.path(), {"r", "my notes.txt"}).status, 0);
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

// Where the test says REPAIRABLE the paste points to the repair too: chunk
// 00's number past what a set holds (its recovery file rebuilds it), and
// two chunks under each other's names with only the companion beside them
// (they go back by their digests).
TEST(Repair, ThePastePointsToItWhereTheTestSaysRepairable) {
    struct Row {
        const char* name;
        bool recovery;
        void (*damage)(const TempDir& dir);
        std::string err;
    };
    const Row rows[] = {
        {"ChunkZerosNumber", true,
         [](const TempDir& d) { flip(d, "README00.ZEP", 14, static_cast<char>(0xFF)); },
         "\nCHUNK OUT OF SEQUENCE!!!\nZEP: README00.ZEP: can be rebuilt: ZEP r README.TXT"},
        {"TwoChunksSwapped", false,
         [](const TempDir& d) {
             ASSERT_EQ(::rename((d / "README00.ZEP").c_str(), (d / "aside").c_str()), 0);
             ASSERT_EQ(::rename((d / "README01.ZEP").c_str(), (d / "README00.ZEP").c_str()), 0);
             ASSERT_EQ(::rename((d / "aside").c_str(), (d / "README01.ZEP").c_str()), 0);
         },
         "\nCHUNK OUT OF SEQUENCE!!!\nZEP: README00.ZEP: can be rebuilt: ZEP r README.TXT"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        if (row.recovery) {
            made_set(dir);
        } else {
            cut_readme(dir, pattern(2000, 3), 1000);
        }
        const auto whole = snapshot(dir.path());
        row.damage(dir);
        const Result test = run_zep(dir.path(), {"t", "README.TXT"});
        EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r README.TXT"), std::string::npos)
            << row.name << test.out;
        const Result paste = run_zep(dir.path(), {"p", "README.TXT"});
        EXPECT_EQ(paste.status, 255) << row.name;
        EXPECT_EQ(paste.err, row.err + kPasteFailed) << row.name;
        ::unlink((dir / "README.TXT").c_str());
        EXPECT_EQ(repair(dir).status, 0) << row.name;
        // Every chunk as it was; a set without a recovery file gets one.
        for (const auto& [name, bytes] : whole) {
            if (name.ends_with(".ZEP")) {
                EXPECT_TRUE(read_file(dir / name) == bytes) << row.name << " " << name;
            }
        }
    }
}

// Where chunk 00 cannot say what the set is, the recovery file does, for
// the test as for the repair.
TEST(Repair, TheTestReadsTheSetByTheRecoveryFileWhereChunkZeroCannot) {
    TempDir dir;
    made_set(dir);
    flip(dir, "README00.ZEP", 13, 0x04);
    const Result flipped = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(flipped.status, 255);
    EXPECT_EQ(flipped.out, main_lines("README.TXT") + row(0, 1000, "ANOTHER SET") + row(1, 1000) +
                               row(2, 57) +
                               "\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tFAILED"
                               "\nREPAIRABLE:\tZEP r README.TXT");
    EXPECT_EQ(flipped.err,
              "\nCHUNK OF ANOTHER SET:\tREADME00.ZEP\nTerminal Error in TEST!!!! "
              "PROCESS TERMINATED...");

    TempDir one;
    cut_readme(one, pattern(500, 5), 1000);
    ASSERT_EQ(repair(one).status, 0);
    remove_file(one, "README00.ZEP");
    const Result lost = run_zep(one.path(), {"t", "README.TXT"});
    EXPECT_EQ(lost.status, 255);
    EXPECT_EQ(lost.out, main_lines("README.TXT") + "\nCHECKED:\tREADME00.ZEP\tMISSING" +
                            "\nCHUNKS:\t1\tORIGINAL SIZE:\t500\tCHECKSUMS:\tNOT VERIFIED"
                            "\nREPAIRABLE:\tZEP r README.TXT");
}

// Without its companion, a set the recovery file checks says that the
// companion is missing and that the repair writes it anew, whatever the
// verdict; after the repair, nothing more is said. A file at its name that
// no cut wrote is not missing: it is named as not checked.
TEST(Repair, TheTestSaysTheCompanionIsMissing) {
    const std::string missing_line =
        "\nCHECKSUMS MISSING:\tREADME.SUM\tZEP r README.TXT writes it anew";
    TempDir dir;
    made_set(dir);
    remove_file(dir, "README.SUM");
    const Result whole = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, kOpening + row(0, 1000) + row(1, 1000) + row(2, 57) +
                             "\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tVERIFIED" +
                             missing_line + success());
    const std::string chunk = read_file(dir / "README01.ZEP");
    remove_file(dir, "README01.ZEP");
    const Result lost = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(lost.status, 255);
    EXPECT_EQ(lost.out, kOpening + row(0, 1000) + checked("README01.ZEP", -1, "MISSING") +
                            row(2, 57) +
                            "\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tNOT VERIFIED" +
                            missing_line + "\nREPAIRABLE:\tZEP r README.TXT");
    write_file(dir / "README01.ZEP", chunk);
    write_file(dir / "README.SUM", "my notes\n");
    const Result notes = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(notes.out.find("CHECKSUMS MISSING"), std::string::npos) << notes.out;
    remove_file(dir, "README.SUM");
    ASSERT_EQ(repair(dir).status, 0);
    const Result after = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_TRUE(after.out.ends_with("\tCHECKSUMS:\tVERIFIED" + success())) << after.out;
}

// Without a recovery file nothing is added; where the set's one file cannot
// rebuild what is lost, the summary says how many more it would have taken.
TEST(Repair, TheTestSaysHowManyMoreFilesWhereItWouldNotHelp) {
    TempDir dir;
    made_set(dir);
    remove_file(dir, "README01.ZEP");
    remove_file(dir, "README02.ZEP");
    const Result two = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(two.out, main_lines("README.TXT") + row(0, 1000) +
                           "\nCHECKED:\tREADME01.ZEP\tMISSING\nCHECKED:\tREADME02.ZEP\tMISSING"
                           "\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tNOT VERIFIED"
                           "\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED");
    // The file itself damaged: it rebuilds nothing, and one more is needed.
    TempDir damaged;
    made_set(damaged);
    remove_file(damaged, "README01.ZEP");
    flip(damaged, "README.REC", 100);
    const Result one = run_zep(damaged.path(), {"t", "README.TXT"});
    EXPECT_NE(one.out.find("\nCHUNKS:\t3\tORIGINAL SIZE:\t2000\tCHECKSUMS:\tNOT VERIFIED"
                           "\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED"
                           "\nRECOVERY DAMAGED:\tREADME.REC"),
              std::string::npos)
        << one.out;
    TempDir plain;
    cut_readme(plain, pattern(2000, 3), 1000);
    remove_file(plain, "README01.ZEP");
    const Result none = run_zep(plain.path(), {"t", "README.TXT"});
    EXPECT_EQ(none.out.find("REPAIRABLE"), std::string::npos) << none.out;
    const Result paste = run_zep(plain.path(), {"p", "README.TXT"}, with_input("a\n"));
    EXPECT_EQ(paste.err, missing("README01.ZEP") + kPasteFailed);
}

#if defined(ZEP_IO_SHIM)
// A signal that ends the run takes the passing file away, whether it comes
// while the file is written (reads pause for as long as it is there) or
// the moment it is made (the open pauses until the signal waits), before
// anything else has been done about it.
TEST(Repair, ASignalTakesThePassingFileAway) {
    ZEP_POSIX_BUILD_ONLY();
    const struct Moment {
        const char* name;
        const char* shim;
    } moments[] = {
        {"while it is written", "ZEP_TEST_SLOW_READS=60000 ZEP_TEST_SLOW_WHILE=README.REC.TMP"},
        {"once it is made", "ZEP_TEST_PAUSE_AFTER_CREATE=README.REC.TMP"},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        TempDir dir;
        cut_readme(dir, pattern(2000, 3), 1000);
        const auto before = snapshot(dir.path());
        const std::string passing = dir / "README.REC.TMP";
        // Waits for the file, not for a time: however busy the machine,
        // the run holds until the signal.
        const Signalled run = signal_when(
            with_io_shim(dir.path(), moment.shim, "r README.TXT"), [&] { return exists(passing); },
            SIGTERM);
        EXPECT_TRUE(run.ready);
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
        EXPECT_TRUE(snapshot(dir.path()) == before);
    }
}
#endif

}  // namespace
}  // namespace zep::test
