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

// The three refusals tell apart what the name leads to: the file being cut, a chunk or companion
// of the set, or a link at the rebuilt name. Each is followed by the closing line of the command
// that failed.
const std::string kSourceRefusal = "\nWOULD OVERWRITE THE SOURCE FILE!!!";
const std::string kChunkRefusal = "\nWOULD OVERWRITE A CHUNK FILE!!!";
const std::string kLinkRefusal = "\nWOULD WRITE THROUGH A LINK!!!";

// One fixture serves all the tables below; each instantiation has its own prefix, which keeps the
// row names of different tables apart.
class Replace : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(Replace, FollowsTheRules) {
    check_row(GetParam());
}

// With 19 header bytes in each chunk, a cut at 1000 carries 981 bytes of data. These 3000 bytes
// therefore make four chunks, the last with 57 bytes of data.
const std::string kSource = pattern(3000);
// Makes two chunks at 1000: 981 bytes of data, then the remaining 519, which with the header give
// a file of 538 bytes.
const std::string kShort = pattern(1500);

// Chunk `number` of kShort cut at 1000 bytes, as R.TXT.
std::string short_chunk(int number) {
    // Valid for numbers 0 and 1 only. Chunk 1 starts at offset 981 and takes 519 bytes, which ends
    // exactly at 1500.
    return header("R.TXT", 2, number, number == 0 ? 1000 : 538) +
           kShort.substr(static_cast<std::size_t>(number) * 981, number == 0 ? 981 : 519);
}

// A set of kShort under R.TXT, cut in memory, without its original.
void short_set(FakeFileSystem& fs) {
    fs.add("R.TXT", kShort);
    ASSERT_EQ(run_in_memory(fs, {"c", "R.TXT", "1000"}).status, 0);
    // Rows that use this set put something of their own at R.TXT afterwards, so the name must be
    // free again.
    fs.remove("R.TXT");
}

// Output of a cut stopped at its first chunk. Passing false to cut_line gives the unfinished form
// of the line, used wherever a question or a refusal follows it.
std::string source_lines(const std::string& typed) {
    return main_lines(typed) + cut_line("SOURCE00.ZEP", 1000, false);
}

