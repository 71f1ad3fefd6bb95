// Names as they travel: the user's long name comes back, chunk names never
// split a UTF-8 character (and old sets cut by bytes are still found), and
// a header cannot make the rebuilt file one of its own set's chunks.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Wine hands the command line over in the locale's character set.
const RunOptions kUtf8{.env = {"LC_ALL=C.UTF-8"}};

RunOptions utf8_with_input(std::string input) {
    RunOptions options = kUtf8;
    options.input = std::move(input);
    return options;
}

Result cut(const TempDir& dir, const std::string& name, const std::string& source,
           const std::string& size) {
    write_file(dir / name, source);
    Result r = run_zep(dir.path(), {"c", name, size}, kUtf8);
    EXPECT_EQ(::unlink((dir / name).c_str()), 0);
    return r;
}

TEST(LongNames, ComeBackUnderTheNameTheUserTypes) {
    TempDir dir;
    const std::string name = "Quarterly Report 2024.pdf";
    const std::string source = pattern(150000);
    ASSERT_EQ(cut(dir, name, source, "100000").status, 0);
    const Result r = run_zep(dir.path(), {"p", name}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines(name) + "\nLong name stored as:\tQuarterly Re" +
                         paste_line("Quarte00.ZEP", 100000) + paste_line("Quarte01.ZEP", 50038) +
                         success());
    EXPECT_EQ(list_dir(dir.path()), "Quarte.SUM Quarte00.ZEP Quarte01.ZEP " + name);
    EXPECT_EQ(read_file(dir / name), source);
}

// The typed name counts only where the header holds what a cut of it
// stores; any other name that finds the set rebuilds the header's name.
TEST(LongNames, OtherTypedNamesRebuildTheHeadersName) {
    TempDir dir;
    const std::string source = pattern(1500);
    ASSERT_EQ(cut(dir, "README.TXT", source, "1000").status, 0);
    for (const char* typed : {"README.TXT.bak", "README"}) {
        const Result r = run_zep(dir.path(), {"p", typed});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, main_lines("README.TXT") + paste_line("README00.ZEP", 1000) +
                             paste_line("README01.ZEP", 538) + success());
        EXPECT_EQ(read_file(dir / "README.TXT"), source);
        ASSERT_EQ(::unlink((dir / "README.TXT").c_str()), 0);
    }
}

// Earlier versions stored the first 12 bytes even where they split a
// character; such a header still belongs to the whole name.
TEST(LongNames, HeaderCutByTheEarlierRuleStillMatches) {
    TempDir dir;
    const std::string name = "annual-repo\xC3\xA9rt.pdf";
    write_file(dir / "annual00.ZEP", header("annual-repo\xC3", 1, 0, 119) + pattern(100));
    const Result r = run_zep(dir.path(), {"p", name}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / name), pattern(100));
}

