// What a run does when a file operation fails: refused opens, a create that
// may not write, no room while writing, too many open files, and a close
// that reports lost data. Run in this process over the in-memory file
// system, so that each fault happens on every system and as any user, with
// the system's own reason after the operation's message.
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/expected.h"
#include "support/memory_row.h"
#include "support/row_name.h"
#include "support/system_codes.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

class FileFaults : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(FileFaults, SayWhyAndKeepWhatWasGiven) {
    check_row(GetParam());
}

// "\nZEP: NAME: " and the system's words for `code`.
std::string reason(const std::string& name, int code) {
    return "\nZEP: " + name + ": " + error_text(code);
}

const std::string kChunk = header("R.TXT", 1, 0, 119) + pattern(100);

// R.TXT and its one chunk, with `name` refused when it is opened.
void unreadable(FakeFileSystem& fs, const std::string& name) {
    fs.add("R0000000.ZEP", kChunk);
    fs.add("R.TXT", pattern(100));
    fs.fail_at(FakeCall::open_read, name, codes::kDenied);
}

INSTANTIATE_TEST_SUITE_P(
    Open, FileFaults,
    ::testing::Values(
        MemoryRow{
            .name = "UnreadableSource",
            .setup = [](FakeFileSystem& fs) { unreadable(fs, "R.TXT"); },
            .args = {"c", "R.TXT", "1000"},
            .input = "",
            .status = 255,
            .out = "",
            .err = "\nERROR OPENNING SOURCE FILE!!!" + reason("R.TXT", codes::kDenied) + kCutFailed,
            .names = "R.TXT R0000000.ZEP",
            .files = {{"R0000000.ZEP", kChunk}}},
        // Before the question, which reads as what it is.
        MemoryRow{
            .name = "UnreadableChunk",
            .setup = [](FakeFileSystem& fs) { unreadable(fs, "R0000000.ZEP"); },
            .args = {"p", "R.TXT"},
            .input = "",
            .status = 255,
            .out = "",
            .err = reason("R0000000.ZEP", codes::kDenied) + missing("R0000000.ZEP") + kPasteFailed,
            .names = "R.TXT R0000000.ZEP",
            .files = {{"R.TXT", pattern(100)}}},
        MemoryRow{.name = "UnreadableViewedChunk",
                  .setup = [](FakeFileSystem& fs) { unreadable(fs, "R0000000.ZEP"); },
                  .args = {"v", "R0000000.ZEP"},
                  .input = "",
                  .status = 255,
                  .out = "",
                  .err = "\n\t Could not open file...." + reason("R0000000.ZEP", codes::kDenied) +
                         kViewFailed,
                  .names = "R.TXT R0000000.ZEP",
                  .files = {}},
        // A directory it may not write: nothing is there to ask about.
        MemoryRow{.name = "ACreateThatMayNotWrite",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", pattern(1500));
                          fs.fail(FakeCall::create_new, 1, codes::kDenied);
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "y\n",
                  .status = 255,
                  .out = main_lines("R.TXT") + "\nOUTFILENAME:\tR0000000.ZEP\tTARGETSIZE:\t1000",
                  .err = diagnostic("OUTPTR", -1, 1000) + reason("R0000000.ZEP", codes::kDenied) +
                         kCutFailed,
                  .names = "R.TXT",
                  .files = {{"R.TXT", pattern(1500)}}},
        // The three standard streams and the source were open already.
        MemoryRow{.name = "TooManyOpenFilesForAChunk",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", pattern(1500));
                          fs.fail(FakeCall::create_new, 1, codes::kTooManyOpen);
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT") + "\nOUTFILENAME:\tR0000000.ZEP\tTARGETSIZE:\t1000",
                  .err = diagnostic("OUTPTR", -1, 1000) +
                         reason("R0000000.ZEP", codes::kTooManyOpen) + kCutFailed,
                  .names = "R.TXT",
                  .files = {}}),
    RowName());

const std::string kSource = pattern(2000, 7);

// The set of kSource as R.TXT, cut in memory at 1000 bytes; `keep` leaves
// the original beside it.
void cut_set(FakeFileSystem& fs, bool keep = false) {
    fs.add("R.TXT", kSource);
    ASSERT_EQ(run_in_memory(fs, {"c", "R.TXT", "1000"}).status, 0);
    if (!keep) {
        fs.remove("R.TXT");
    }
}

// A file whose volume fills at byte `at`.
FakeFaults no_room_from(std::int64_t at) {
    FakeFaults faults;
    faults.write_fails_at = at;
    faults.write_error = codes::kNoSpace;
    return faults;
}

