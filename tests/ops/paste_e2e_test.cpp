/*
 * Runs the real program to paste chunk sets back together and checks its exit status, both output
 * streams and the files it leaves. Sets come from two sources: the program's own cut, for round
 * trips and for sets that lose a chunk, and headers and bytes written by hand, for states a normal
 * cut would not leave. Each run has a temporary directory of its own, so listings and file
 * contents can be compared exactly. Questions are answered through prepared input, or through a
 * terminal session where a file has to change while the program waits.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Cuts `source` (written as `name` in `dir`) with the real program, then
// removes the source so that the paste can create it afresh.
void cut(const TempDir& dir, const std::string& name, const std::string& source, long targsize) {
    // The size includes the 19-byte header, so a chunk carries targsize - 19 bytes of the source:
    // 981 for 1000, 81 for 100. The expected sizes and partial contents in the tests follow from
    // this.
    cut_set(dir.path(), name, source, std::to_string(targsize), Original::removed);
}

// 2000 bytes at 1000 per chunk split into 981, 981 and 38; the last chunk is therefore 38 + 19 =
// 57 bytes long.
TEST(Paste, TheThreeChunkExample) {
    TempDir dir;
    const std::string source = pattern(2000);
    cut(dir, "README.TXT", source, 1000);
    // The command letter works in either case. The second round pastes the same chunks again, so
    // the file rebuilt by the first has to go, or the replace question would come up; in the first
    // round there is nothing to remove.
    for (const char* type : {"p", "P"}) {
        ::unlink((dir / "README.TXT").c_str());
        const Result r = run_zep(dir.path(), {type, "README.TXT"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The chunk lines are written out here instead of being built by main_lines and
        // paste_line, so this test holds the exact wording even if those helpers change.
        EXPECT_EQ(r.out,
                  "\nMain file:\tREADME.TXT\nSizeof HEADER:\t19"
                  "\nOUTFILENAME:\tREADME00.ZEP\tTARGETSIZE:\t1000\tGood Openning..."
                  "\nOUTFILENAME:\tREADME01.ZEP\tTARGETSIZE:\t1000\tGood Openning..."
                  "\nOUTFILENAME:\tREADME02.ZEP\tTARGETSIZE:\t57\tGood Openning..." +
                      success());
        EXPECT_EQ(read_file(dir / "README.TXT"), source);
    }
}

// One source and the chunk size to cut it at; targsize counts the header too, which is why some
// rows add 19 to the number of source bytes they want in a chunk.
struct RoundTrip {
    const char* name;
    std::string source;
    long targsize;
};

class PasteRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PasteRoundTrip, GivesBackTheFileThatWasCut) {
    const RoundTrip& c = GetParam();
    TempDir dir;
    cut(dir, "ORIG.DAT", c.source, c.targsize);
    // Taken after the cut has removed the original, so the later comparison shows that the paste
    // adds the rebuilt file and neither deletes a chunk nor leaves another file behind.
    const std::string chunks_before = list_dir(dir.path());
    const Result r = run_zep(dir.path(), {"p", "ORIG.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Compared inside EXPECT_TRUE so that a mismatch does not print both strings, which run to
    // 3,000,000 bytes in the largest row.
    EXPECT_TRUE(read_file(dir / "ORIG.DAT") == c.source);
    // Putting the name in front works because ORIG.DAT sorts before the set's own names: the dot
    // comes before the digits of ORIG0000.ZEP.
    EXPECT_EQ(list_dir(dir.path()), "ORIG.DAT " + chunks_before);
}

// Each round gives 261 bytes: all 256 values, then line ends and 0x1A bytes, which a Windows
// stream in text mode would translate or take for the end of the file. Any file opened in the
// wrong mode there would change the result.
std::string every_byte(int rounds) {
    std::string bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
        bytes += "\r\n\x1a\x1a\r";
    }
    return bytes;
}

// At size 100 a chunk holds 81 source bytes: 81 fill one chunk exactly, 82 spill a single byte
// into a second, and 8100 need all hundred numbers from 00 to 99. The block rows put 32766, 32767
// and 32768 source bytes into a chunk, one below, at and one above a full block. EveryByteValue
// has 2349 bytes in chunks of 131, so the chunk borders fall at different places in the 261-byte
// rounds.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteRoundTrip,
    ::testing::Values(RoundTrip{"OneByte", "x", 100}, RoundTrip{"EightyOne", pattern(81), 100},
                      RoundTrip{"EightyTwo", pattern(82), 100},
                      RoundTrip{"BlockLessOnePerChunk", pattern(100000), 32766 + 19},
                      RoundTrip{"FullBlockPerChunk", pattern(3 * 32767 + 5), 32767 + 19},
                      RoundTrip{"BlockAndOnePerChunk", pattern(3 * 32768), 32768 + 19},
                      RoundTrip{"HundredChunks", pattern(8100), 100},
                      RoundTrip{"EveryByteValue", every_byte(9), 150},
                      RoundTrip{"LargeChunks", pattern(3'000'000), 1'000'000}),
    zep::test::RowName());

// The keys are the whole standard input. A bare "y" without a line end does not count as a yes:
// input that ends there has to leave the old file alone.
struct ReplaceCase {
    const char* name;
    const char* keys;
    bool replaced;
};

class PasteReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(PasteReplace, AsksBeforeReplacingTheRebuiltFile) {
    const ReplaceCase& c = GetParam();
    TempDir dir;
    const std::string source = pattern(2000);
    cut(dir, "README.TXT", source, 1000);
    // Written after the cut, which removed the original, so that the paste finds a file in its way
    // whose contents differ from what it would rebuild.
    write_file(dir / "README.TXT", "older version");
    const Result r = run_zep(dir.path(), {"p", "README.TXT"}, with_input(c.keys));
    const std::string asked = main_lines("README.TXT") + kAskRebuilt;
    if (c.replaced) {
        EXPECT_EQ(r.status, 0);
        // The answer is echoed as the key followed by a backspace, and the chunk lines come only
        // after it: no chunk is reported before the question is settled.
        EXPECT_EQ(r.out, asked + "Y\b" + paste_line("README00.ZEP", 1000) +
                             paste_line("README01.ZEP", 1000) + paste_line("README02.ZEP", 57) +
                             success());
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir / "README.TXT"), source);
    } else {
        EXPECT_EQ(r.status, 255);
        // Only the beginning is compared, so that one check serves both a refusal and an input
        // that ends before the answer is complete.
        EXPECT_TRUE(r.out.starts_with(asked)) << r.out;
        EXPECT_EQ(r.err, kPasteFailed);
        EXPECT_EQ(read_file(dir / "README.TXT"), "older version");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PasteReplace,
                         ::testing::Values(ReplaceCase{"Yes", "Y\r", true},
                                           ReplaceCase{"Quit", "q\r", false},
                                           ReplaceCase{"EndedInput", "y", false}),
                         zep::test::RowName());

// The directory typed with the name says where the chunks are; the rebuilt file takes the header's
// name and goes into the current directory.
TEST(Paste, ChunksFromAnotherDirectoryRebuildHere) {
    TempDir dir;
    ::mkdir((dir / "SUB").c_str(), 0755);
    const std::string source = pattern(2000);
    write_file(dir / "SUB/README.TXT", source);
    // The cut runs inside SUB, so its chunks are made there.
    ASSERT_EQ(run_zep(dir / "SUB", {"c", "README.TXT", "1000"}).status, 0);
    ::unlink((dir / "SUB/README.TXT").c_str());
    const Result r = run_zep(dir.path(), {"p", "SUB/README.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, main_lines("README.TXT") + paste_line("SUB/README00.ZEP", 1000) +
                         paste_line("SUB/README01.ZEP", 1000) + paste_line("SUB/README02.ZEP", 57) +
                         success());
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
    // The set and its companion are still there, and README.TXT is not among them: nothing was
    // rebuilt beside the chunks.
    EXPECT_EQ(list_dir(dir / "SUB"), "README.SUM README00.ZEP README01.ZEP README02.ZEP");
}

// Retry in either case, as the question shows it, then abort in either.
TEST(Paste, MissingChunkAbortedKeepsThePartialFile) {
    for (const std::string keys : {"rA", "Ra"}) {
        TempDir dir;
        const std::string source = pattern(2000);
        cut(dir, "README.TXT", source, 1000);
        ::unlink((dir / "README01.ZEP").c_str());
        // Each answer is a line of its own: "rA" becomes "r", line end, "A", line end. The first
        // line retries and the second aborts.
        const std::string input = {keys[0], '\n', keys[1], '\n'};
        const Result r = run_zep(dir.path(), {"p", "README.TXT"}, with_input(input));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, main_lines("README.TXT") + paste_line("README00.ZEP", 1000) + keys[0] +
                             "\b" + keys[1] + "\b");
        // The question appears twice because the retry looks for the chunk again and still does
        // not find it.
        EXPECT_EQ(r.err, missing("README01.ZEP") + missing("README01.ZEP") + kPasteFailed) << keys;
        // Chunk 00 had been copied before the gap was met, so its 1000 - 19 = 981 source bytes
        // stay in the file after the abort.
        EXPECT_EQ(read_file(dir / "README.TXT"), source.substr(0, 981));
    }
}

// Prepared input could not test this: the chunk has to be absent when the program asks and present
// before it reads the answer, so the test needs to act between the two.
TEST(Paste, MissingChunkRetriedOnATerminalAfterItIsPutBack) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    const std::string source = pattern(2000);
    cut(dir, "README.TXT", source, 1000);
    // Moved aside and not deleted, so that the same bytes can come back under the chunk's name.
    ASSERT_EQ(::rename((dir / "README01.ZEP").c_str(), (dir / "away").c_str()), 0);
    PtySession session(dir.path(), {"p", "README.TXT"});
    // Waiting for the question proves that the program has already missed the chunk. If the file
    // were put back earlier, the paste might find it at once and never ask.
    ASSERT_TRUE(session.wait_for_question("[R]etry,[A]bort:"));
    ASSERT_EQ(::rename((dir / "away").c_str(), (dir / "README01.ZEP").c_str()), 0);
    // A carriage return is what the Enter key sends on a terminal. The chunk is back by now, so
    // the retry succeeds.
    session.send("r\r");
    EXPECT_EQ(session.finish(), 0);
    // A terminal shows both output streams as one, so the question about the missing chunk stands
    // in its place between the lines for chunks 00 and 01.
    EXPECT_EQ(session.output(),
              on_terminal(main_lines("README.TXT") + paste_line("README00.ZEP", 1000) +
                          missing("README01.ZEP") + "r\b" + paste_line("README01.ZEP", 1000) +
                          paste_line("README02.ZEP", 57) + success(true)));
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
}

// The five letters of EMPTY are filled up with a 0 to six before the two-digit number, which gives
// EMPTY000.ZEP. The empty listing shows that no output file is created before chunk 00 has been
// found.
TEST(Paste, NothingToPasteAsksForChunkZero) {
    TempDir dir;
    const Result r = run_zep(dir.path(), {"p", "EMPTY.TXT"}, with_input("a\r"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "a\b");
    EXPECT_EQ(r.err, missing("EMPTY000.ZEP") + kPasteFailed);
    EXPECT_EQ(list_dir(dir.path()), "");
}

// Chunk sets made by hand, to show what the paste does with what it finds.
struct Chunk {
    std::string file;   // name of the chunk file
    std::string bytes;  // its whole contents
};

// out and err leave out the closing text: the test adds the success message or the paste failure
// according to status. An empty rebuilt means that R.TXT must not exist, which is different from
// existing with no contents.
struct CraftedCase {
    const char* name;
    std::vector<Chunk> chunks;
    int status;
    std::string out;
    std::string err;
    std::optional<std::string> rebuilt;  // contents of R.TXT afterwards, if it exists
};

class PasteCrafted : public ::testing::TestWithParam<CraftedCase> {};

// The typed name is always R.TXT, so the set is looked for as R0000000.ZEP onwards whatever name
// its headers hold.
TEST_P(PasteCrafted, FollowsTheHeaders) {
    const CraftedCase& c = GetParam();
    TempDir dir;
    for (const auto& chunk : c.chunks) {
        write_file(dir / chunk.file, chunk.bytes);
    }
    // No row expects a question. Should one come up, the "y" answers it and its echo makes the
    // output differ from the expected text.
    const Result r = run_zep(dir.path(), {"p", "R.TXT"}, with_input("y\r"));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out + (c.status == 0 ? success() : ""));
    EXPECT_EQ(r.err, c.err + (c.status == 0 ? "" : kPasteFailed));
    if (!c.rebuilt) {
        EXPECT_FALSE(exists(dir / "R.TXT"));
    } else {
        EXPECT_EQ(read_file(dir / "R.TXT"), *c.rebuilt);
    }
    // Checked after failures and successes alike: a paste reads its chunks and must not write to
    // them, even when a header names one of them as the file to rebuild.
    for (const auto& chunk : c.chunks) {
        EXPECT_EQ(read_file(dir / chunk.file), chunk.bytes) << chunk.file << " was changed";
    }
}

// Filled differently, so that the rebuilt contents show which chunks were copied. With the header,
// 81 bytes make a chunk of 100 and 30 bytes one of 49, the sizes used in the headers of the table.
const std::string kA = pattern(81, 11);
const std::string kB = pattern(81, 12);
const std::string kC = pattern(30, 13);

// A fault in a later chunk leaves what chunk 00 gave, so rebuilt is kA; a refusal at chunk 00
// leaves no file. Another set, number or size is refused before the chunk's line is printed, while
// a size of 18 fails as a read error after it. In ChunkZeroNumberedOne no main file line appears
// and the output was never opened, so the first write of 81 bytes fails. The 13 characters of
// R.TXT/REBUILT fill the whole name field, and substr(13) keeps the rest of a normal header behind
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteCrafted,
    ::testing::Values(CraftedCase{"HeaderOnlyLastChunkAddsNothing",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 2, 1, 19)}},
                                  0,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100) +
                                      paste_line("R0000001.ZEP", 19),
                                  "",
                                  kA},
                      // Every chunk but the last is as long as chunk 00: one that is not
                      // would leave the rebuilt file short.
                      CraftedCase{"ShorterSizeMidSet",
                                  {{"R0000000.ZEP", header("R.TXT", 3, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 3, 1, 19)},
                                   {"R0000002.ZEP", header("R.TXT", 3, 2, 49) + kC}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OF WRONG SIZE:\tR0000001.ZEP",
                                  kA},
                      CraftedCase{"TargetBelowHeaderSize",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 2, 1, 18) + kB}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100) +
                                      paste_line("R0000001.ZEP", 18),
                                  "\n\tError in READING",
                                  kA},
                      CraftedCase{"ChunkLongerThanItsHeaderSays",
                                  {{"R0000000.ZEP", header("R.TXT", 1, 0, 49) + kA}},
                                  0,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 49),
                                  "",
                                  kA.substr(0, 30)},
                      CraftedCase{
                          "ChunkShorterThanItsHeaderSays",
                          {{"R0000000.ZEP", header("R.TXT", 2, 0, 100) + kA},
                           {"R0000001.ZEP", header("R.TXT", 2, 1, 100) + kC}},
                          255,
                          main_lines("R.TXT") + paste_line("R0000000.ZEP", 100) +
                              paste_line("R0000001.ZEP", 100),
                          "\n\tError in READING\nZEP: R0000001.ZEP: shorter than its header says",
                          kA},
                      CraftedCase{"ChunkOfAnotherSetWithTheRightNumber",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 0, 100) + kA},
                                   {"R0000001.ZEP", header("OTHER.BIN", 3, 1, 100) + kB},
                                   {"R0000002.ZEP", header("OTHER.BIN", 3, 2, 49) + kC}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OF ANOTHER SET:\tR0000001.ZEP",
                                  kA},
                      CraftedCase{"AnotherCountIsAnotherSet",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 3, 1, 100) + kB},
                                   {"R0000002.ZEP", header("R.TXT", 3, 2, 49) + kC}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OF ANOTHER SET:\tR0000001.ZEP",
                                  kA},
                      CraftedCase{"HigherNumberIsOutOfSequence",
                                  {{"R0000000.ZEP", header("R.TXT", 4, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 4, 2, 100) + kB},
                                   {"R0000003.ZEP", header("R.TXT", 4, 3, 49) + kC}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OUT OF SEQUENCE!!!",
                                  kA},
                      CraftedCase{"ChunkZeroNumberedOne",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 1, 100) + kA}},
                                  255,
                                  paste_line("R0000000.ZEP", 100),
                                  "\nORIGPTR.TELLP():\t-1\tActual:\t81\n\tError in WRITING",
                                  std::nullopt},
                      CraftedCase{"ShortChunkFile",
                                  {{"R0000000.ZEP", header("R.TXT", 2, 0, 100).substr(0, 10)}},
                                  255,
                                  "",
                                  "\n\tError in READING",
                                  std::nullopt},
                      CraftedCase{"NumberGoesBack",
                                  {{"R0000000.ZEP", header("R.TXT", 3, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 3, 0, 100) + kB}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OUT OF SEQUENCE!!!",
                                  kA},
                      CraftedCase{"NegativeNumber",
                                  {{"R0000000.ZEP", header("R.TXT", 3, -1, 100) + kA}},
                                  255,
                                  "",
                                  "\nCHUNK OUT OF SEQUENCE!!!",
                                  std::nullopt},
                      CraftedCase{"NumberPastNinetyNine",
                                  {{"R0000000.ZEP", header("R.TXT", 127, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R.TXT", 127, 99, 100) + kB}},
                                  255,
                                  main_lines("R.TXT") + paste_line("R0000000.ZEP", 100),
                                  "\nCHUNK OUT OF SEQUENCE!!!",
                                  kA},
                      CraftedCase{"SeparatorInName",
                                  {{"R0000000.ZEP", header("../R.TXT", 1, 0, 100) + kA}},
                                  255,
                                  main_lines("../R.TXT"),
                                  "\nUNSAFE FILE NAME IN HEADER!!!",
                                  std::nullopt},
                      CraftedCase{"BackslashInName",
                                  {{"R0000000.ZEP", header("A\\R.TXT", 1, 0, 100) + kA}},
                                  255,
                                  main_lines("A\\R.TXT"),
                                  "\nUNSAFE FILE NAME IN HEADER!!!",
                                  std::nullopt},
                      CraftedCase{"NameWithoutTerminatorIsThirteenBytes",
                                  {{"R0000000.ZEP", std::string("R.TXT/REBUILT") +
                                                        header("", 1, 0, 100).substr(13) + kA}},
                                  255,
                                  main_lines("R.TXT/REBUILT"),
                                  "\nUNSAFE FILE NAME IN HEADER!!!",
                                  std::nullopt},
                      CraftedCase{"ChunkNamedAsRebuiltFile",
                                  {{"R0000000.ZEP", header("R0000001.ZEP", 2, 0, 100) + kA},
                                   {"R0000001.ZEP", header("R0000001.ZEP", 2, 1, 100) + kB}},
                                  255,
                                  main_lines("R0000001.ZEP"),
                                  "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                  std::nullopt},
                      CraftedCase{"RebuiltFileIsTheChunkBeingRead",
                                  {{"R0000000.ZEP", header("R0000000.ZEP", 0, 0, 100) + kA}},
                                  255,
                                  main_lines("R0000000.ZEP"),
                                  "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                  std::nullopt}),
    zep::test::RowName());

// The header asks for a file called SUBDIR where a directory has that name. It counts as something
// already there, so the replace question comes first, and agreeing to it cannot make the directory
// writable as a file.
TEST(Paste, RebuiltNameNamingADirectory) {
    for (const char* keys : {"y\r", "q\r"}) {
        TempDir dir;
        write_file(dir / "R0000000.ZEP", header("SUBDIR", 1, 0, 100) + kA);
        ::mkdir((dir / "SUBDIR").c_str(), 0755);
        const Result r = run_zep(dir.path(), {"p", "R.TXT"}, with_input(keys));
        EXPECT_EQ(r.status, 255);
        // Both answers share this beginning; keys[0] is the echoed key, and the carriage return
        // after it is not echoed.
        const std::string asked = main_lines("SUBDIR") + kAskRebuilt + keys[0] + "\b";
        if (keys[0] == 'y') {
            // After a yes the chunk's line is still printed: the failure shows only when its 100 -
            // 19 = 81 bytes are to be written, with a position of -1 from the stream that did not
            // open.
            EXPECT_EQ(r.out, asked + paste_line("R0000000.ZEP", 100));
            EXPECT_EQ(r.err,
                      "\nORIGPTR.TELLP():\t-1\tActual:\t81\n\tError in WRITING" + kPasteFailed);
        } else {
            EXPECT_EQ(r.out, asked);
            EXPECT_EQ(r.err, kPasteFailed);
        }
        // With either answer the directory is still there and nothing has been put into it.
        EXPECT_EQ(list_dir(dir / "SUBDIR"), "");
    }
}

TEST(Paste, ControlBytesInTheNameShowAsQuestionMarksOnATerminal) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    // The escape byte starts a terminal sequence that clears the screen, so a name printed as it
    // stands would act on the user's terminal. The hex escape ends before the bracket, which is
    // not a hex digit.
    const std::string name = "a\x1b[2Jb";
    write_file(dir / "R0000000.ZEP", header(name, 1, 0, 100) + kA);
    PtySession session(dir.path(), {"p", "R.TXT"});
    EXPECT_EQ(session.finish(), 0);
    // Only the escape byte is replaced; the printable characters after it are shown unchanged, and
    // without their escape they have no effect.
    EXPECT_EQ(session.output(),
              on_terminal(main_lines("a?[2Jb") + paste_line("R0000000.ZEP", 100) + success(true)));
    // The file itself keeps the name the header gives.
    EXPECT_EQ(read_file(dir / name), kA);
}

}  // namespace
}  // namespace zep::test
