// ZEP t FILE: the set the paste would read, checked and reported chunk by
// chunk, with nothing written and nothing asked. Runs against ZEP.EXE under
// wine too.
#include <sys/stat.h>

#include <functional>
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

// Closes standard error for a failing test run. Table rows leave it out of their err field,
// because the test body appends it; the tests written out by hand append it themselves.
const std::string kTestFailed = "\nTerminal Error in TEST!!!! PROCESS TERMINATED...";
// The name "Ann Müller" has a letter outside ASCII, so the run that uses these options gets a
// UTF-8 locale whatever the machine's own is.
const RunOptions kUtf8{.env = {"LC_ALL=C.UTF-8"}};

// The line breaks lead, so lines join in report order with nothing between them. The size is the
// one in the chunk's header, counting its 19 header bytes, not the length on disk: a chunk of 38
// data bytes shows 57, and one cut off at 900 bytes still shows 1000. A missing chunk has no size
// to show, so those rows spell out their line.
std::string checked(const std::string& chunk, long size, const std::string& word = "OK") {
    return "\nCHECKED:\t" + chunk + "\tTARGETSIZE:\t" + std::to_string(size) + "\t" + word;
}

// Takes the size as text because a report may have no number to give: when the last chunk's header
// cannot be used, the line says UNKNOWN.
std::string summary(int chunks, const std::string& size, const std::string& checksums) {
    return "\nCHUNKS:\t" + std::to_string(chunks) + "\tORIGINAL SIZE:\t" + size + "\tCHECKSUMS:\t" +
           checksums;
}

// This overload also keeps summary(0, 0, ...) correct. A literal 0 converts to std::string as a
// null pointer, which is undefined behaviour; with a long overload present, the integer conversion
// wins.
std::string summary(int chunks, long size, const std::string& checksums) {
    return summary(chunks, std::to_string(size), checksums);
}

// README.TXT, 2,000 bytes, cut by the program at 1,000: chunks of 1,000,
// 1,000 and 57 bytes, and README.SUM.
void cut_readme(const TempDir& dir, std::uint32_t seed = 1) {
    // A target size of 1,000 leaves 981 data bytes after the 19-byte header, so 2,000 bytes make
    // 981 + 981 + 38, and the last chunk is 38 + 19 = 57 bytes long. Another seed changes the data
    // but neither the headers nor the lengths.
    cut_set(dir.path(), "README.TXT", pattern(2000, seed), "1000");
}

// One damaged or whole set and its exact report. The err field does double duty: when it is empty,
// the test body also expects status 0 and the success line; otherwise it expects 255 and no
// success line.
struct TestCase {
    const char* name;
    // Gets an empty directory and must leave README's set there in the state to be tested. All
    // damage belongs here, since the snapshot is taken right after it.
    std::function<void(const TempDir&)> setup;
    std::string out;  // between the opening lines and the success line
    std::string err;  // empty for a set that passes
};

// Holds no state of its own: each row builds its set in a fresh directory, so rows can run alone
// or in any order.
class SetTest : public ::testing::TestWithParam<TestCase> {};

// Compares both streams whole instead of searching them, so an extra line, a missing one or a
// changed order fails the row.
TEST_P(SetTest, ReportsEveryChunkAndChangesNothing) {
    const TestCase& c = GetParam();
    TempDir dir;
    c.setup(dir);
    // Taken after the setup, so the damage counts as the starting state and whatever differs later
    // was done by the run.
    const auto before = snapshot(dir.path());
    // Nothing is asked: a question would read this and stop the run.
    const Result r = run_zep(dir.path(), {"t", "README.TXT"}, with_input("a\nr\n"));
    // The chunk lines and the summary are expected for failing sets too: a finding does not end
    // the report early. Only the success line depends on the verdict.
    EXPECT_EQ(r.out, main_lines("README.TXT") + c.out + (c.err.empty() ? success() : ""));
    EXPECT_EQ(r.err, c.err.empty() ? "" : c.err + kTestFailed);
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 255);
    // The snapshot holds names and contents, so a file added, removed or rewritten by the run
    // shows up here.
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Shared by the rows in which every chunk is reported OK, including the one whose last chunk has
// extra bytes but no companion to show it.
const std::string kWhole =
    checked("README00.ZEP", 1000) + checked("README01.ZEP", 1000) + checked("README02.ZEP", 57);

