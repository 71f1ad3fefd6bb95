// The replace rules of the cut and the paste, run in this process over the
// in-memory file system, so that links, second names, devices and names
// that change while a question waits can be set up on every system and as
// any user: what is created, what is refused by name before the question,
// what is refused by what the reopen reached after it, and what is cut.
#include <string>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/memory_row.h"
#include "support/row_name.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// The cut rows expect the first two refusals and the paste rows the last two. Each text opens with
// a line break because it is compared as part of the whole error output, with the failure line of
// the cut or the paste appended after it.
const std::string kSourceRefusal = "\nWOULD OVERWRITE THE SOURCE FILE!!!";
const std::string kChunkRefusal = "\nWOULD OVERWRITE A CHUNK FILE!!!";
const std::string kLinkRefusal = "\nWOULD WRITE THROUGH A LINK!!!";

// The fixture holds nothing. A row carries its own setup, arguments, typed input and expected
// results, so a new case is a new row and not a new test body.
class Replace : public ::testing::TestWithParam<MemoryRow> {};

// One body serves the four suites instantiated below. In a row, `names` lists what exists
// afterwards, links and devices included, in sorted order, so a file that should not have been
// created shows up there, while `files` pins down contents.
TEST_P(Replace, FollowsTheRules) {
    check_row(GetParam());
}

// The header takes 19 bytes of a chunk, so a chunk of 1000 bytes carries 981 bytes of data. 3000
// bytes fill three chunks with 2943 and leave 57 for a fourth, which is why the headers cut from
// this source say 4.
const std::string kSource = pattern(3000);
// Two chunks at 1000 bytes: 981 bytes of data and then the remaining 519.
const std::string kShort = pattern(1500);

// Chunk `number` of kShort cut at 1000 bytes, as R.TXT.
std::string short_chunk(int number) {
    // The size in the header counts the header itself: 19 + 981 = 1000 for chunk 0 and 19 + 519 =
    // 538 for chunk 1. Only 0 and 1 are valid here; number 2 would start at 1962, past the end of
    // the 1500 bytes, and substr would throw.
    return header("R.TXT", 2, number, number == 0 ? 1000 : 538) +
           kShort.substr(static_cast<std::size_t>(number) * 981, number == 0 ? 981 : 519);
}

// A set of kShort under R.TXT, cut in memory, without its original.
void short_set(FakeFileSystem& fs) {
    // The set comes from a real cut and not from hand-made headers, so it also has the companion
    // R00000.SUM next to R0000000.ZEP and R0000001.ZEP.
    fs.add("R.TXT", kShort);
    // A failed ASSERT leaves only this function, which must return void for it to compile. The
    // caller's setup goes on, so a failure here can be followed by others in the same row.
    ASSERT_EQ(run_in_memory(fs, {"c", "R.TXT", "1000"}).status, 0);
    // The paste rebuilds under the name R.TXT, so that name has to be free again before a row can
    // put a link there.
    fs.remove("R.TXT");
}

// What a cut of a source whose name begins with SOURCE prints up to its first chunk. The false
// goes with a chunk name that is already taken, where a question or a refusal follows; lines for
// newly created chunks leave it out.
std::string source_lines(const std::string& typed) {
    return main_lines(typed) + cut_line("SOURCE00.ZEP", 1000, false);
}

