// What ZEP r does when a file operation fails, run in this process over the
// in-memory file system: the passing file is taken away on every way out,
// nothing else in the directory changes, and the run says why.
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/expected.h"
#include "support/fake_file_system.h"
#include "support/memory_row.h"
#include "support/row_name.h"
#include "support/run_in_memory.h"
#include "support/system_codes.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Ends the expected error text of each failing run below, after the line for the failed operation
// and its reason. A message added behind it in the program breaks the failing cases together.
const std::string kRepairFailed = "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED...";
// The directory after a cut, with the original removed and no recovery file, in name order.
// R00000.REC sorts before R00000.SUM, so cases with one recovery file put it in front of this
// string.
const std::string kSet = "R00000.SUM R0000000.ZEP R0000001.ZEP R0000002.ZEP";

// The reason line names the file the failed call was about: the .TMP name where creating or
// writing failed, the final name where a rename did. The text comes from error_text, so
// expectations follow its wording for the code.
std::string reason(const std::string& name, int code) {
    return "\nZEP: " + name + ": " + error_text(code);
}

// Expected output of a run that reads the three chunks and has one recovery file. The default -1
// equals no index, so no chunk is missing; with 1, chunk 01's line loses its TARGETSIZE field and
// ends in MISSING.
std::string lines(const std::string& recovery_word, int missing = -1) {
    std::string out = main_lines("R.TXT");
    // Each chunk has a 19-byte header, so a chunk of 1000 carries 981 bytes. The 2000 bytes of
    // R.TXT split into 981 + 981 + 38, and the last chunk is 19 + 38 = 57.
    const long sizes[] = {1000, 1000, 57};
    for (int k = 0; k < 3; ++k) {
        out += "\nCHECKED:\tR00000" + two(k) + ".ZEP" +
               (k == missing ? "" : "\tTARGETSIZE:\t" + std::to_string(sizes[k])) + "\t" +
               (k == missing ? "MISSING" : "OK");
    }
    return out + "\nCHECKED:\tR00000.REC\t" + recovery_word;
}

// R.TXT's set (3 chunks), without the original; with its recovery file
// where `recovery`.
void set_of(FakeFileSystem& fs, bool recovery) {
    // An ASSERT that fails in here leaves only this helper: the calling setup or test goes on. The
    // helper must return void for ASSERT_EQ to compile.
    fs.add("R.TXT", pattern(2000, 2));
    ASSERT_EQ(run_in_memory(fs, {"c", "R.TXT", "1000"}).status, 0);
    fs.remove("R.TXT");
    if (recovery) {
        // The program makes the recovery file itself, so the companion gains its line too. That
        // run does its own renames, which is why callers set their faults and hooks after set_of.
        ASSERT_EQ(run_in_memory(fs, {"r", "R.TXT"}).status, 0);
    }
}

class RepairFaults : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(RepairFaults, TakeThePassingFileAwayAndSayWhy) {
    check_row(GetParam());
}

