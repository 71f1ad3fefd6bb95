// The companion's replace rules, run in this process over the in-memory
// file system: a PREFIX.SUM that a cut of this set wrote is replaced; any
// other file of that name is left alone, and the cut says so and succeeds.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/companion_lines.h"
#include "support/expected.h"
#include "support/memory_row.h"
#include "support/row_name.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

class ExistingCompanion : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(ExistingCompanion, IsReplacedOnlyWhereACutWroteIt) {
    check_row(GetParam());
}

const std::string kFirst = pattern(2000, 1);
const std::string kSecond = pattern(2000, 9);
const std::vector<std::string> kChunks = {"README00.ZEP", "README01.ZEP", "README02.ZEP"};
const std::string kNotWritten = "\nCHECKSUMS NOT WRITTEN:\tREADME.SUM";

// Chunk `number` of `source` cut at 1000 bytes as README.TXT.
std::string chunk_of(const std::string& source, int number) {
    const auto at = static_cast<std::size_t>(number) * 981;
    const std::string data = source.substr(at, 981);
    return header("README.TXT", 3, number, static_cast<long>(data.size()) + 19) + data;
}

// What a cut of `source` writes into README.SUM.
std::string companion_of(const std::string& source) {
    std::map<std::string, std::string> chunks;
    for (int k = 0; k < 3; ++k) {
        chunks[kChunks[static_cast<std::size_t>(k)]] = chunk_of(source, k);
    }
    return sum_lines([&](const std::string& name) { return chunks[name]; }, kChunks, "README.TXT");
}

// The second cut's lines, over chunks it finds there (`asked`: all of them,
// after the first question) or creates.
std::string second_cut_lines(bool asked) {
    return main_lines("README.TXT") + cut_line("README00.ZEP", 1000, !asked) +
           (asked ? kAskChunk + "a\b" : "") + cut_line("README01.ZEP", 1000, !asked) +
           cut_line("README02.ZEP", 57, !asked);
}

// README.TXT cut once, then changed: its set and the cut's own companion.
void first_cut(FakeFileSystem& fs) {
    fs.add("README.TXT", kFirst);
    ASSERT_EQ(run_in_memory(fs, {"c", "README.TXT", "1000"}).status, 0);
    fs.add("README.TXT", kSecond);
}

// README.TXT and a README.SUM holding `held`, which no cut wrote.
MemoryRow held(const char* name, const std::string& text) {
    return {name,
            [text](FakeFileSystem& fs) {
                fs.add("README.TXT", kSecond);
                fs.add("README.SUM", text);
            },
            {"c", "README.TXT", "1000"},
            "a\n",
            0,
            second_cut_lines(false) + kNotWritten + success(),
            "",
            "README.SUM README.TXT README00.ZEP README01.ZEP README02.ZEP",
            {{"README.SUM", text}}};
}

const std::string kSetNames = "README.SUM README.TXT README00.ZEP README01.ZEP README02.ZEP";

