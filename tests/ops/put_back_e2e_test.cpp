// Chunks under each other's names: ZEP r knows each by its header and its
// digest and puts it back under its own name before it counts what is lost;
// where the repair would still fail, or a rename fails or a signal comes,
// every name stays as it was. Runs against ZEP.EXE under wine too.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

std::string chunk(int k) {
    return "README" + two(k) + ".ZEP";
}

void rename_in(const TempDir& dir, const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename((dir / from).c_str(), (dir / to).c_str()), 0) << from << " " << to;
}

// The chunks `cycle` names moved one place on: the file of the first under
// the second's name, and so on, the last under the first's.
void rotate(const TempDir& dir, const std::vector<int>& cycle) {
    rename_in(dir, chunk(cycle.back()), "aside");
    for (std::size_t at = cycle.size() - 1; at > 0; --at) {
        rename_in(dir, chunk(cycle[at - 1]), chunk(cycle[at]));
    }
    rename_in(dir, "aside", chunk(cycle.front()));
}

std::string put_back_line(int own, int found_at) {
    return "\nCHUNK PUT BACK:\t" + chunk(own) + "\tFOUND AS:\t" + chunk(found_at);
}

// README.TXT, 5,500 bytes cut at 1,000 (six chunks, the last of 614), with
// `files` recovery files made (none for 0): the whole set as on disk.
std::map<std::string, std::string> made_set(const TempDir& dir, int files) {
    cut_set(dir.path(), "README.TXT", pattern(5500, 11), "1000", Original::removed);
    if (files > 0) {
        const Result r = run_zep(dir.path(), {"r", "README.TXT", std::to_string(files)});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    return snapshot(dir.path());
}

struct PutBackRow {
    const char* name;
    int files;  // recovery files made before the damage
    std::function<void(const TempDir&)> damage;
    std::string put_back;  // the lines said before the repair's own
    std::string after;     // what the repair says once they are back
};

class PutBack : public ::testing::TestWithParam<PutBackRow> {};

// Whatever the mix, the set ends as it was made, byte for byte and name for
// name, and the repair's lines follow the chunks put back.
TEST_P(PutBack, GivesEveryChunkItsOwnNameBack) {
    const PutBackRow& c = GetParam();
    TempDir dir;
    const auto whole = made_set(dir, c.files);
    c.damage(dir);
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.substr(0, c.put_back.size()), c.put_back) << r.out;
    EXPECT_NE(r.out.find(c.after + success()), std::string::npos) << r.out;
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PutBack,
    ::testing::Values(
        PutBackRow{"TwoSwapped", 1,
                   [](const TempDir& dir) {
                       rotate(dir, {1, 3});
                   },
                   put_back_line(1, 3) + put_back_line(3, 1), "\nRECOVERY UP TO DATE:\tREADME.REC"},
        PutBackRow{"ACycleOfThree", 1,
                   [](const TempDir& dir) {
                       rotate(dir, {1, 2, 4});
                   },
                   put_back_line(1, 2) + put_back_line(2, 4) + put_back_line(4, 1),
                   "\nRECOVERY UP TO DATE:\tREADME.REC"},
        // Chunk 00 and the shorter last chunk: the set is still known.
        PutBackRow{"TheFirstAndTheLast", 1,
                   [](const TempDir& dir) {
                       rotate(dir, {0, 5});
                   },
                   put_back_line(0, 5) + put_back_line(5, 0), "\nRECOVERY UP TO DATE:\tREADME.REC"},
        // Moved into a lost chunk's name: back where it belongs, and its
        // own name is then the one chunk the recovery file rebuilds.
        PutBackRow{"IntoALostName", 1,
                   [](const TempDir& dir) {
                       ASSERT_EQ(::unlink((dir / chunk(3)).c_str()), 0);
                       rename_in(dir, chunk(1), chunk(3));
                   },
                   put_back_line(1, 3), "\nCHUNK REBUILT:\tREADME03.ZEP"},
        PutBackRow{"TwoSwappedAndTwoLost", 2,
                   [](const TempDir& dir) {
                       rotate(dir, {0, 2});
                       ASSERT_EQ(::unlink((dir / chunk(4)).c_str()), 0);
                       ASSERT_EQ(::unlink((dir / chunk(5)).c_str()), 0);
                   },
                   put_back_line(0, 2) + put_back_line(2, 0),
                   "\nCHUNK REBUILT:\tREADME04.ZEP\nCHUNK REBUILT:\tREADME05.ZEP"
                   "\nRECOVERY UP TO DATE:\tREADME.REC\nRECOVERY UP TO DATE:\tREADME01.REC"}),
    RowName());