const std::string kSetNames = "R.TXT R00000.SUM R0000000.ZEP R0000001.ZEP R0000002.ZEP";
const std::string kPasteLines = main_lines("R.TXT") + paste_line("R0000000.ZEP", 1000) +
                                paste_line("R0000001.ZEP", 1000) + paste_line("R0000002.ZEP", 57);

INSTANTIATE_TEST_SUITE_P(
    Paste, FileFaults,
    ::testing::Values(
        // Chunk 00, then the survey's looks (the recovery file, chunk 00,
        // the companion, chunks 01 and 02), then chunk 01: it is asked for
        // again, and found.
        MemoryRow{.name = "TooManyOpenFilesAtTheSeventhOpen",
                  .setup =
                      [](FakeFileSystem& fs) {
                          cut_set(fs);
                          fs.fail(FakeCall::open_read, 7, codes::kTooManyOpen);
                      },
                  .args = {"p", "R.TXT"},
                  .input = "r\n",
                  .status = 0,
                  .out = main_lines("R.TXT") + paste_line("R0000000.ZEP", 1000) + "r\b" +
                         paste_line("R0000001.ZEP", 1000) + paste_line("R0000002.ZEP", 57) +
                         success(),
                  .err = reason("R0000001.ZEP", codes::kTooManyOpen) + missing("R0000001.ZEP"),
                  .names = kSetNames,
                  .files = {{"R.TXT", kSource}}},
        // What reached the disk stays; the chunks are untouched.
        MemoryRow{.name = "NoSpaceLeftForTheRebuiltFile",
                  .setup =
                      [](FakeFileSystem& fs) {
                          cut_set(fs);
                          fs.set_faults("R.TXT", no_room_from(1500));
                      },
                  .args = {"p", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT") + paste_line("R0000000.ZEP", 1000) +
                         paste_line("R0000001.ZEP", 1000),
                  .err = diagnostic("ORIGPTR", -1, 1962) + reason("R.TXT", codes::kNoSpace) +
                         kPasteFailed,
                  .names = kSetNames,
                  .files = {{"R.TXT", kSource.substr(0, 1500)}}},
        // A delayed write error shows only at close (network file systems,
        // quotas).
        MemoryRow{.name = "CloseOfTheRebuiltFileLosesData",
                  .setup =
                      [](FakeFileSystem& fs) {
                          cut_set(fs);
                          fs.fail_at(FakeCall::close, "R.TXT", codes::kIo);
                      },
                  .args = {"p", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = kPasteLines,
                  .err = "\n\tError in WRITING" + reason("R.TXT", codes::kIo) + kPasteFailed,
                  .names = kSetNames,
                  .files = {}}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    Cut, FileFaults,
    ::testing::Values(
        MemoryRow{.name = "CloseOfAChunkLosesData",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", kSource);
                          fs.fail_at(FakeCall::close, "R0000001.ZEP", codes::kIo);
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000) +
                         cut_line("R0000001.ZEP", 1000),
                  .err = "\n\tError in WRITING" + reason("R0000001.ZEP", codes::kIo) + kCutFailed,
                  .names = "R.TXT R0000000.ZEP R0000001.ZEP",
                  .files = {{"R.TXT", kSource}}},
        // The set is whole: only its companion is missing, and the cut says
        // so and succeeds.
        MemoryRow{.name = "CloseOfTheCompanionLosesData",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", kSource);
                          fs.fail_at(FakeCall::close, "R00000.SUM.TMP", codes::kIo);
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "",
                  .status = 0,
                  .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000) +
                         cut_line("R0000001.ZEP", 1000) + cut_line("R0000002.ZEP", 57) +
                         "\nCHECKSUMS NOT WRITTEN:\tR00000.SUM" + success(),
                  .err = reason("R00000.SUM.TMP", codes::kIo),
                  .names = "R.TXT R0000000.ZEP R0000001.ZEP R0000002.ZEP",
                  .files = {}},
        // Part of a companion would read as one naming another set:
        // its passing file is taken away.
        MemoryRow{.name = "NoSpaceLeftForTheCompanionLeavesNone",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("R.TXT", kSource);
                          fs.set_faults("R00000.SUM.TMP", no_room_from(100));
                      },
                  .args = {"c", "R.TXT", "1000"},
                  .input = "",
                  .status = 0,
                  .out = main_lines("R.TXT") + cut_line("R0000000.ZEP", 1000) +
                         cut_line("R0000001.ZEP", 1000) + cut_line("R0000002.ZEP", 57) +
                         "\nCHECKSUMS NOT WRITTEN:\tR00000.SUM" + success(),
                  .err = reason("R00000.SUM.TMP", codes::kNoSpace),
                  .names = "R.TXT R0000000.ZEP R0000001.ZEP R0000002.ZEP",
                  .files = {}}),
    RowName());

}  // namespace
}  // namespace zep::test