// A row holds its name, the setup, the arguments, the typed answers, the exit status, standard
// output, the error text, the directory listing and the contents to compare. The setups can use
// kSource and kShort without a capture because these are namespace-scope constants.
INSTANTIATE_TEST_SUITE_P(
    Cut, Replace,
    ::testing::Values(
        MemoryRow{"SourceUnderTheChunkName",
                  [](FakeFileSystem& fs) { fs.add("SOURCE00.ZEP", kSource); },
                  {"c", "SOURCE00.ZEP", "1000"},
                  "y\na\n",
                  255,
                  source_lines("SOURCE00.ZEP"),
                  kSourceRefusal + kCutFailed,
                  "SOURCE00.ZEP",
                  {{"SOURCE00.ZEP", kSource}}},
        MemoryRow{"SymbolicLinkToTheSource",
                  [](FakeFileSystem& fs) {
                      // A chunk name is the first six bytes of the source name, two digits and
                      // .ZEP, so SOURCE.BIN gives SOURCE00.ZEP. Answers are supplied although none
                      // is read: the expected output holds no question, which shows that the
                      // refusal comes first.
                      fs.add("SOURCE.BIN", kSource);
                      fs.add_symlink("SOURCE00.ZEP", "SOURCE.BIN");
                  },
                  {"c", "SOURCE.BIN", "1000"},
                  "y\na\n",
                  255,
                  source_lines("SOURCE.BIN"),
                  kSourceRefusal + kCutFailed,
                  "SOURCE.BIN SOURCE00.ZEP",
                  {{"SOURCE.BIN", kSource}}},
        MemoryRow{"SecondNameOfTheSource",
                  [](FakeFileSystem& fs) {
                      // A second name is no link that could be spotted as such, and the two names
                      // differ, so the cut has to recognise the file itself.
                      fs.add("SOURCE.BIN", kSource);
                      fs.add_link("SOURCE00.ZEP", "SOURCE.BIN");
                  },
                  {"c", "SOURCE.BIN", "1000"},
                  "y\na\n",
                  255,
                  source_lines("SOURCE.BIN"),
                  kSourceRefusal + kCutFailed,
                  "SOURCE.BIN SOURCE00.ZEP",
                  {{"SOURCE.BIN", kSource}}},
        // All answers every later question, but never for the source.
        MemoryRow{
            "SourceAfterReplaceAll",
            [](FakeFileSystem& fs) {
                fs.add("SOURCE.BIN", kSource);
                // Chunk 00 meets an ordinary old file, which raises the question that "a" answers.
                // Chunk 01 then leads to the source and is refused without asking. Chunk 00 stays
                // written, as its expected contents show.
                fs.add("SOURCE00.ZEP", "old");
                fs.add_symlink("SOURCE01.ZEP", "SOURCE.BIN");
            },
            {"c", "SOURCE.BIN", "1000"},
            "a\n",
            255,
            source_lines("SOURCE.BIN") + kAskChunk + "a\b" + cut_line("SOURCE01.ZEP", 1000, false),
            kSourceRefusal + kCutFailed,
            "SOURCE.BIN SOURCE00.ZEP SOURCE01.ZEP",
            {{"SOURCE.BIN", kSource},
             {"SOURCE00.ZEP", header("SOURCE.BIN", 4, 0, 1000) + kSource.substr(0, 981)}}},
        // The reopen after the answer is judged by what it reached.
        MemoryRow{"SourceLinkedInWhileTheQuestionWaits",
                  [](FakeFileSystem& fs) {
                      fs.add("R.TXT", kShort);
                      fs.add("R0000000.ZEP", "old chunk");
                      // The hook fires at the reopen that follows the answer, after the check by
                      // name has passed on an ordinary old chunk. R.TXT must come out unchanged,
                      // so the reopen may not empty the file before it is known which file was
                      // reached.
                      fs.before(FakeCall::open_existing, 1, [&fs] {
                          fs.remove("R0000000.ZEP");
                          fs.add_link("R0000000.ZEP", "R.TXT");
                      });
                  },
                  {"c", "R.TXT", "1000"},
                  "y\n",
                  255,
                  main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000, false) + kAskChunk + "y\b",
                  kSourceRefusal + kCutFailed,
                  "R.TXT R0000000.ZEP",
                  {{"R.TXT", kShort}}},
        MemoryRow{"ChunkGoneWhileTheQuestionWaitsIsCreated",
                  [](FakeFileSystem& fs) {
                      fs.add("R.TXT", kShort);
                      fs.add("R0000000.ZEP", "old chunk");
                      // Here the reopen finds nothing, and the cut goes on by creating the chunk
                      // instead of failing. Chunk 01 never existed, so no second question is
                      // asked. The companion R00000.SUM appears in the listing because the cut ran
                      // to its end.
                      fs.before(FakeCall::open_existing, 1, [&fs] { fs.remove("R0000000.ZEP"); });
                  },
                  {"c", "R.TXT", "1000"},
                  "y\n",
                  0,
                  main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000, false) + kAskChunk + "y\b" +
                      cut_line("R0000001.ZEP", 538) + success(),
                  "",
                  "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                  {{"R0000000.ZEP", short_chunk(0)}, {"R0000001.ZEP", short_chunk(1)}}},
        // A replaced chunk is cut to its new length.
        MemoryRow{"LongerChunkIsCut",
                  [](FakeFileSystem& fs) {
                      fs.add("R.TXT", kShort);
                      // The new chunk is 538 bytes long; if the old file kept its length, 4462
                      // bytes of x would follow the data. Chunk 00 is new, so only this one raises
                      // a question.
                      fs.add("R0000001.ZEP", std::string(5000, 'x'));
                  },
                  {"c", "R.TXT", "1000"},
                  "y\n",
                  0,
                  main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000) +
                      cut_line("R0000001.ZEP", 538, false) + kAskChunk + "y\b" + success(),
                  "",
                  "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                  {{"R0000001.ZEP", short_chunk(1)}}}),
    RowName());