// The first three rows reach the source by its own name, by a symbolic link and by a second name.
// Each offers "y" and then "a" as input, yet the expected output holds no question: the refusal
// has to come first, so that no answer can let the write through. A failed cut leaves no
// R00000.SUM or the like in `names`; the rows that end with status 0 do.
INSTANTIATE_TEST_SUITE_P(
    Cut, Replace,
    ::testing::Values(
        MemoryRow{.name = "SourceUnderTheChunkName",
                  .setup = [](FakeFileSystem& fs) { fs.add("SOURCE00.ZEP", kSource); },
                  .args = {"c", "SOURCE00.ZEP", "1000"},
                  .input = "y\na\n",
                  .status = 255,
                  .out = source_lines("SOURCE00.ZEP"),
                  .err = kSourceRefusal + kCutFailed,
                  .names = "SOURCE00.ZEP",
                  .files = {{"SOURCE00.ZEP", kSource}}},
        MemoryRow{.name = "SymbolicLinkToTheSource",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("SOURCE.BIN", kSource);
                          // The chunk name is a link, so the names differ and only what the link
                          // leads to gives the source away.
                          fs.add_symlink("SOURCE00.ZEP", "SOURCE.BIN");
                      },
                  .args = {"c", "SOURCE.BIN", "1000"},
                  .input = "y\na\n",
                  .status = 255,
                  .out = source_lines("SOURCE.BIN"),
                  .err = kSourceRefusal + kCutFailed,
                  .names = "SOURCE.BIN SOURCE00.ZEP",
                  .files = {{"SOURCE.BIN", kSource}}},
        MemoryRow{.name = "SecondNameOfTheSource",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("SOURCE.BIN", kSource);
                          // A second name is an ordinary directory entry with no link to notice.
                          // The refusal must rest on both names being the same file, not on the
                          // kind of entry or on its path.
                          fs.add_link("SOURCE00.ZEP", "SOURCE.BIN");
                      },
                  .args = {"c", "SOURCE.BIN", "1000"},
                  .input = "y\na\n",
                  .status = 255,
                  .out = source_lines("SOURCE.BIN"),
                  .err = kSourceRefusal + kCutFailed,
                  .names = "SOURCE.BIN SOURCE00.ZEP",
                  .files = {{"SOURCE.BIN", kSource}}},
        // All answers every later question, but never for the source.
        MemoryRow{
            .name = "SourceAfterReplaceAll",
            .setup =
                [](FakeFileSystem& fs) {
                    fs.add("SOURCE.BIN", kSource);
                    // An ordinary old file, so chunk 00 is asked about and replaced after "a". It
                    // stays behind complete when the cut then fails at chunk 01.
                    fs.add("SOURCE00.ZEP", "old");
                    // The "a" given for chunk 00 would cover this name too. The expected output
                    // ends with the line for chunk 01 and no second question, so the source check
                    // must run even when questions are no longer asked.
                    fs.add_symlink("SOURCE01.ZEP", "SOURCE.BIN");
                },
            .args = {"c", "SOURCE.BIN", "1000"},
            .input = "a\n",
            .status = 255,
            .out = source_lines("SOURCE.BIN") + kAskChunk + "a\b" +
                   cut_line("SOURCE01.ZEP", 1000, false),
            .err = kSourceRefusal + kCutFailed,
            .names = "SOURCE.BIN SOURCE00.ZEP SOURCE01.ZEP",
            .files = {{"SOURCE.BIN", kSource},
                      {"SOURCE00.ZEP", header("SOURCE.BIN", 4, 0, 1000) + kSource.substr(0, 981)}}},
        // The reopen after the answer is judged by what it reached.
        MemoryRow{
            .name = "SourceLinkedInWhileTheQuestionWaits",
            .setup =
                [](FakeFileSystem& fs) {
                    fs.add("R.TXT", kShort);
                    // At the time of the question this is a plain old chunk, so the check by name
                    // has nothing to refuse.
                    fs.add("R0000000.ZEP", "old chunk");
                    // The hook runs at the reopen that follows the "y", long after setup has
                    // returned, so it may refer to the file system but not to locals of setup. It
                    // turns the approved name into a second name of the source. R.TXT must still
                    // hold all 1500 bytes afterwards, so the reopened file has to be checked
                    // before it is shortened or written.
                    fs.before(FakeCall::open_existing, 1, [&fs] {
                        fs.remove("R0000000.ZEP");
                        fs.add_link("R0000000.ZEP", "R.TXT");
                    });
                },
            .args = {"c", "R.TXT", "1000"},
            .input = "y\n",
            .status = 255,
            .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000, false) + kAskChunk + "y\b",
            .err = kSourceRefusal + kCutFailed,
            .names = "R.TXT R0000000.ZEP",
            .files = {{"R.TXT", kShort}}},
        MemoryRow{.name = "ChunkGoneWhileTheQuestionWaitsIsCreated",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", kShort);
                          fs.add("R0000000.ZEP", "old chunk");
                          // The old chunk vanishes between the answer and the reopen. The cut must
                          // fall back to creating the file and carry on: a single "y" is enough,
                          // because chunk 01 does not exist and raises no question.
                          fs.before(FakeCall::open_existing, 1,
                                    [&fs] { fs.remove("R0000000.ZEP"); });
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "y\n",
                  .status = 0,
                  .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000, false) + kAskChunk +
                         "y\b" + cut_line("R0000001.ZEP", 538) + success(),
                  .err = "",
                  .names = "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                  .files = {{"R0000000.ZEP", short_chunk(0)}, {"R0000001.ZEP", short_chunk(1)}}},
        // A replaced chunk is cut to its new length.
        MemoryRow{.name = "LongerChunkIsCut",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", kShort);
                          // The new chunk 01 is 538 bytes long. If the old file were only written
                          // over from its start, 4462 bytes of 'x' would remain behind it. Chunk
                          // 00 is new here, so the one question belongs to chunk 01.
                          fs.add("R0000001.ZEP", std::string(5000, 'x'));
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "y\n",
                  .status = 0,
                  .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000) +
                         cut_line("R0000001.ZEP", 538, false) + kAskChunk + "y\b" + success(),
                  .err = "",
                  .names = "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                  .files = {{"R0000001.ZEP", short_chunk(1)}}}),
    RowName());