// Without a recovery file the companion alone knows the chunks: they go
// back, and the repair makes the recovery file of the whole set.
TEST(PutBack, TheCompanionAloneKnowsThem) {
    TempDir dir;
    made_set(dir, 0);
    TempDir mended;
    const auto whole = made_set(mended, 1);
    rotate(dir, {2, 3});
    const Result r = run_zep(dir.path(), {"r", "README.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 2 * put_back_line(2, 3).size()),
              put_back_line(2, 3) + put_back_line(3, 2));
    EXPECT_NE(r.out.find("\nRECOVERY WRITTEN:\tREADME.REC" + success()), std::string::npos)
        << r.out;
    EXPECT_TRUE(snapshot(dir.path()) == whole);
}

// The test foretells it: a set whose chunks only need their names back is
// repairable, as is one where the rest is within its recovery files.
TEST(PutBack, TheTestCountsThemAsMended) {
    TempDir dir;
    made_set(dir, 1);
    rotate(dir, {1, 3});
    ASSERT_EQ(::unlink((dir / chunk(4)).c_str()), 0);
    const Result test = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_EQ(test.status, 255);
    EXPECT_NE(test.out.find("\nREPAIRABLE:\tZEP r README.TXT"), std::string::npos) << test.out;
    ASSERT_EQ(::unlink((dir / chunk(5)).c_str()), 0);
    const Result two = run_zep(dir.path(), {"t", "README.TXT"});
    EXPECT_NE(two.out.find("\nNOT REPAIRABLE:\t1 MORE RECOVERY FILE NEEDED"), std::string::npos)
        << two.out;
}

// What is not provably the chunk of that number stays where it is: a copy
// of a chunk that is also under its own name, a file whose header says
// another number but whose bytes are not that chunk's, and every name
// where the repair would fail all the same.
TEST(PutBack, LeavesAloneWhatItCannotProve) {
    {
        TempDir dir;
        const auto whole = made_set(dir, 1);
        write_file(dir / chunk(3), read_file(dir / chunk(1)));
        const Result r = run_zep(dir.path(), {"r", "README.TXT"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("PUT BACK"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nCHUNK REBUILT:\tREADME03.ZEP"), std::string::npos) << r.out;
        EXPECT_TRUE(snapshot(dir.path()) == whole);
    }
    {
        TempDir dir;
        made_set(dir, 1);
        ASSERT_EQ(::unlink((dir / chunk(3)).c_str()), 0);
        std::string forged = read_file(dir / chunk(1));
        forged[500] = static_cast<char>(forged[500] ^ 0x20);
        write_file(dir / chunk(3), forged);
        ASSERT_EQ(::unlink((dir / chunk(1)).c_str()), 0);
        const auto before = snapshot(dir.path());
        const Result r = run_zep(dir.path(), {"r", "README.TXT"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out.find("PUT BACK"), std::string::npos) << r.out;
        EXPECT_TRUE(snapshot(dir.path()) == before);
    }
    {
        TempDir dir;
        made_set(dir, 1);
        rotate(dir, {1, 3});
        ASSERT_EQ(::unlink((dir / chunk(4)).c_str()), 0);
        ASSERT_EQ(::unlink((dir / chunk(5)).c_str()), 0);
        const auto before = snapshot(dir.path());
        const Result r = run_zep(dir.path(), {"r", "README.TXT"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out.find("PUT BACK"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("\nMORE THAN ONE CHUNK LOST OR DAMAGED:"), std::string::npos) << r.err;
        EXPECT_TRUE(snapshot(dir.path()) == before);
    }
}

// A passing name already taken (a run killed there left it): nothing is
// renamed, and the run says which name stood in the way. Where chunk 05
// went back into its free name before the cycle's step aside was refused,
// that rename is undone too.
TEST(PutBack, APassingNameTakenChangesNothing) {
    for (const bool free_move_first : {false, true}) {
        TempDir dir;
        made_set(dir, free_move_first ? 2 : 1);
        if (free_move_first) {
            ASSERT_EQ(::unlink((dir / chunk(4)).c_str()), 0);
            rename_in(dir, chunk(5), chunk(4));
        }
        rotate(dir, {1, 3});
        write_file(dir / "README01.ZEP.TMP", "left behind");
        const auto before = snapshot(dir.path());
        const Result r = run_zep(dir.path(), {"r", "README.TXT"});
        EXPECT_EQ(r.status, 255) << free_move_first;
        EXPECT_EQ(r.out, "") << free_move_first;
        EXPECT_EQ(r.err.substr(0, r.err.find("\nZEP: README01.ZEP.TMP:")),
                  "\nCHUNK NOT PUT BACK:\tREADME03.ZEP")
            << r.err;
        EXPECT_TRUE(snapshot(dir.path()) == before) << free_move_first;
    }
}

#if defined(ZEP_IO_SHIM)
// A signal in the middle of a cycle, one chunk under its passing name:
// every rename is undone before the run ends.
TEST(PutBack, ASignalUndoesEveryRename) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    made_set(dir, 1);
    rotate(dir, {1, 2, 4});
    const auto before = snapshot(dir.path());
    const std::string command =
        with_io_shim(dir.path(), "ZEP_TEST_PAUSE_AFTER_RENAME_TO=README01.ZEP", "r README.TXT");
    // Chunk 04 aside, then chunk 01 back from README02.ZEP: the rename
    // pauses there until the signal.
    const Signalled run = signal_when(
        command, [&] { return exists(dir / "README01.ZEP.TMP") && !exists(dir / chunk(2)); },
        SIGTERM);
    EXPECT_TRUE(run.ready);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    EXPECT_TRUE(snapshot(dir.path()) == before);
}
#endif

}  // namespace
}  // namespace zep::test