// A chunk name that leads to a chunk this cut wrote, by a link or a second
// name, is refused before its question.
MemoryRow linked_chunk(const char* name, bool hard, const std::string& keys) {
    // The lambda copies `hard` because it runs after this function has returned. `keys` has two
    // forms: "y\ny\n", whose second answer must stay unread, and "a\n", which must not let the
    // refused chunk through. Its first letter is what the output echoes, followed by a backspace.
    return {name,
            [hard](FakeFileSystem& fs) {
                fs.add("R.TXT", kShort);
                // The old chunk 00 is replaced first, after its question. Writing chunk 01 through
                // its name would then destroy it, so chunk 00 is compared with its full expected
                // contents. No companion is listed, as the cut did not finish.
                fs.add("R0000000.ZEP", "old chunk");
                if (hard) {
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
    // Cut at 600, these 1000 bytes give 581 bytes of data in chunk 00 and 419 in chunk 01, whose
    // file would be 419 + 19 = 438 bytes long.
    const std::string source = pattern(1000);
    return {"ChunksOnOneBlockDevice",
            [source](FakeFileSystem& fs) {
                fs.add("SRC", source);
                fs.add("/dev/loop0", std::string(1 << 20, '\0'), FakeKind::block_device);
                // A link at a chunk name is not refused for being a link: chunk 00 is asked about
                // and written through it to the device. Only the second name is refused, because
                // it reaches what chunk 00 already occupies. The device keeps its size, 600 bytes
                // of chunk followed by the 1,047,976 zeros that were there before.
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

// Both kinds of link are crossed with both kinds of answer, since a refusal that held only for "y"
// could be passed by with "a".
INSTANTIATE_TEST_SUITE_P(Linked, Replace,
                         ::testing::Values(linked_chunk("SymbolicYes", false, "y\ny\n"),
                                           linked_chunk("SymbolicAll", false, "a\n"),
                                           linked_chunk("HardYes", true, "y\ny\n"),
                                           linked_chunk("HardAll", true, "a\n"),
                                           block_device_row()),
                         RowName());

// A chunk of one hand-made chunk, rebuilt as `stored`.
void lone_chunk(FakeFileSystem& fs, const std::string& stored) {
    // The paste finds this chunk by the typed name R.TXT but writes to the name stored in the
    // header, so `stored` decides which file a row puts at risk. The size of 119 is the 19-byte
    // header plus 100 bytes of data.
    fs.add("R0000000.ZEP", header(stored, 1, 0, 119) + pattern(100));
}

INSTANTIATE_TEST_SUITE_P(Paste, Replace,
                         ::testing::Values(
                             // A set can arrive in an archive with a link at the rebuilt name.
                             MemoryRow{"LinkAtTheRebuiltName",
                                       [](FakeFileSystem& fs) {
                                           lone_chunk(fs, "L.OUT");
                                           // The link's target does not exist. A check that
                                           // followed the link would find nothing there, and
                                           // creating the file would then put it outside the
                                           // directory. The listing covers such paths too, so it
                                           // shows that nothing was created.
                                           fs.add_symlink("L.OUT", "../outside/escaped");
                                       },
                                       {"p", "R.TXT"},
                                       "y\n",
                                       255,
                                       main_lines("L.OUT"),
                                       kLinkRefusal + kPasteFailed,
                                       "L.OUT R0000000.ZEP",
                                       {}},
                             MemoryRow{"LinkToADeviceAtTheRebuiltName",
                                       [](FakeFileSystem& fs) {
                                           short_set(fs);
                                           fs.add("/dev/full", "", FakeKind::character_device);
                                           // The link is added after short_set, which uses R.TXT
                                           // for its own source and removes it again. The device
                                           // must have received nothing, so its contents are
                                           // compared with an empty string.
                                           fs.add_symlink("R.TXT", "/dev/full");
                                       },
                                       {"p", "R.TXT"},
                                       "y\n",
                                       255,
                                       main_lines("R.TXT"),
                                       kLinkRefusal + kPasteFailed,
                                       "/dev/full R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                       {{"/dev/full", ""}}},
                             MemoryRow{"LinkPlantedWhileTheQuestionWaits",
                                       [](FakeFileSystem& fs) {
                                           lone_chunk(fs, "L.OUT");
                                           fs.add("L.OUT", "old");
                                           fs.add("../outside/kept", "precious");
                                           // The old file is an ordinary one when the question is
                                           // asked, and the link takes its place before the
                                           // reopen. This time the target exists, so an open
                                           // through the link would succeed and "precious" would
                                           // be overwritten.
                                           fs.before(FakeCall::open_existing, 1, [&fs] {
                                               fs.remove("L.OUT");
                                               fs.add_symlink("L.OUT", "../outside/kept");
                                           });
                                       },
                                       {"p", "R.TXT"},
                                       "y\n",
                                       255,
                                       main_lines("L.OUT") + kAskRebuilt + "y\b",
                                       kLinkRefusal + kPasteFailed,
                                       "../outside/kept L.OUT R0000000.ZEP",
                                       {{"../outside/kept", "precious"}}},
                             MemoryRow{"OldFileIsCut",
                                       [](FakeFileSystem& fs) {
                                           lone_chunk(fs, "L.OUT");
                                           // Only 100 bytes are rebuilt, so without a cut to the
                                           // new length 400 old bytes would remain behind them.
                                           // The set has no companion here, and the paste still
                                           // succeeds.
                                           fs.add("L.OUT", std::string(500, 'o'));
                                       },
                                       {"p", "R.TXT"},
                                       "y\n",
                                       0,
                                       main_lines("L.OUT") + kAskRebuilt + "y\b" +
                                           paste_line("R0000000.ZEP", 119) + success(),
                                       "",
                                       "L.OUT R0000000.ZEP",
                                       {{"L.OUT", pattern(100)}}}),
                         RowName());

// The paste never writes over a chunk of its own set, whatever name leads
// there: numbers 00-99 under both forms of the names, and the companion.
INSTANTIATE_TEST_SUITE_P(
    PasteKeepsItsSet, Replace,
    ::testing::Values(MemoryRow{"TheLastChunkUnderASecondName",
                                [](FakeFileSystem& fs) {
                                    // The header announces two chunks, yet the name of number 99
                                    // is protected as well: the check covers the possible numbers,
                                    // not just the announced ones.
                                    fs.add("R0000000.ZEP",
                                           header("OTHER.BIN", 2, 0, 100) + pattern(81));
                                    // The text is no valid chunk, so what protects this file is
                                    // its name and not its contents.
                                    fs.add("R0000099.ZEP", "chunk 99 of a set");
                                    fs.add_link("OTHER.BIN", "R0000099.ZEP");
                                },
                                {"p", "R.TXT"},
                                "y\n",
                                255,
                                main_lines("OTHER.BIN"),
                                kChunkRefusal + kPasteFailed,
                                "OTHER.BIN R0000000.ZEP R0000099.ZEP",
                                {{"R0000099.ZEP", "chunk 99 of a set"}}},
                      // Six bytes of "Ann Müller" split the ü: earlier versions named the
                      // chunks "Ann M\xC3" and two digits.
                      MemoryRow{"AChunkOfTheEarlierNameForm",
                                [](FakeFileSystem& fs) {
                                    // The current form drops the half character and pads with a
                                    // zero: "Ann M" becomes "Ann M0", and two digits follow. The
                                    // paste finds chunk 00 under that name, while the file at risk
                                    // carries the earlier one.
                                    fs.add("Ann M000.ZEP",
                                           header("OTHER.BIN", 6, 0, 100) + pattern(81));
                                    // The literal is split after \xC3 because a hexadecimal escape
                                    // takes in every hex digit that follows, and the 0 and 5 of
                                    // the number would become part of it.
                                    fs.add(
                                        "Ann M\xC3"
                                        "05.ZEP",
                                        "old-form chunk");
                                    fs.add_link("OTHER.BIN",
                                                "Ann M\xC3"
                                                "05.ZEP");
                                },
                                {"p", "Ann Müller"},
                                "y\n",
                                255,
                                main_lines("OTHER.BIN"),
                                kChunkRefusal + kPasteFailed,
                                "Ann M000.ZEP Ann M\xC3"
                                "05.ZEP OTHER.BIN",
                                {{"Ann M\xC3"
                                  "05.ZEP",
                                  "old-form chunk"}}},
                      MemoryRow{"TheCompanionUnderASecondName",
                                [](FakeFileSystem& fs) {
                                    short_set(fs);
                                    // The companion is guarded like a chunk and gets the same
                                    // refusal text, although its name ends in .SUM and carries no
                                    // number.
                                    fs.add_link("R.TXT", "R00000.SUM");
                                },
                                {"p", "R.TXT"},
                                "y\n",
                                255,
                                main_lines("R.TXT"),
                                kChunkRefusal + kPasteFailed,
                                "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                {}},
                      MemoryRow{"AChunkLinkedAsTheRebuiltFile",
                                [](FakeFileSystem& fs) {
                                    short_set(fs);
                                    // The name is a link and also leads to a chunk. The chunk
                                    // refusal is expected, not the link refusal, so the check
                                    // against the set must come before the check for links.
                                    fs.add_symlink("R.TXT", "R0000001.ZEP");
                                },
                                {"p", "R.TXT"},
                                "y\n",
                                255,
                                main_lines("R.TXT"),
                                kChunkRefusal + kPasteFailed,
                                "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP",
                                {{"R0000001.ZEP", short_chunk(1)}}},
                      // Found by what it reaches once it is opened as a chunk.
                      MemoryRow{"AChunkNameLinkedToTheRebuiltFile",
                                [](FakeFileSystem& fs) {
                                    fs.add("R0000000.ZEP",
                                           header("OUT.BIN", 2, 0, 100) + pattern(81));
                                    // OUT.BIN does not exist at the start, so this link leads
                                    // nowhere until the paste creates its output; no question is
                                    // asked either. Chunk 00 is pasted first, and opening chunk 01
                                    // then reaches the file being written. The 81 bytes already
                                    // rebuilt stay in place after the refusal.
                                    fs.add_symlink("R0000001.ZEP", "OUT.BIN");
                                },
                                {"p", "R.TXT"},
                                "",
                                255,
                                main_lines("OUT.BIN") + paste_line("R0000000.ZEP", 100),
                                kChunkRefusal + kPasteFailed,
                                "OUT.BIN R0000000.ZEP R0000001.ZEP",
                                {{"OUT.BIN", pattern(81)}}}),
    RowName());

#if !defined(_WIN32)
// A chunk on a block device is read as any chunk; Windows reads only
// ordinary files.
TEST(Replace, BlockDevicesAreReadAsChunks) {
    FakeFileSystem fs;
    // The device is far longer than the chunk on it, so the end of the data must come from the
    // size of 119 in the header. If the whole device were read, the zeros behind the chunk would
    // end up in the rebuilt file.
    fs.add("/dev/loop0",
           header("R.TXT", 1, 0, 119) + pattern(100) + std::string((1 << 20) - 119, '\0'),
           FakeKind::block_device);
    // The view is given the device path itself, while the paste looks for chunk names and so needs
    // this link to reach the device.
    fs.add_symlink("R0000000.ZEP", "/dev/loop0");
    const MemoryRun view = run_in_memory(fs, {"v", "/dev/loop0"});
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.out, view_lines("R.TXT", "1", "0", "119") + success());
    const MemoryRun paste = run_in_memory(fs, {"p", "R.TXT"});
    EXPECT_EQ(paste.status, 0) << paste.err;
    // Exactly the 100 bytes of data come back, with neither the header nor the zeros that follow.
    EXPECT_EQ(fs.read("R.TXT"), pattern(100));
}
#endif

}  // namespace
}  // namespace zep::test