// A chunk name that leads to a chunk this cut wrote, by a link or a second
// name, is refused before its question.
MemoryRow linked_chunk(const char* name, bool hard, const std::string& keys) {
    // The values are given by position and must keep the order of the members of MemoryRow. `hard`
    // is captured by value because setup runs after this function has returned.
    return {name,
            [hard](FakeFileSystem& fs) {
                fs.add("R.TXT", kShort);
                // The old chunk must exist first, since a second name needs a file to belong to.
                // It also makes chunk 00 raise the question that the first key answers; that key
                // alone is echoed in the expected output, so the second "y" of the Yes rows stays
                // unused.
                fs.add("R0000000.ZEP", "old chunk");
                if (hard) {
                    // The two names stay one file only if chunk 00 is replaced in place. Were it
                    // written as a new file and swapped in, this name would keep the old contents
                    // and the refusal expected for chunk 01 would not come.
                    fs.add_link("R0000001.ZEP", "R0000000.ZEP");
                } else {
                    fs.add_symlink("R0000001.ZEP", "R0000000.ZEP");
                }
            },
            {"c", "R.TXT", "1000"},
            keys,
            255,
            main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000, false) + kAskChunk +
                keys.substr(0, 1) + "\b" + cut_line("R0000001.ZEP", 538, false),
            kChunkRefusal + kCutFailed,
            "R.TXT R0000000.ZEP R0000001.ZEP",
            {{"R0000000.ZEP", short_chunk(0)}, {"R.TXT", kShort}}};
}

// Two chunk names that lead to one block device: chunk 01 would overwrite
// chunk 00 on it. A device is written where it stands, never cut.
MemoryRow block_device_row() {
    // Cut at 600 bytes, the source gives 581 bytes of data in chunk 00 and 419 in chunk 01, which
    // makes 438 with its header. The lambda below copies the string because this local is gone
    // when setup runs.
    const std::string source = pattern(1000);
    return {"ChunksOnOneBlockDevice",
            [source](FakeFileSystem& fs) {
                fs.add("SRC", source);
                // One mebibyte of zeros makes the untouched part visible: after chunk 00 the
                // device must hold 600 new bytes followed by the other 1047976 zeros, at its full
                // size.
                fs.add("/dev/loop0", std::string(1 << 20, '\0'), FakeKind::block_device);
                // The cut does write through a link to a device once the question is answered.
                // What it refuses is the second link, because that one leads to the place chunk 00
                // was just written to.
                fs.add_symlink("SRC00000.ZEP", "/dev/loop0");
                fs.add_symlink("SRC00001.ZEP", "/dev/loop0");
            },
            {"c", "SRC", "600"},
            "y\ny\ny\n",
            255,
            main_lines("SRC") + cut_line("SRC00000.ZEP", 600, false) + kAskChunk + "y\b" +
                cut_line("SRC00001.ZEP", 438, false),
            kChunkRefusal + kCutFailed,
            "/dev/loop0 SRC SRC00000.ZEP SRC00001.ZEP",
            {{"/dev/loop0", header("SRC", 2, 0, 600) + source.substr(0, 581) +
                                std::string((1 << 20) - 600, '\0')},
             {"SRC", source}}};
}