// The rows follow a repair through its file operations: creating the passing file, writing it,
// renaming it, replacing the companion, then rebuilding a chunk. The expected output shows how far
// each run came before it stopped.
INSTANTIATE_TEST_SUITE_P(
    Table, RepairFaults,
    ::testing::Values(
        MemoryRow{.name = "AReadOnlyDirectory",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, false);
                          // With one recovery file the passing file is created before the chunks
                          // are reported, so a refusal here leaves the opening lines alone, with
                          // no CHECKED line.
                          fs.fail_at(FakeCall::create_new, "R00000.REC.TMP", codes::kReadOnly);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT"),
                  .err = "\nRECOVERY NOT WRITTEN:\tR00000.REC" +
                         reason("R00000.REC.TMP", codes::kReadOnly) + kRepairFailed,
                  .names = kSet,
                  .files = {}},
        MemoryRow{.name = "NoRoomForTheRecoveryFile",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, false);
                          FakeFaults full;
                          // The recovery file would be 19 + 981 + 76 + 32 * 3 = 1172 bytes, so 500
                          // falls inside it. Creation succeeds and the chunks are reported; a
                          // part-written passing file then has to be taken away.
                          full.write_fails_at = 500;
                          full.write_error = codes::kNoSpace;
                          fs.set_faults("R00000.REC.TMP", full);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = lines("NOT MADE YET"),
                  .err = "\nRECOVERY NOT WRITTEN:\tR00000.REC" +
                         reason("R00000.REC.TMP", codes::kNoSpace) + kRepairFailed,
                  .names = kSet,
                  .files = {}},
        MemoryRow{.name = "ARenameRefused",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, false);
                          // The first rename puts the finished recovery file in place. Everything
                          // is written by then, so the reason names R00000.REC and not its passing
                          // name.
                          fs.fail(FakeCall::rename_file, 1, codes::kDenied);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = lines("NOT MADE YET"),
                  .err = "\nRECOVERY NOT WRITTEN:\tR00000.REC" +
                         reason("R00000.REC", codes::kDenied) + kRepairFailed,
                  .names = kSet,
                  .files = {}},
        // The recovery file is there, but without its line nothing uses it.
        MemoryRow{.name = "TheCompanionNotReplaced",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, false);
                          // The second rename replaces the companion, after the recovery file has
                          // its final name. In this order a failure leaves a file without a line,
                          // and not a line for a file that isn't there.
                          fs.fail(FakeCall::rename_file, 2, codes::kIo);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = lines("NOT MADE YET"),
                  .err = "\nCHECKSUMS NOT WRITTEN:\tR00000.SUM" + reason("R00000.SUM", codes::kIo) +
                         kRepairFailed,
                  .names = "R00000.REC " + kSet,
                  .files = {}},
        MemoryRow{.name = "NoRoomForTheRebuiltChunk",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, true);
                          fs.remove("R0000001.ZEP");
                          // The rebuilt chunk goes through a passing name as well. It is created
                          // before any CHECKED line is printed, and on failure the chunk stays
                          // lost while the other files remain.
                          fs.fail_at(FakeCall::create_new, "R0000001.ZEP.TMP", codes::kNoSpace);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT"),
                  .err = "\nCHUNK NOT REBUILT:\tR0000001.ZEP" +
                         reason("R0000001.ZEP.TMP", codes::kNoSpace) + kRepairFailed,
                  .names = "R00000.REC R00000.SUM R0000000.ZEP R0000002.ZEP",
                  .files = {}},
        // A chunk that cannot be read is one lost: with another lost too,
        // nothing can be rebuilt.
        MemoryRow{.name = "AnUnreadableChunkBesideALostOne",
                  .setup =
                      [](FakeFileSystem& fs) {
                          set_of(fs, true);
                          fs.remove("R0000001.ZEP");
                          FakeFaults unreadable;
                          // Offset 30 is past the 19-byte header and inside the chunk's 57 bytes:
                          // the header can be read, the data cannot. Chunk 02 is therefore
                          // reported twice, first OK, then CHECKSUM MISMATCH once its data has
                          // failed.
                          unreadable.read_fails_at = 30;
                          unreadable.read_error = codes::kIo;
                          fs.set_faults("R0000002.ZEP", unreadable);
                      },
                  .args = {"r", "R.TXT"},
                  .input = "",
                  .status = 255,
                  .out = main_lines("R.TXT") + "\nCHECKED:\tR0000000.ZEP\tTARGETSIZE:\t1000\tOK" +
                         "\nCHECKED:\tR0000001.ZEP\tMISSING" +
                         "\nCHECKED:\tR0000002.ZEP\tTARGETSIZE:\t57\tOK" +
                         "\nCHECKED:\tR0000002.ZEP\tTARGETSIZE:\t57\tCHECKSUM MISMATCH" +
                         "\nCHECKED:\tR00000.REC\tOK",
                  .err = reason("R0000002.ZEP", codes::kIo) +
                         "\nMORE THAN ONE CHUNK LOST OR DAMAGED:\tR0000001.ZEP\tR0000002.ZEP" +
                         kRepairFailed,
                  .names = "R00000.REC R00000.SUM R0000000.ZEP R0000002.ZEP",
                  .files = {}}),
    RowName());