// Each row changes one thing in a set the program itself cut, except where two findings are meant
// to meet. Googletest needs the row names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, SetTest,
                         ::testing::
                             Values(TestCase{"WholeWithItsCompanion",
                                             [](const TempDir& dir) { cut_readme(dir); },
                                             kWhole + summary(3, 2000, "VERIFIED"), ""},
                                    TestCase{"WholeWithoutACompanion",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 // With no companion there are no digests to compare.
                                                 // That is no failure: the run still ends with status
                                                 // 0, and the summary just says NOT VERIFIED.
                                                 std::remove((dir / "README.SUM").c_str());
                                             },
                                             kWhole + summary(3, 2000, "NOT VERIFIED"), ""},
                                    TestCase{
                                        "MixedSet",
                                        [](const TempDir& dir) {
                                            cut_readme(dir);
                                            // A second cut of the same name and size but other
                                            // data. Its chunk 01 has the same header and length as
                                            // the one it replaces, so a digest alone can tell them
                                            // apart. The directory need only last until the copy
                                            // below is made.
                                            TempDir other;
                                            cut_readme(other, 2);
                                            write_file(dir / "README01.ZEP",
                                                       read_file(other / "README01.ZEP"));
                                        },
                                        checked("README00.ZEP", 1000) +
                                            checked("README01.ZEP", 1000, "CHECKSUM MISMATCH") +
                                            checked("README02.ZEP", 57) +
                                            summary(3, 2000, "FAILED"),
                                        "\nCHECKSUM MISMATCH:\tREADME01.ZEP"},
                                    TestCase{
                                        "TruncatedChunk",
                                        [](const TempDir& dir) {
                                            cut_readme(dir);
                                            // Leaves 881 of the 981 data bytes under a header that
                                            // still claims 1,000. The digest is wrong as well, but
                                            // the chunk line gives the more exact finding,
                                            // TRUNCATED, and the summary says FAILED.
                                            write_file(
                                                dir / "README01.ZEP",
                                                read_file(dir / "README01.ZEP").substr(0, 900));
                                        },
                                        checked("README00.ZEP", 1000) +
                                            checked("README01.ZEP", 1000, "TRUNCATED") +
                                            checked("README02.ZEP", 57) +
                                            summary(3, 2000, "FAILED"),
                                        "\nCHUNK TRUNCATED:\tREADME01.ZEP"},
                                    TestCase{"MissingChunk",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 // The companion stays, yet the summary says NOT
                                                 // VERIFIED and not FAILED: the chunks that are there
                                                 // match their digests, and the absent one has
                                                 // nothing to compare. The chunk after the gap is
                                                 // still checked.
                                                 std::remove((dir / "README01.ZEP").c_str());
                                             },
                                             checked("README00.ZEP", 1000) +
                                                 "\nCHECKED:\tREADME01.ZEP\tMISSING" +
                                                 checked("README02.ZEP", 57) +
                                                 summary(3, 2000, "NOT VERIFIED"),
                                             "\nCHUNK MISSING:\tREADME01.ZEP"},
                                    TestCase{
                                        "HeadersDisagreeOnTheCount",
                                        [](const TempDir& dir) {
                                            cut_readme(dir);
                                            // Without the companion the headers are the sole
                                            // evidence, so the finding must come from chunk 01
                                            // counting 4 chunks where chunk 00 counts 3.
                                            std::remove((dir / "README.SUM").c_str());
                                            write_file(
                                                dir / "README01.ZEP",
                                                header("README.TXT", 4, 1, 1000) +
                                                    read_file(dir / "README01.ZEP").substr(19));
                                        },
                                        checked("README00.ZEP", 1000) +
                                            checked("README01.ZEP", 1000, "ANOTHER SET") +
                                            checked("README02.ZEP", 57) +
                                            summary(3, 2000, "NOT VERIFIED"),
                                        "\nCHUNK OF ANOTHER SET:\tREADME01.ZEP"},
                                    TestCase{
                                        "NumberOutOfSequence",
                                        [](const TempDir& dir) {
                                            cut_readme(dir);
                                            std::remove((dir / "README.SUM").c_str());
                                            // The last chunk now says it is number 1 and not 2.
                                            // The original's size depends on the last chunk, 2 *
                                            // 981 + 38 = 2,000, so with that header rejected the
                                            // summary shows UNKNOWN. Rows that damage chunk 01
                                            // still show 2,000.
                                            write_file(
                                                dir / "README02.ZEP",
                                                header("README.TXT", 3, 1, 57) +
                                                    read_file(dir / "README02.ZEP").substr(19));
                                        },
                                        checked("README00.ZEP", 1000) +
                                            checked("README01.ZEP", 1000) +
                                            checked("README02.ZEP", 57, "OUT OF SEQUENCE") +
                                            summary(3, "UNKNOWN", "NOT VERIFIED"),
                                        "\nCHUNK OUT OF SEQUENCE:\tREADME02.ZEP"},
                                    TestCase{"ChunkOfTheWrongSize",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 std::remove((dir / "README.SUM").c_str());
                                                 // Header and data are cut down together, 19 + 971 =
                                                 // 990, so the chunk agrees with itself and is not
                                                 // truncated. It is wrong only beside chunk 00, which
                                                 // says 1,000 for every chunk before the last.
                                                 write_file(dir / "README01.ZEP",
                                                            header("README.TXT", 3, 1, 990) +
                                                                read_file(dir / "README01.ZEP")
                                                                    .substr(19, 971));
                                             },
                                             checked("README00.ZEP", 1000) +
                                                 checked("README01.ZEP", 990, "WRONG SIZE") +
                                                 checked("README02.ZEP", 57) +
                                                 summary(3, 2000, "NOT VERIFIED"),
                                             "\nCHUNK OF WRONG SIZE:\tREADME01.ZEP"},
                                    // The paste ignores bytes after a chunk's data: a finding only
                                    // where the companion says the chunk ended there.
                                    TestCase{"LongerChunkWithItsCompanion",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 // The file grows from 57 to 61 bytes under an
                                                 // unchanged header. The chunk line says TOO LONG,
                                                 // not CHECKSUM MISMATCH, though the summary counts
                                                 // it as FAILED.
                                                 write_file(
                                                     dir / "README02.ZEP",
                                                     read_file(dir / "README02.ZEP") + "more");
                                             },
                                             checked("README00.ZEP", 1000) +
                                                 checked("README01.ZEP", 1000) +
                                                 checked("README02.ZEP", 57, "TOO LONG") +
                                                 summary(3, 2000, "FAILED"),
                                             "\nCHUNK TOO LONG:\tREADME02.ZEP"},
                                    TestCase{"LongerChunkWithoutACompanion",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 // The same four extra bytes as in the row above, but
                                                 // with nothing to say where the chunk ended, the set
                                                 // passes with the report of a whole one.
                                                 std::remove((dir / "README.SUM").c_str());
                                                 write_file(
                                                     dir / "README02.ZEP",
                                                     read_file(dir / "README02.ZEP") + "more");
                                             },
                                             kWhole + summary(3, 2000, "NOT VERIFIED"), ""},
                                    TestCase{"ChunkZeroMissing", [](const TempDir&) {},
                                             "\nCHECKED:\tREADME00.ZEP\tMISSING" +
                                                 summary(0, 0, "NOT VERIFIED"),
                                             "\nCHUNK MISSING:\tREADME00.ZEP"},
                                    // The companion still says what the set is: its other chunks
                                    // are checked against the lowest one there.
                                    TestCase{"ChunkZeroMissingBesideItsCompanion",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 // Compare the last row, where the companion goes
                                                 // too: there the count and size drop to 0 and chunks
                                                 // 01 and 02 are not even listed.
                                                 std::remove((dir / "README00.ZEP").c_str());
                                             },
                                             "\nCHECKED:\tREADME00.ZEP\tMISSING" +
                                                 checked("README01.ZEP", 1000) +
                                                 checked("README02.ZEP", 57) +
                                                 summary(3, 2000, "NOT VERIFIED"),
                                             "\nCHUNK MISSING:\tREADME00.ZEP"},
                                    TestCase{"ChunkZeroMissingAndAnotherDamaged",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 std::remove((dir / "README00.ZEP").c_str());
                                                 std::string bytes =
                                                     read_file(dir / "README02.ZEP");
                                                 // Byte 30 is past the 19 header bytes, so header and
                                                 // length stay right and only the digest differs. Two
                                                 // findings now meet: the error names the first, the
                                                 // missing chunk 00, while the summary turns from NOT
                                                 // VERIFIED to FAILED.
                                                 bytes[30] = static_cast<char>(bytes[30] ^ 1);
                                                 write_file(dir / "README02.ZEP", bytes);
                                             },
                                             "\nCHECKED:\tREADME00.ZEP\tMISSING" +
                                                 checked("README01.ZEP", 1000) +
                                                 checked("README02.ZEP", 57, "CHECKSUM MISMATCH") +
                                                 summary(3, 2000, "FAILED"),
                                             "\nCHUNK MISSING:\tREADME00.ZEP"},
                                    TestCase{"ChunkZeroMissingWithoutACompanion",
                                             [](const TempDir& dir) {
                                                 cut_readme(dir);
                                                 std::remove((dir / "README00.ZEP").c_str());
                                                 // Chunks 01 and 02 are still on disk, but with
                                                 // neither chunk 00 nor the companion nothing defines
                                                 // the set, so the report stops at the missing chunk.
                                                 std::remove((dir / "README.SUM").c_str());
                                             },
                                             "\nCHECKED:\tREADME00.ZEP\tMISSING" +
                                                 summary(0, 0, "NOT VERIFIED"),
                                             "\nCHUNK MISSING:\tREADME00.ZEP"}),
                         zep::test::RowName());

