// ZEP.EXE under wine: chunk sets that cross between the two builds, names
// outside any single-byte code page, and the names Windows keeps for itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/checksums.h"
#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Wine hands the command line over in the locale's character set.
const RunOptions kUtf8{.env = {"LC_ALL=C.UTF-8"}};

// The Linux build, for the sets that cross.
int run_native(const TempDir& dir, const std::string& args) {
    return std::system(("cd '" + dir.path() + "' && '" ZEP_NATIVE_BINARY "' " + args +
                        " >/dev/null 2>&1 </dev/null")
                           .c_str());
}

TEST(Windows, CutOnLinuxPastedHere) {
    TempDir dir;
    const std::string source = pattern(70000, 5);
    write_file(dir / "REPORT.PDF", source);
    ASSERT_EQ(run_native(dir, "c REPORT.PDF 32785"), 0);
    ASSERT_EQ(::unlink((dir / "REPORT.PDF").c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", "REPORT.PDF"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("REPORT.PDF") + paste_line("REPORT00.ZEP", 32785) +
                         paste_line("REPORT01.ZEP", 32785) + paste_line("REPORT02.ZEP", 4487) +
                         success());
    EXPECT_TRUE(read_file(dir / "REPORT.PDF") == source);
}

TEST(Windows, CutHerePastedOnLinux) {
    TempDir dir;
    const std::string source = pattern(70000, 6);
    write_file(dir / "REPORT.PDF", source);
    const Result r = run_zep(dir.path(), {"c", "REPORT.PDF", "32785"});
    ASSERT_EQ(r.status, 0) << r.err;
    TempDir linux_dir;
    for (const char* file : {"REPORT00.ZEP", "REPORT01.ZEP", "REPORT02.ZEP", "REPORT.SUM"}) {
        write_file(linux_dir / file, read_file(dir / file));
    }
    ASSERT_EQ(run_native(linux_dir, "p REPORT.PDF"), 0);
    EXPECT_TRUE(read_file(linux_dir / "REPORT.PDF") == source);
}

// A recovery file made by one build rebuilds a chunk for the other: the
// format and the XOR are the same on both systems.
TEST(Windows, ARecoveryFileMadeOnLinuxRepairsHereAndTheOtherWayRound) {
    for (const bool made_here : {false, true}) {
        TempDir dir;
        const std::string source = pattern(70000, 11);
        write_file(dir / "REPORT.PDF", source);
        ASSERT_EQ(run_native(dir, "c REPORT.PDF 32785"), 0);
        ASSERT_EQ(::unlink((dir / "REPORT.PDF").c_str()), 0);
        if (made_here) {
            ASSERT_EQ(run_zep(dir.path(), {"r", "REPORT.PDF"}).status, 0);
        } else {
            ASSERT_EQ(run_native(dir, "r REPORT.PDF"), 0);
        }
        const std::string chunk = read_file(dir / "REPORT02.ZEP");
        ASSERT_EQ(::unlink((dir / "REPORT02.ZEP").c_str()), 0);
        if (made_here) {
            EXPECT_EQ(run_native(dir, "r REPORT.PDF"), 0);
        } else {
            const Result r = run_zep(dir.path(), {"r", "REPORT.PDF"});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(read_file(dir / "REPORT02.ZEP") == chunk) << made_here;
        EXPECT_EQ(list_dir(dir.path()),
                  "REPORT.REC REPORT.SUM REPORT00.ZEP REPORT01.ZEP REPORT02.ZEP");
    }
}

// Three recovery files made by either build are the same bytes, and
// either build rebuilds two lost chunks from the other's: the Linux build
// computes with ISA-L, this one with the project's own tables.
TEST(Windows, RecoveryFilesOfEitherBuildAreTheSameAndRepairTheOthersSets) {
    std::string linux_made;
    for (const bool made_here : {false, true}) {
        TempDir dir;
        const std::string source = pattern(200000, 17);
        write_file(dir / "REPORT.PDF", source);
        ASSERT_EQ(run_native(dir, "c REPORT.PDF 32785"), 0);
        ASSERT_EQ(::unlink((dir / "REPORT.PDF").c_str()), 0);
        if (made_here) {
            ASSERT_EQ(run_zep(dir.path(), {"r", "REPORT.PDF", "3"}).status, 0);
        } else {
            ASSERT_EQ(run_native(dir, "r REPORT.PDF 3"), 0);
        }
        std::string files;
        for (const char* name : {"REPORT.REC", "REPORT01.REC", "REPORT02.REC", "REPORT.SUM"}) {
            files += read_file(dir / name);
        }
        if (made_here) {
            EXPECT_TRUE(files == linux_made) << "the builds' recovery files differ";
        } else {
            linux_made = files;
        }
        const std::string one = read_file(dir / "REPORT01.ZEP");
        const std::string four = read_file(dir / "REPORT04.ZEP");
        ASSERT_EQ(::unlink((dir / "REPORT01.ZEP").c_str()), 0);
        ASSERT_EQ(::unlink((dir / "REPORT04.ZEP").c_str()), 0);
        if (made_here) {
            EXPECT_EQ(run_native(dir, "r REPORT.PDF"), 0);
        } else {
            const Result r = run_zep(dir.path(), {"r", "REPORT.PDF"});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(read_file(dir / "REPORT01.ZEP") == one) << made_here;
        EXPECT_TRUE(read_file(dir / "REPORT04.ZEP") == four) << made_here;
    }
}

// A name typed in another case finds the set on Windows; what ZEP r
// writes there takes the set's own names, so that Linux finds them too.
TEST(Windows, ARepairByANameInAnotherCaseWritesTheSetsOwnNames) {
    TempDir dir;
    const std::string source = pattern(70000, 13);
    write_file(dir / "REPORT.PDF", source);
    ASSERT_EQ(run_native(dir, "c REPORT.PDF 32785"), 0);
    ASSERT_EQ(::unlink((dir / "REPORT.PDF").c_str()), 0);
    const Result made = run_zep(dir.path(), {"r", "report.pdf"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string chunk = read_file(dir / "REPORT01.ZEP");
    ASSERT_EQ(::unlink((dir / "REPORT01.ZEP").c_str()), 0);
    const Result rebuilt = run_zep(dir.path(), {"r", "report.pdf"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("\nCHUNK REBUILT:\tREPORT01.ZEP"), std::string::npos) << rebuilt.out;
    EXPECT_EQ(list_dir(dir.path()), "REPORT.REC REPORT.SUM REPORT00.ZEP REPORT01.ZEP REPORT02.ZEP");
    EXPECT_TRUE(read_file(dir / "REPORT01.ZEP") == chunk);
    EXPECT_EQ(sha256sum_check(dir.path(), "REPORT.SUM"),
              "REPORT00.ZEP: OK\nREPORT01.ZEP: OK\nREPORT02.ZEP: OK\nREPORT.REC: OK\n"
              "REPORT.PDF: FAILED open or read\n");
    EXPECT_EQ(run_native(dir, "r REPORT.PDF"), 0);
    ASSERT_EQ(run_native(dir, "p REPORT.PDF"), 0);
    EXPECT_TRUE(read_file(dir / "REPORT.PDF") == source);
}

// What the cut on Linux warns of is what the paste here refuses, name by
// name: the two builds' rules for a name Windows will not take agree.
TEST(Windows, TheCutsWarningsAreTheRefusalsHere) {
    for (const std::string name : {"CON.txt", "aux.c", "COM1.log", "Quarterly Report?.pdf",
                                   "plain.txt", "console.txt", "Ann Müller.txt", "LPT10.txt"}) {
        TempDir dir;
        write_file(dir / name, pattern(300, 3));
        const std::string warnings = dir / "warnings";
        ASSERT_EQ(std::system(("cd '" + dir.path() + "' && '" ZEP_NATIVE_BINARY "' c '" + name +
                               "' 200 >/dev/null 2>'" + warnings + "' </dev/null")
                                  .c_str()),
                  0)
            << name;
        const bool warned = !read_file(warnings).empty();
        ASSERT_EQ(::unlink((dir / name).c_str()), 0);
        ASSERT_EQ(::unlink(warnings.c_str()), 0);
        const Result paste = run_zep(dir.path(), {"p", name}, kUtf8);
        EXPECT_EQ(paste.status != 0, warned) << name << paste.err;
        if (warned) {
            EXPECT_NE(paste.err.find("UNSAFE FILE NAME IN HEADER!!!"), std::string::npos)
                << name << paste.err;
        }
    }
}

// The companion travels with the set: either build catches a chunk that
// was damaged on the way from the other.
TEST(Windows, ADamagedChunkIsCaughtOnBothSystems) {
    for (const bool cut_here : {false, true}) {
        SCOPED_TRACE(cut_here ? "cut by ZEP.EXE, pasted on Linux" : "cut on Linux, pasted here");
        TempDir dir;
        write_file(dir / "REPORT.PDF", pattern(70000, 7));
        if (cut_here) {
            ASSERT_EQ(run_zep(dir.path(), {"c", "REPORT.PDF", "32785"}).status, 0);
        } else {
            ASSERT_EQ(run_native(dir, "c REPORT.PDF 32785"), 0);
        }
        std::string chunk = read_file(dir / "REPORT01.ZEP");
        chunk[100] = static_cast<char>(chunk[100] ^ 0x40);
        write_file(dir / "REPORT01.ZEP", chunk);
        ASSERT_EQ(::unlink((dir / "REPORT.PDF").c_str()), 0);
        if (cut_here) {
            EXPECT_NE(run_native(dir, "p REPORT.PDF"), 0);
        } else {
            const Result r = run_zep(dir.path(), {"p", "REPORT.PDF"});
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.err, "\nCHECKSUM MISMATCH:\tREPORT01.ZEP" + kPasteFailed);
        }
        EXPECT_TRUE(read_file(dir / "REPORT.PDF") == pattern(70000, 7).substr(0, 32766));
    }
}

TEST(Windows, NameOutsideCodePage1252IsStoredAsUtf8) {
    TempDir dir;
    const std::string name = "Ωμέγα.txt";  // 14 bytes: stored as its first 12
    write_file(dir / name, pattern(300));
    const Result r = run_zep(dir.path(), {"c", name, "200"}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines(name) + "\nLong name stored as:\tΩμέγα.t" +
                         cut_line("Ωμέ00.ZEP", 200) + cut_line("Ωμέ01.ZEP", 138) + success());
    EXPECT_EQ(read_file(dir / "Ωμέ00.ZEP").substr(0, 19), header("Ωμέγα.t", 2, 0, 200));
}

// A header from a DOS machine names its file in code page 437.
TEST(Windows, NameThatIsNotUtf8IsReadAsCodePage437) {
    TempDir dir;
    write_file(dir / "R0000000.ZEP", header("\x80"
                                            "BC.TXT",
                                            1, 0, 100) +
                                         pattern(81));
    const Result r = run_zep(dir.path(), {"p", "R.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "\xC3\x87"
                              "BC.TXT"),
              pattern(81));  // Ç
}

TEST(Windows, DrivePrefixBelongsToTheDirectory) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(500));
    const Result r = run_zep(dir.path(), {"c", "Z:README.TXT", "1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("README.TXT") + cut_line("README00.ZEP", 519) + success());
}

TEST(Windows, PathsLongerThanMaxPath) {
    TempDir dir;
    std::string sub;
    while (dir.path().size() + sub.size() < 300) {
        sub += "directory-with-a-long-name/";
        ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    }
    const std::string source = pattern(2000);
    const std::string path = dir.path() + "/" + sub + "README.TXT";
    write_file(path, source);
    const Result cut = run_zep(dir.path(), {"c", path, "1000"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    // The paste finds the chunks beside the long name.
    for (const char* chunk : {"README00.ZEP", "README01.ZEP", "README02.ZEP"}) {
        ASSERT_EQ(::rename((dir / chunk).c_str(), (dir / (sub + chunk)).c_str()), 0);
    }
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const Result paste = run_zep(dir.path(), {"p", path});
    EXPECT_EQ(paste.status, 0) << paste.err;
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
}

// Long names with a dot or a space at the 12-byte cut: Windows stores
// "My Document." and used to refuse its own set; now the typed name comes
// back whole, and a header's trailing dots and spaces are dropped.
TEST(Windows, LongNamesCutHereComeBackWhole) {
    for (const std::string name : {"My Document.pdf", "Photos from trip.zip"}) {
        TempDir dir;
        const std::string source = pattern(2500);
        write_file(dir / name, source);
        ASSERT_EQ(run_zep(dir.path(), {"c", name, "1000"}).status, 0);
        ASSERT_EQ(::unlink((dir / name).c_str()), 0);
        const Result r = run_zep(dir.path(), {"p", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(
            r.out.starts_with(main_lines(name) + "\nLong name stored as:\t" + name.substr(0, 12)))
            << r.out;
        EXPECT_EQ(read_file(dir / name), source);
    }
}

TEST(Windows, LongNamesCutOnLinuxComeBackWhole) {
    TempDir dir;
    const std::string source = pattern(2500);
    write_file(dir / "My Document.pdf", source);
    ASSERT_EQ(run_native(dir, "c 'My Document.pdf' 1000"), 0);
    ASSERT_EQ(::unlink((dir / "My Document.pdf").c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", "My Document.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "My Document.pdf"), source);
}

TEST(Windows, TrailingDotsAndSpacesOfAHeaderAreDropped) {
    TempDir dir;
    write_file(dir / "My Doc00.ZEP", header("My Document.", 1, 0, 119) + pattern(100));
    const Result r = run_zep(dir.path(), {"p", "My Doc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("My Document") + paste_line("My Doc00.ZEP", 119) + success());
    EXPECT_EQ(list_dir(dir.path()), "My Doc00.ZEP My Document");
}

// Names whose six bytes would split a character: both builds now name the
// chunks alike, so a set crosses in both directions.
class CrossingNames : public ::testing::TestWithParam<const char*> {};

TEST_P(CrossingNames, CutOnLinuxPastedHere) {
    TempDir dir;
    const std::string name = GetParam();
    const std::string source = pattern(3000, 7);
    write_file(dir / name, source);
    ASSERT_EQ(run_native(dir, "c '" + name + "' 1000"), 0);
    ASSERT_EQ(::unlink((dir / name).c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", name}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / name), source);
}

TEST_P(CrossingNames, CutHerePastedOnLinux) {
    TempDir dir;
    const std::string name = GetParam();
    const std::string source = pattern(3000, 8);
    write_file(dir / name, source);
    ASSERT_EQ(run_zep(dir.path(), {"c", name, "1000"}, kUtf8).status, 0);
    ASSERT_EQ(::unlink((dir / name).c_str()), 0);
    ASSERT_EQ(run_native(dir, "p '" + name + "'"), 0);
    EXPECT_EQ(read_file(dir / name), source);
}

INSTANTIATE_TEST_SUITE_P(Table, CrossingNames, ::testing::Values("Ann Müller", "aΩμέγα.txt"),
                         [](const auto& row) { return row.index == 0 ? "Latin" : "Greek"; });

// Devices are not sources: NUL holds nothing to cut.
TEST(Windows, TheNullDeviceIsNoSource) {
    TempDir dir;
    const Result r = run_zep(dir.path(), {"c", "NUL", "1000"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("\nERROR OPENNING SOURCE FILE!!!")) << r.err;
    EXPECT_EQ(list_dir(dir.path()), "");
}

// A replaced chunk that was longer loses its old tail.
TEST(Windows, AReplacedLongerFileIsCutToItsNewLength) {
    TempDir dir;
    const std::string source = pattern(500);
    write_file(dir / "R.TXT", source);
    write_file(dir / "R0000000.ZEP", pattern(5000, 3));
    const Result r = run_zep(dir.path(), {"c", "R.TXT", "1000"}, with_input("y\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "R0000000.ZEP"), header("R.TXT", 1, 0, 519) + source);
}

// The system's reason after the operation's own message: Windows' words,
// without their line end or full stop, which differ between versions.
TEST(Windows, FailuresSayWhyInTheSystemsWords) {
    TempDir dir;
    const Result r = run_zep(dir.path(), {"v", "a<b"});
    EXPECT_EQ(r.status, 255);
    const std::string start = "\n\t Could not open file....\nZEP: a<b: ";
    ASSERT_TRUE(r.err.starts_with(start) && r.err.ends_with(kViewFailed)) << r.err;
    const std::string text =
        r.err.substr(start.size(), r.err.size() - start.size() - kViewFailed.size());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

struct UnsafeCase {
    const char* name;
    std::string stored;
    std::string
        rebuilt;  // what "Main file" shows: the name after dropping trailing dots and spaces
};

class WindowsUnsafeNames : public ::testing::TestWithParam<UnsafeCase> {};

TEST_P(WindowsUnsafeNames, AreRefusedAndCreateNothing) {
    TempDir dir;
    write_file(dir / "R0000000.ZEP", header(GetParam().stored, 1, 0, 100) + pattern(81));
    const Result r = run_zep(dir.path(), {"p", "R.TXT"}, with_input("y\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines(GetParam().rebuilt));
    EXPECT_EQ(r.err, "\nUNSAFE FILE NAME IN HEADER!!!" + kPasteFailed);
    EXPECT_EQ(list_dir(dir.path()), "R0000000.ZEP");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsUnsafeNames,
    ::testing::Values(
        UnsafeCase{"Console", "CON", "CON"}, UnsafeCase{"NullWithExtension", "nul.txt", "nul.txt"},
        UnsafeCase{"DeviceThenSpaces", "NUL .txt", "NUL .txt"},
        UnsafeCase{"DeviceWithTrailingDots", "AUX. .", "AUX"},
        UnsafeCase{"SerialPortZero", "COM0", "COM0"}, UnsafeCase{"SerialPort", "COM1", "COM1"},
        UnsafeCase{"SuperscriptPort", "com\xC2\xB9.log", "com\xC2\xB9.log"},
        UnsafeCase{"DosSuperscriptPort", "COM\xFD", "COM\xFD"},
        UnsafeCase{"PrinterPort", "LPT9.DAT", "LPT9.DAT"},
        UnsafeCase{"ConsoleInput", "conin$", "conin$"},
        UnsafeCase{"ConsoleOutput", "CONOUT$.TXT", "CONOUT$.TXT"},
        UnsafeCase{"Auxiliary", "Aux", "Aux"}, UnsafeCase{"DriveOrStream", "A:B", "A:B"},
        UnsafeCase{"LessThan", "A<B", "A<B"}, UnsafeCase{"Pipe", "A|B", "A|B"},
        UnsafeCase{"Question", "A?B", "A?B"}, UnsafeCase{"Star", "A*B", "A*B"},
        UnsafeCase{"Quote", "A\"B", "A\"B"},
        UnsafeCase{"Control",
                   "A\x01"
                   "B",
                   "A\x01"
                   "B"},
        // Used to be refused for the dot; now it is dropped, and only an
        // empty name is left to refuse.
        UnsafeCase{"OnlyDotsAndSpaces", ". . ", ""}),
    RowName());

}  // namespace
}  // namespace zep::test