// While the passing file is there, a signal that ends the run takes it
// away; after the run nothing is left to take.
TEST(RepairSignals, ThePassingFileIsGuardedWhileItIsThere) {
    FakeFileSystem fs;
    set_of(fs, false);
    std::string guarded;
    // The hook runs just before the rename, the last moment the file has its passing name. It
    // writes to a local by reference, so that local must outlive the run.
    fs.before(FakeCall::rename_file, 1, [&] { guarded = fs.removed_on_signal(); });
    ASSERT_EQ(run_in_memory(fs, {"r", "R.TXT"}).status, 0);
    EXPECT_EQ(guarded, "R00000.REC.TMP");
    EXPECT_EQ(fs.removed_on_signal(), "");
    EXPECT_EQ(fs.names(), "R00000.REC " + kSet);
}

// Several recovery files at once: every passing file is guarded while it
// is there, and a fault in any of them leaves the directory as it was.
TEST(RepairSignals, EveryPassingFileOfSeveralIsGuarded) {
    FakeFileSystem fs;
    set_of(fs, false);
    std::string guarded;
    fs.before(FakeCall::rename_file, 1, [&] { guarded = fs.removed_on_signal(); });
    ASSERT_EQ(run_in_memory(fs, {"r", "R.TXT", "2"}).status, 0);
    // Both names are guarded before the first rename, so both recovery files exist under passing
    // names before either is put in place.
    EXPECT_EQ(guarded, "R00000.REC.TMP R0000001.REC.TMP");
    EXPECT_EQ(fs.removed_on_signal(), "");
    // Written out in full because R0000001.REC sorts between chunks 00 and 01, where a prefix to
    // kSet cannot put it.
    EXPECT_EQ(fs.names(),
              "R00000.REC R00000.SUM R0000000.ZEP R0000001.REC R0000001.ZEP "
              "R0000002.ZEP");
}