// The prefix an earlier version gave the set of "Ann Müller", as it is
// found on disk (ZEP.EXE reads it in code page 437).
const std::string kOldPrefix = "Ann M\xC3";

// A plain TEST may share the name SetTest: it does not derive from the class above, and googletest
// registers the table's tests as Table/SetTest.
TEST(SetTest, AnOldRuleSetIsFoundAsThePasteFindsIt) {
    TempDir dir;
    // The prefix ends after six bytes, in the middle of the two-byte ü (C3 BC). Code page 437
    // shows a lone C3 as ├, so under the runner the file must be created with that character in
    // its name.
    const std::string on_disk = under_runner() ? "Ann M├" : kOldPrefix;
    const std::string source = pattern(300);
    // The sizes fit the split: 19 + 181 = 200 here and 19 + 119 = 138 for the last chunk, together
    // 300 data bytes.
    write_file(dir / (on_disk + "00.ZEP"), header("Ann Müller", 2, 0, 200) + source.substr(0, 181));
    write_file(dir / (on_disk + "01.ZEP"), header("Ann Müller", 2, 1, 138) + source.substr(181));
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"t", "Ann Müller"}, kUtf8);
    EXPECT_EQ(r.status, 0) << r.err;
    // The report is expected to hold the raw C3 byte in both environments, even where the name on
    // disk was written with ├.
    EXPECT_EQ(r.out, main_lines("Ann Müller") + checked(kOldPrefix + "00.ZEP", 200) +
                         checked(kOldPrefix + "01.ZEP", 138) + summary(2, 300, "NOT VERIFIED") +
                         success());
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A set the paste would refuse to rebuild is no whole set either.
TEST(SetTest, ANameThePasteWouldRefuseFailsTheTest) {
    TempDir dir;
    // A sound set of one chunk, 19 + 100 = 119 bytes. Its fault is the name in the header, which
    // has the form of this set's own chunk 01. No such file exists here, and the set is refused
    // all the same.
    write_file(dir / "README00.ZEP", header("README01.ZEP", 1, 0, 119) + pattern(100));
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(r.status, 255);
    // The opening lines show the name from the header, not the one typed. The chunk itself is OK
    // and the summary is printed; the refusal shows in the absent success line, the error and the
    // status.
    EXPECT_EQ(r.out, main_lines("README01.ZEP") + checked("README00.ZEP", 119) +
                         summary(1, 100, "NOT VERIFIED"));
    EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kTestFailed);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Rebuilt under its companion's name (in another case), the set would