TEST(LongNames, TheReplaceQuestionIsAboutTheNameUsed) {
    TempDir dir;
    const std::string name = "Quarterly Report 2024.pdf";
    ASSERT_EQ(cut(dir, name, pattern(500), "1000").status, 0);
    write_file(dir / name, "older");
    write_file(dir / "Quarterly Re", "unrelated");
    const Result r = run_zep(dir.path(), {"p", name}, utf8_with_input("q\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              main_lines(name) + "\nLong name stored as:\tQuarterly Re" + kAskRebuilt + "q\b");
    EXPECT_EQ(read_file(dir / name), "older");
    EXPECT_EQ(read_file(dir / "Quarterly Re"), "unrelated");
}

// Six bytes of "Ann Müller" end inside the ü: the prefix stops before it.
struct PrefixCase {
    const char* name;
    std::string original;
    std::string prefix;
    bool posix_only = false;
};

class Utf8Prefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8Prefixes, NeverEndInsideACharacter) {
    const PrefixCase& c = GetParam();
    if (c.posix_only) {
        ZEP_POSIX_BUILD_ONLY();  // a command line that is not UTF-8
    }
    TempDir dir;
    const std::string source = pattern(300);
    const Result r = cut(dir, c.original, source, "200");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(list_dir(dir.path()),
              c.prefix + ".SUM " + c.prefix + "00.ZEP " + c.prefix + "01.ZEP");
    const Result paste = run_zep(dir.path(), {"p", c.original}, kUtf8);
    EXPECT_EQ(paste.status, 0) << paste.err;
    EXPECT_EQ(read_file(dir / c.original), source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Prefixes,
    ::testing::Values(PrefixCase{"TwoByteCharacter", "Ann Müller", "Ann M0"},
                      PrefixCase{"GreekAfterALetter", "aΩμέγα.txt", "aΩμ0"},
                      PrefixCase{"ThreeByteCharacter", "abcd€fg", "abcd00"},
                      PrefixCase{"FourByteCharacter", "abcd\xF0\x9F\x98\x80x.bin", "abcd00"},
                      PrefixCase{"FitsExactly", "abcdé.txt", "abcdé"},
                      PrefixCase{"NotUtf8KeepsSixBytes", "abcde\xE9xyz", "abcde\xE9", true}),
    RowName());

// Names Windows and FAT sticks refuse are the set's and stay, but the cut
// says so once, before its first chunk, while the original can still be
// renamed.
struct TravelCase {
    const char* name;
    std::string original;
    std::string held;  // how the line names what the set's names hold
};

class NamesThatCannotTravel : public ::testing::TestWithParam<TravelCase> {};

TEST_P(NamesThatCannotTravel, AreToldOnceBeforeTheFirstChunk) {
    ZEP_POSIX_BUILD_ONLY();  // Windows makes no such names
    const TravelCase& c = GetParam();
    TempDir dir;
    write_file(dir / c.original, pattern(300));
    RunOptions both;
    both.combined = true;
    const Result r = run_zep(dir.path(), {"c", c.original, "200"}, both);
    EXPECT_EQ(r.status, 0);
    const std::string line = "\nZEP: " + c.original + ": the set's names hold " + c.held +
                             ", which Windows and FAT sticks refuse (: * ? \" < > | and control "
                             "characters): rename the file and cut again before the set travels";
    const std::size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << r.out;
    EXPECT_LT(at, r.out.find("\nOUTFILENAME:")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamesThatCannotTravel,
    ::testing::Values(TravelCase{"ColonAndQuestionMark", "Q&A: live?.mp4", "\":\" and \"?\""},
                      TravelCase{"OnlyInTheStoredName", "report<1>.txt", "\"<\" and \">\""},
                      TravelCase{"ControlCharacter", "tab\there", "control characters"},
                      TravelCase{"Several", "a|b*c\"d.txt", "\"|\", \"*\" and \"\"\""},
                      // The companion carries the full name, and Windows
                      // rebuilds under it.
                      TravelCase{"OnlyPastTheStoredBytes", "Quarterly Report?.pdf", "\"?\""}),
    RowName());

// A name Windows keeps for a device is told the same way.
TEST(NamesThatCannotTravel, DeviceNamesAreToldOnce) {
    ZEP_POSIX_BUILD_ONLY();  // Windows makes no such names
    for (const std::string name : {"CON.txt", "aux.c", "nul", "COM1.log", "lpt9 .txt"}) {
        TempDir dir;
        write_file(dir / name, pattern(300));
        const Result r = run_zep(dir.path(), {"c", name, "200"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "\nZEP: " + name +
                             ": Windows keeps this name for a device (CON, PRN, AUX, NUL, COM0-9, "
                             "LPT0-9, CONIN$, CONOUT$, with any extension) and will not paste the "
                             "set: rename the file and cut again before the set travels")
            << name;
    }
    TempDir dir;
    write_file(dir / "console.txt", pattern(300));
    EXPECT_EQ(run_zep(dir.path(), {"c", "console.txt", "200"}).err, "");
}

TEST(NamesThatCannotTravel, AnOrdinaryNameHearsNothing) {
    TempDir dir;
    write_file(dir / "Ann Müller.txt", pattern(300));
    const Result r = run_zep(dir.path(), {"c", "Ann Müller.txt", "200"}, kUtf8);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// The prefix an earlier version gave the set of "Ann Müller": six bytes,
// split character and all. It is printed as those bytes; on disk ZEP.EXE
// finds it in code page 437, as Windows shows such a name.
const std::string kOldPrefix = "Ann M\xC3";

std::string old_on_disk(const std::string& rest) {
    return (under_runner() ? "Ann M├" : kOldPrefix) + rest;
}

TEST(OldRuleSets, ArePastedAndTheirFormIsKept) {
    TempDir dir;
    const std::string source = pattern(300);
    write_file(dir / old_on_disk("00.ZEP"),
               header("Ann Müller", 2, 0, 200) + source.substr(0, 181));
    write_file(dir / old_on_disk("01.ZEP"), header("Ann Müller", 2, 1, 138) + source.substr(181));
    const Result r = run_zep(dir.path(), {"p", "Ann Müller"}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("Ann Müller") + paste_line(kOldPrefix + "00.ZEP", 200) +
                         paste_line(kOldPrefix + "01.ZEP", 138) + success());
    EXPECT_EQ(read_file(dir / "Ann Müller"), source);
}

// Once chunk 00 is found under one form, a missing later chunk is asked
// for under that same form.
TEST(OldRuleSets, AMissingLaterChunkIsAskedForInTheFormFound) {
    TempDir dir;
    write_file(dir / old_on_disk("00.ZEP"), header("Ann Müller", 2, 0, 200) + pattern(181));
    // The current form's chunk 01 belongs to another set.
    write_file(dir / "Ann M001.ZEP", header("Ann Müller", 2, 1, 119) + pattern(100));
    const Result r = run_zep(dir.path(), {"p", "Ann Müller"}, utf8_with_input("a\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, missing(kOldPrefix + "01.ZEP") + kPasteFailed);
}

TEST(OldRuleSets, WhileChunkZeroIsMissingTheQuestionNamesTheCurrentFormAndRetryTriesBoth) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    PtySession paste(dir.path(), {"p", "Ann Müller"});
    ASSERT_TRUE(paste.wait_for_question(on_terminal(missing("Ann M000.ZEP"))));
    write_file(dir / old_on_disk("00.ZEP"), header("Ann Müller", 1, 0, 119) + pattern(100));
    paste.send("r\r");
    EXPECT_EQ(paste.finish(), 0) << paste.output();
    EXPECT_EQ(read_file(dir / "Ann Müller"), pattern(100));
}

// With chunk 00 lost under both forms, the set is read under the form whose
// companion is there; a companion of the other form beside it is not the
// set's.
TEST(OldRuleSets, ALostChunkZeroIsRebuiltUnderTheFormItsCompanionHas) {
    ZEP_POSIX_BUILD_ONLY();  // the old form's name as Linux keeps it
    TempDir dir;
    write_file(dir / "Ann Müller", pattern(300, 5));
    ASSERT_EQ(run_zep(dir.path(), {"c", "Ann Müller", "200"}).status, 0);
    ASSERT_EQ(::unlink((dir / "Ann Müller").c_str()), 0);
    ASSERT_EQ(run_zep(dir.path(), {"r", "Ann Müller"}).status, 0);
    const std::string chunk = read_file(dir / "Ann M000.ZEP");
    ASSERT_EQ(::unlink((dir / "Ann M000.ZEP").c_str()), 0);
    write_file(dir / (kOldPrefix + ".SUM"), std::string(64, 'a') + "  " + kOldPrefix + "00.ZEP\n" +
                                                std::string(64, 'b') + "  Other\n");
    const Result r = run_zep(dir.path(), {"r", "Ann Müller"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCHUNK REBUILT:\tAnn M000.ZEP"), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(dir / "Ann M000.ZEP") == chunk);
}

// Both forms there: the one whose header belongs to the typed name wins,
// and the current form when that does not decide.
struct BothFormsCase {
    const char* name;
    std::string current_name;  // what the current form's header stores
    std::string old_name;      // what the old form's header stores
    bool old_wins;
};

class BothForms : public ::testing::TestWithParam<BothFormsCase> {};

TEST_P(BothForms, TheSetOfTheTypedNameWins) {
    const BothFormsCase& c = GetParam();
    TempDir dir;
    write_file(dir / "Ann M000.ZEP", header(c.current_name, 1, 0, 119) + pattern(100, 1));
    write_file(dir / old_on_disk("00.ZEP"), header(c.old_name, 1, 0, 119) + pattern(100, 2));
    const Result r = run_zep(dir.path(), {"p", "Ann Müller"}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& rebuilt = c.old_wins ? c.old_name : c.current_name;
    EXPECT_EQ(r.out, main_lines(rebuilt) +
                         paste_line((c.old_wins ? kOldPrefix : "Ann M0") + "00.ZEP", 119) +
                         success());
    EXPECT_EQ(read_file(dir / rebuilt), pattern(100, c.old_wins ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BothForms,
    ::testing::Values(BothFormsCase{"OnlyTheOldBelongs", "Other", "Ann Müller", true},
                      BothFormsCase{"OnlyTheCurrentBelongs", "Ann Müller", "Other", false},
                      BothFormsCase{"BothBelongTakesTheCurrent", "Ann Müller", "Ann Müller", false},
                      BothFormsCase{"NeitherTakesTheCurrent", "Other", "Another", false}),
    RowName());

// A crafted chunk 00 that names a chunk of its own set: the paste would
// create it, open it as that chunk and copy the file onto its own end.
struct OwnChunkCase {
    const char* name;
    std::string typed;
    std::string stored;
};

class RebuiltAsOwnChunk : public ::testing::TestWithParam<OwnChunkCase> {};

TEST_P(RebuiltAsOwnChunk, IsRefusedBeforeAnyQuestion) {
    const OwnChunkCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "SUB").c_str(), 0755), 0);
    const std::string at = c.typed.starts_with("SUB/") ? "SUB/" : "";
    write_file(dir / (at + "R0000000.ZEP"), header(c.stored, 2, 0, 100) + pattern(81));
    const Result r = run_zep(dir.path(), {"p", c.typed}, with_input("y\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines(c.stored));
    EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kPasteFailed);
    EXPECT_EQ(list_dir(dir.path()), at.empty() ? "R0000000.ZEP SUB" : "SUB");
}

INSTANTIATE_TEST_SUITE_P(Table, RebuiltAsOwnChunk,
                         ::testing::Values(OwnChunkCase{"NextChunk", "R.TXT", "R0000001.ZEP"},
                                           OwnChunkCase{"LastChunkName", "R.TXT", "R0000099.ZEP"},
                                           OwnChunkCase{"AnyCase", "R.TXT", "r0000001.zep"},
                                           OwnChunkCase{"ChunksInAnotherDirectory", "SUB/R.TXT",
                                                        "R0000001.ZEP"}),
                         RowName());

}  // namespace
}  // namespace zep::test