// Chunks 00 and 01 under each other's names, put back through a passing
// name: while the renames go on, a signal would undo every one made; where
// the last fails, all are undone, and nothing is left to undo.
TEST(RepairSignals, ChunksPutBackAreUndoneWhereARenameFails) {
    FakeFileSystem fs;
    set_of(fs, true);
    // Both contents are copied before either name is overwritten; the second add needs chunk 00's
    // old bytes after the first has replaced them.
    const std::string zero = *fs.read("R0000000.ZEP");
    const std::string one = *fs.read("R0000001.ZEP");
    fs.add("R0000000.ZEP", one);
    fs.add("R0000001.ZEP", zero);
    std::string held;
    // The hook and the fault sit on the same rename. The swap takes three: 00 to its .TMP name, 01
    // to 00, then .TMP to 01.
    fs.before(FakeCall::rename_file, 3, [&] { held = fs.undone_on_signal(); });
    fs.fail(FakeCall::rename_file, 3, codes::kIo);
    const MemoryRun r = run_in_memory(fs, {"r", "R.TXT"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nCHUNK NOT PUT BACK:\tR0000001.ZEP" + reason("R0000001.ZEP", codes::kIo) +
                         kRepairFailed);
    // The pairs read from>to in the order made. The third is listed although it has not happened
    // yet, so a rename is registered for undoing before it is tried.
    EXPECT_EQ(held,
              "R0000000.ZEP>R0000000.ZEP.TMP R0000001.ZEP>R0000000.ZEP "
              "R0000000.ZEP.TMP>R0000001.ZEP");
    EXPECT_EQ(fs.undone_on_signal(), "");
    EXPECT_EQ(fs.names(), "R00000.REC " + kSet);
    // The chunks are still swapped, as the run found them. After two renames name 00 held the
    // right bytes and 01 was gone; undoing gives 01 its file back, then 00 its own from .TMP.
    EXPECT_EQ(fs.read("R0000000.ZEP"), one);
    EXPECT_EQ(fs.read("R0000001.ZEP"), zero);
}

// A fault for a passing file that can be created but not written whole. The 500 used below falls
// inside a recovery file of 1172 bytes and a full chunk of 1000 alike.
FakeFaults no_room_from(std::int64_t at) {
    FakeFaults faults;
    faults.write_fails_at = at;
    faults.write_error = codes::kNoSpace;
    return faults;
}

// Expected output where two recovery files are asked for and neither exists. File 0 has no number
// in its name, file 1 has 01.
std::string several_lines() {
    std::string out = main_lines("R.TXT");
    const long sizes[] = {1000, 1000, 57};
    for (int k = 0; k < 3; ++k) {
        out += "\nCHECKED:\tR00000" + two(k) + ".ZEP\tTARGETSIZE:\t" + std::to_string(sizes[k]) +
               "\tOK";
    }
    return out + "\nCHECKED:\tR00000.REC\tNOT MADE YET\nCHECKED:\tR0000001.REC\tNOT MADE YET";
}

class SeveralFilesFaults : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(SeveralFilesFaults, LeaveTheDirectoryAsItWas) {
    check_row(GetParam());
}

// Each row breaks the second of two files, when the first already has a passing file: the expected
// names show that the first is neither put in place nor left behind.
INSTANTIATE_TEST_SUITE_P(
    Table, SeveralFilesFaults,
    ::testing::Values(MemoryRow{.name = "NoNameForTheSecondFile",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        set_of(fs, false);
                                        // Unlike the run with one recovery file, this one has
                                        // reported the chunks before creation is refused, so the
                                        // expected output holds the CHECKED lines.
                                        fs.fail_at(FakeCall::create_new, "R0000001.REC.TMP",
                                                   codes::kDenied);
                                    },
                                .args = {"r", "R.TXT", "2"},
                                .input = "",
                                .status = 255,
                                .out = several_lines(),
                                .err = "\nRECOVERY NOT WRITTEN:\tR0000001.REC" +
                                       reason("R0000001.REC.TMP", codes::kDenied) + kRepairFailed,
                                .names = kSet,
                                .files = {}},
                      MemoryRow{.name = "NoRoomForTheSecondFile",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        set_of(fs, false);
                                        fs.set_faults("R0000001.REC.TMP", no_room_from(500));
                                    },
                                .args = {"r", "R.TXT", "2"},
                                .input = "",
                                .status = 255,
                                .out = several_lines(),
                                .err = "\nRECOVERY NOT WRITTEN:\tR0000001.REC" +
                                       reason("R0000001.REC.TMP", codes::kNoSpace) + kRepairFailed,
                                .names = kSet,
                                .files = {}},
                      // Two chunks rebuilt, the second not written whole: the
                      // first, written, is not put in place either.
                      MemoryRow{.name = "NoRoomForTheSecondRebuiltChunk",
                                .setup =
                                    [](FakeFileSystem& fs) {
                                        set_of(fs, false);
                                        // set_of makes at most one recovery file, and two lost
                                        // chunks need two, so the second comes from a run with a
                                        // count.
                                        ASSERT_EQ(run_in_memory(fs, {"r", "R.TXT", "2"}).status, 0);
                                        fs.remove("R0000000.ZEP");
                                        fs.remove("R0000001.ZEP");
                                        fs.set_faults("R0000001.ZEP.TMP", no_room_from(500));
                                    },
                                .args = {"r", "R.TXT"},
                                .input = "",
                                .status = 255,
                                .out = main_lines("R.TXT") + "\nCHECKED:\tR0000000.ZEP\tMISSING" +
                                       "\nCHECKED:\tR0000001.ZEP\tMISSING" +
                                       "\nCHECKED:\tR0000002.ZEP\tTARGETSIZE:\t57\tOK" +
                                       "\nCHECKED:\tR00000.REC\tOK\nCHECKED:\tR0000001.REC\tOK",
                                .err = "\nCHUNK NOT REBUILT:\tR0000001.ZEP" +
                                       reason("R0000001.ZEP.TMP", codes::kNoSpace) + kRepairFailed,
                                .names = "R00000.REC R00000.SUM R0000001.REC R0000002.ZEP",
                                .files = {}}),
    RowName());

// A companion that holds the recovery file's line is the cut's own: a new
// cut replaces it.
TEST(RepairCompanion, ACutReplacesACompanionWithTheRecoveryLine) {
    FakeFileSystem fs;
    set_of(fs, true);
    // Same length but other bytes, so the new cut makes chunks of the same names and the old
    // recovery file no longer fits them.
    fs.add("R.TXT", pattern(2000, 3));
    const MemoryRun r = run_in_memory(fs, {"c", "R.TXT", "1000"}, "a\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("CHECKSUMS NOT WRITTEN"), std::string::npos) << r.out;
    // The new companion must drop the recovery line: kept, it would vouch for parity computed from
    // the earlier contents.
    EXPECT_EQ(fs.read("R00000.SUM")->find("R00000.REC"), std::string::npos);
}

}  // namespace
}  // namespace zep::test