// write over the file it is checked by: the paste refuses it, and so the
// test fails it.
TEST(SetTest, ARebuiltNameThatIsTheCompanionFailsTheTestAsThePaste) {
    TempDir dir;
    write_file(dir / "README00.ZEP", header("readme.sum", 1, 0, 119) + pattern(100));
    // The companion is valid for its chunk, so no checksum finding can hide the refusal. The names
    // differ in case, README.SUM on disk and readme.sum in the header, so an exact comparison
    // would miss the clash.
    write_file(dir / "README.SUM", sum_lines(dir, {"README00.ZEP"}, "readme.sum"));
    const auto before = snapshot(dir.path());
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(test.status, 255);
    EXPECT_EQ(test.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kTestFailed);
    // Given no input, since the refusal must come without a question. The snapshot from before
    // both runs then shows that neither wrote over the companion.
    const Result paste = run_zep(dir.path(), {"p", "README.TXT"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kPasteFailed);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(SetTest, TheLetterIsTakenInEitherCaseWithExactlyOneName) {
    TempDir dir;
    cut_readme(dir);
    EXPECT_EQ(run_zep(dir.path(), {"T", "README.TXT"}).status, 0);
    // A size belongs to the cut. Given to the test it is one argument too many, and the usage text
    // goes to standard output, not to standard error.
    const Result extra = run_zep(dir.path(), {"t", "README.TXT", "1000"});
    EXPECT_EQ(extra.status, 255);
    EXPECT_EQ(extra.out, kUsage);
}

// A cut writes its chunks into the current directory; the test, the
// paste and the repair of the same path look in the path's. Where only the
// current directory holds chunk 00, each says so with the command that
// finds it.
TEST(WhereTheChunksAre, EachCommandPointsToTheCurrentDirectory) {
    TempDir dir;
    // Two sibling directories keep the original and its chunks apart: the cut runs in work but
    // reads ../src/x.iso, so src never gets a chunk.
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "work").c_str(), 0755), 0);
    write_file(dir / "src/x.iso", pattern(3000, 4));
    const std::string work = dir / "work";
    ASSERT_EQ(run_zep(work, {"c", "../src/x.iso", "1000"}).status, 0);
    // The short name x is filled up with zeros to six characters before the two-digit chunk
    // number, which gives x00000 + 00.
    const std::string missing_zero = "../src/x0000000.ZEP";
    // Ends just before the command letter, so each command adds its own letter and the bare file
    // name, the form that works from the current directory.
    const std::string pointer =
        "\nZEP: " + missing_zero + ": the chunks are in the current directory: ZEP ";
    const Result test = run_zep(work, {"t", "../src/x.iso"});
    EXPECT_EQ(test.err, "\nCHUNK MISSING:\t" + missing_zero + pointer + "t x.iso" + kTestFailed);
    const Result paste = run_zep(work, {"p", "../src/x.iso"}, with_input("a\n"));
    // Here the pointer comes before the line on the missing chunk; the test and the repair print
    // it after theirs. The paste is also the one command of the three that is given an answer to
    // read.
    EXPECT_EQ(paste.err, pointer + "p x.iso" + missing(missing_zero) + kPasteFailed);
    const Result repair = run_zep(work, {"r", "../src/x.iso"});
    EXPECT_EQ(repair.err, "\nCHUNK MISSING:\t" + missing_zero + pointer + "r x.iso" +
                              "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED...");
    // Found where they are, nothing is added.
    EXPECT_EQ(run_zep(work, {"t", "x.iso"}).err, "");
}

}  // namespace
}  // namespace zep::test