// Both kinds of link are run with "y" and with "a", since "a" skips later questions but must not
// skip the check for chunks already written.
INSTANTIATE_TEST_SUITE_P(Linked, Replace,
                         ::testing::Values(linked_chunk("SymbolicYes", false, "y\ny\n"),
                                           linked_chunk("SymbolicAll", false, "a\n"),
                                           linked_chunk("HardYes", true, "y\ny\n"),
                                           linked_chunk("HardAll", true, "a\n"),
                                           block_device_row()),
                         RowName());

// A chunk of one hand-made chunk, rebuilt as `stored`.
void lone_chunk(FakeFileSystem& fs, const std::string& stored) {
    // A complete set in one chunk: 19 bytes of header and 100 of data make the 119. The rebuilt
    // file takes the name stored in the header, not the one typed, so `p R.TXT` finds R0000000.ZEP
    // and writes L.OUT. There is no companion file, and the paste works without one.
    fs.add("R0000000.ZEP", header(stored, 1, 0, 119) + pattern(100));
}

INSTANTIATE_TEST_SUITE_P(Paste, Replace,
                         ::testing::Values(
                             // A set can arrive in an archive with a link at the rebuilt name.
                             MemoryRow{.name = "LinkAtTheRebuiltName",
                                       .setup =
                                           [](FakeFileSystem& fs) {
                                               lone_chunk(fs, "L.OUT");
                                               // The target does not exist, so opening the name for
                                               // creation would make a file outside the directory.
                                               // `names` shows that none appeared, and the missing
                                               // question shows that the link itself was enough for
                                               // the refusal.
                                               fs.add_symlink("L.OUT", "../outside/escaped");
                                           },
                                       .args = {"p", "R.TXT"},
                                       .input = "y\n",
                                       .status = 255,
                                       .out = main_lines("L.OUT"),
                                       .err = kLinkRefusal + kPasteFailed,
                                       .names = "L.OUT R0000000.ZEP",
                                       .files = {}},
                             MemoryRow{
                                 .name = "LinkToADeviceAtTheRebuiltName",
                                 .setup =
                                     [](FakeFileSystem& fs) {
                                         short_set(fs);
                                         fs.add("/dev/full", "", FakeKind::character_device);
                                         // A link at the rebuilt name is refused even when it
                                         // leads to a device, unlike in the cut, where a chunk
                                         // name may be a link to one.
                                         fs.add_symlink("R.TXT", "/dev/full");
                                     },
                                 .args = {"p", "R.TXT"},
                                 .input = "y\n",
                                 .status = 255,
                                 .out = main_lines("R.TXT"),
                                 .err = kLinkRefusal + kPasteFailed,
                                 .names = "/dev/full R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                 .files = {{"/dev/full", ""}}},
                             MemoryRow{.name = "LinkPlantedWhileTheQuestionWaits",
                                       .setup =
                                           [](FakeFileSystem& fs) {
                                               lone_chunk(fs, "L.OUT");
                                               // An ordinary file at first, so the question is
                                               // asked and answered with "y" before anything is
                                               // wrong.
                                               fs.add("L.OUT", "old");
                                               fs.add("../outside/kept", "precious");
                                               // The swap takes place between the answer and the
                                               // reopen. Following the link would empty or
                                               // overwrite the file outside, so the reopen has to
                                               // notice the link itself; the contents of that file
                                               // must come through unchanged.
                                               fs.before(FakeCall::open_existing, 1, [&fs] {
                                                   fs.remove("L.OUT");
                                                   fs.add_symlink("L.OUT", "../outside/kept");
                                               });
                                           },
                                       .args = {"p", "R.TXT"},
                                       .input = "y\n",
                                       .status = 255,
                                       .out = main_lines("L.OUT") + kAskRebuilt + "y\b",
                                       .err = kLinkRefusal + kPasteFailed,
                                       .names = "../outside/kept L.OUT R0000000.ZEP",
                                       .files = {{"../outside/kept", "precious"}}},
                             MemoryRow{.name = "OldFileIsCut",
                                       .setup =
                                           [](FakeFileSystem& fs) {
                                               lone_chunk(fs, "L.OUT");
                                               // The rebuilt file has 100 bytes. Without cutting
                                               // the old file to length, 400 bytes of 'o' would
                                               // follow them.
                                               fs.add("L.OUT", std::string(500, 'o'));
                                           },
                                       .args = {"p", "R.TXT"},
                                       .input = "y\n",
                                       .status = 0,
                                       .out = main_lines("L.OUT") + kAskRebuilt + "y\b" +
                                              paste_line("R0000000.ZEP", 119) + success(),
                                       .err = "",
                                       .names = "L.OUT R0000000.ZEP",
                                       .files = {{"L.OUT", pattern(100)}}}),
                         RowName());

// The paste never writes over a chunk of its own set, whatever name leads
// there: numbers 00-99 under both forms of the names, and the companion.
INSTANTIATE_TEST_SUITE_P(
    PasteKeepsItsSet, Replace,
    ::testing::Values(MemoryRow{.name = "TheLastChunkUnderASecondName",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        // The header announces two chunks, 19 + 81 = 100 bytes in
                                        // this one. Chunk 01 is absent, but the paste is refused
                                        // before it reads that far, so its absence plays no part
                                        // in the result.
                                        fs.add("R0000000.ZEP",
                                               header("OTHER.BIN", 2, 0, 100) + pattern(81));
                                        // Number 99 lies far beyond the announced two, and the
                                        // text is no valid chunk. The protection therefore goes by
                                        // the possible names of the set, not by the count in the
                                        // header or by what the file contains.
                                        fs.add("R0000099.ZEP", "chunk 99 of a set");
                                        fs.add_link("OTHER.BIN", "R0000099.ZEP");
                                    },
                                .args = {"p", "R.TXT"},
                                .input = "y\n",
                                .status = 255,
                                .out = main_lines("OTHER.BIN"),
                                .err = kChunkRefusal + kPasteFailed,
                                .names = "OTHER.BIN R0000000.ZEP R0000099.ZEP",
                                .files = {{"R0000099.ZEP", "chunk 99 of a set"}}},
                      // Six bytes of "Ann Müller" split the ü: earlier versions named the
                      // chunks "Ann M\xC3" and two digits.
                      MemoryRow{.name = "AChunkOfTheEarlierNameForm",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        // The present form drops the split character and fills the
                                        // stem up to six with a zero, "Ann M0", before the two
                                        // digits. This is the chunk the paste finds for the typed
                                        // name.
                                        fs.add("Ann M000.ZEP",
                                               header("OTHER.BIN", 6, 0, 100) + pattern(81));
                                        // The literal is split because a hexadecimal escape takes
                                        // every hex digit that follows: written as one string, the
                                        // digits 05 would become part of the escape. The same
                                        // split is needed wherever this name appears below.
                                        fs.add(
                                            "Ann M\xC3"
                                            "05.ZEP",
                                            "old-form chunk");
                                        // The rebuilt name is a second name of the old-form chunk,
                                        // so the paste must look at both forms of the names, even
                                        // though the set it reads uses the present one.
                                        fs.add_link("OTHER.BIN",
                                                    "Ann M\xC3"
                                                    "05.ZEP");
                                    },
                                .args = {"p", "Ann Müller"},
                                .input = "y\n",
                                .status = 255,
                                .out = main_lines("OTHER.BIN"),
                                .err = kChunkRefusal + kPasteFailed,
                                .names = "Ann M000.ZEP Ann M\xC3"
                                         "05.ZEP OTHER.BIN",
                                .files = {{"Ann M\xC3"
                                           "05.ZEP",
                                           "old-form chunk"}}},
                      MemoryRow{.name = "TheCompanionUnderASecondName",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        short_set(fs);
                                        // Writing R.TXT would write over the companion of the very
                                        // set being read. It is refused with the chunk message and
                                        // before the question, as a numbered chunk would be.
                                        fs.add_link("R.TXT", "R00000.SUM");
                                    },
                                .args = {"p", "R.TXT"},
                                .input = "y\n",
                                .status = 255,
                                .out = main_lines("R.TXT"),
                                .err = kChunkRefusal + kPasteFailed,
                                .names = "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                .files = {}},
                      MemoryRow{.name = "AChunkLinkedAsTheRebuiltFile",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        short_set(fs);
                                        // This name is both a link and a way to a chunk of the
                                        // set. The expected message is the one for the chunk, so
                                        // that check has to come before the refusal of links.
                                        fs.add_symlink("R.TXT", "R0000001.ZEP");
                                    },
                                .args = {"p", "R.TXT"},
                                .input = "y\n",
                                .status = 255,
                                .out = main_lines("R.TXT"),
                                .err = kChunkRefusal + kPasteFailed,
                                .names = "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                .files = {{"R0000001.ZEP", short_chunk(1)}}},
                      // Found by what it reaches once it is opened as a chunk.
                      MemoryRow{.name = "AChunkNameLinkedToTheRebuiltFile",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        fs.add("R0000000.ZEP",
                                               header("OUT.BIN", 2, 0, 100) + pattern(81));
                                        // The link dangles when the paste starts, so there is no
                                        // OUT.BIN to compare with and no question to ask. The
                                        // paste then creates OUT.BIN and writes the 81 bytes of
                                        // chunk 00, and from then on the name of chunk 01 leads to
                                        // the output itself. Without the check at opening, the
                                        // paste would read its own output as a chunk. The 81 bytes
                                        // stay behind after the refusal.
                                        fs.add_symlink("R0000001.ZEP", "OUT.BIN");
                                    },
                                .args = {"p", "R.TXT"},
                                .input = "",
                                .status = 255,
                                .out = main_lines("OUT.BIN") + paste_line("R0000000.ZEP", 100),
                                .err = kChunkRefusal + kPasteFailed,
                                .names = "OUT.BIN R0000000.ZEP R0000001.ZEP",
                                .files = {{"OUT.BIN", pattern(81)}}}),
    RowName());