INSTANTIATE_TEST_SUITE_P(
    Table, ExistingCompanion,
    ::testing::Values(
        MemoryRow{.name = "ACutsOwn",
                  .setup = first_cut,
                  .args = {"c", "README.TXT", "1000"},
                  .input = "a\n",
                  .status = 0,
                  .out = second_cut_lines(true) + success(),
                  .err = "",
                  .names = kSetNames,
                  .files = {{"README.SUM", companion_of(kSecond)},
                            {"README01.ZEP", chunk_of(kSecond, 1)}}},
        held("NotesOfTheUser", "my notes\nmore notes\n"),
        held("OneLine", std::string(64, 'a') + "  README00.ZEP\n"),
        held("AnotherSetsLines",
             std::string(64, 'a') + "  OTHERS00.ZEP\n" + std::string(64, 'b') + "  OTHERS.TXT\n"),
        // A recovery file's line and the original's, with no chunk lines:
        // no cut writes that.
        held("ARecoveryLineAndTheOriginalsAlone",
             std::string(64, 'a') + "  README.REC\n" + std::string(64, 'b') + "  README.TXT\n"),
        // Replaced, it would change under its other name too.
        MemoryRow{.name = "ACutsOwnWithASecondName",
                  .setup =
                      [](FakeFileSystem& fs) {
                          first_cut(fs);
                          fs.add_link("notes", "README.SUM");
                      },
                  .args = {"c", "README.TXT", "1000"},
                  .input = "a\n",
                  .status = 0,
                  .out = second_cut_lines(true) + kNotWritten + success(),
                  .err = "",
                  .names = kSetNames + " notes",
                  .files = {{"notes", companion_of(kFirst)}}},
        MemoryRow{.name = "ALinkToACutsOwn",
                  .setup =
                      [](FakeFileSystem& fs) {
                          first_cut(fs);
                          fs.add("kept.SUM", *fs.read("README.SUM"));
                          fs.add_symlink("README.SUM", "kept.SUM");
                      },
                  .args = {"c", "README.TXT", "1000"},
                  .input = "a\n",
                  .status = 0,
                  .out = second_cut_lines(true) + kNotWritten + success(),
                  .err = "",
                  .names = kSetNames + " kept.SUM",
                  .files = {{"kept.SUM", companion_of(kFirst)}}},
        MemoryRow{.name = "ADirectory",
                  .setup =
                      [](FakeFileSystem& fs) {
                          fs.add("README.TXT", kSecond);
                          fs.add("README.SUM", "", FakeKind::directory);
                      },
                  .args = {"c", "README.TXT", "1000"},
                  .input = "",
                  .status = 0,
                  .out = second_cut_lines(false) + kNotWritten + success(),
                  .err = "",
                  .names = kSetNames,
                  .files = {}},
        // The rename takes whatever has the name, so what has it must still
        // be what was judged: here another file took the name in between
        // (before the passing file, the fourth create after three chunks').
        MemoryRow{.name = "ReplacedWhileJudged",
                  .setup =
                      [](FakeFileSystem& fs) {
                          first_cut(fs);
                          fs.before(FakeCall::create_new, 4,
                                    [&fs] { fs.add("README.SUM", "someone's file"); });
                      },
                  .args = {"c", "README.TXT", "1000"},
                  .input = "a\n",
                  .status = 0,
                  .out = second_cut_lines(true) + kNotWritten + success(),
                  .err = "",
                  .names = kSetNames,
                  .files = {{"README.SUM", "someone's file"}}},
        // A name given to the old companion while the new one is written
        // keeps the old text: the new one takes only the name README.SUM.
        MemoryRow{
            .name = "GivenASecondNameWhileWritten",
            .setup =
                [](FakeFileSystem& fs) {
                    first_cut(fs);
                    fs.before(FakeCall::create_new, 4,
                              [&fs] { fs.add_link("notes", "README.SUM"); });
                },
            .args = {"c", "README.TXT", "1000"},
            .input = "a\n",
            .status = 0,
            .out = second_cut_lines(true) + success(),
            .err = "",
            .names = kSetNames + " notes",
            .files = {{"README.SUM", companion_of(kSecond)}, {"notes", companion_of(kFirst)}}},
        // A killed run's passing file may be a user's by now: never replaced.
        MemoryRow{
            .name = "APassingFileLeftByAKilledRun",
            .setup =
                [](FakeFileSystem& fs) {
                    first_cut(fs);
                    fs.add("README.SUM.TMP", "half a companion");
                },
            .args = {"c", "README.TXT", "1000"},
            .input = "a\n",
            .status = 0,
            .out = second_cut_lines(true) + kNotWritten + success(),
            .err = "\nZEP: README.SUM.TMP: a run of ZEP that was killed left it: remove it and "
                   "cut the file again",
            .names = "README.SUM README.SUM.TMP README.TXT README00.ZEP README01.ZEP README02.ZEP",
            .files = {{"README.SUM", companion_of(kFirst)},
                      {"README.SUM.TMP", "half a companion"}}},
        // README.SUM cut as itself: its chunks would have it as companion.
        MemoryRow{
            .name = "TheSourceItself",
            .setup = [](FakeFileSystem& fs) { fs.add("README.SUM", companion_of(kFirst)); },
            .args = {"c", "README.SUM", "1000"},
            .input = "",
            .status = 0,
            .out = main_lines("README.SUM") +
                   cut_line("README00.ZEP", static_cast<long>(companion_of(kFirst).size()) + 19) +
                   kNotWritten + success(),
            .err = "",
            .names = "README.SUM README00.ZEP",
            .files = {{"README.SUM", companion_of(kFirst)}}}),
    RowName());

}  // namespace
}  // namespace zep::test