#if !defined(_WIN32)
// A chunk on a block device is read as any chunk; Windows reads only
// ordinary files.
TEST(Replace, BlockDevicesAreReadAsChunks) {
    FakeFileSystem fs;
    // The device is far longer than the chunk on it. Its end cannot mark the end of the data, so
    // both commands have to go by the 119 in the header and ignore the zeros behind it.
    fs.add("/dev/loop0",
           header("R.TXT", 1, 0, 119) + pattern(100) + std::string((1 << 20) - 119, '\0'),
           FakeKind::block_device);
    // The paste looks for chunks by name, so it needs this link to get to the device. Reading a
    // chunk through a link is allowed; the link refusal is about the file being written.
    fs.add_symlink("R0000000.ZEP", "/dev/loop0");
    const MemoryRun view = run_in_memory(fs, {"v", "/dev/loop0"});
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.out, view_lines("R.TXT", "1", "0", "119") + success());
    const MemoryRun paste = run_in_memory(fs, {"p", "R.TXT"});
    EXPECT_EQ(paste.status, 0) << paste.err;
    // Exactly the 100 bytes of data: no header in front and none of the device's zeros at the end.
    EXPECT_EQ(fs.read("R.TXT"), pattern(100));
}
#endif

}  // namespace
}  // namespace zep::test
