// Where the output goes: never into a file of the run's own; and when the
// real system refuses a file (a read-only mount, a path too long), its
// reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// A two-chunk set of R.TXT beside R.TXT itself.
void cut_r_set(const TempDir& dir) {
    cut_set(dir.path(), "R.TXT", pattern(1500), "1000");
}

struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    std::string target;   // the file standard output or error goes into
    bool append;          // >> rather than >, which empties it first
    bool out;             // standard output goes there; else standard error
    std::string message;  // the refusal
    std::string failed;   // the terminal error line
    std::string input = "";
};

class IntoOwnFile : public ::testing::TestWithParam<StreamCase> {};

// With > the shell has emptied the file already: what counts is that ZEP
// adds nothing to it and changes nothing else.
TEST_P(IntoOwnFile, IsRefusedAndAddsNothing) {
    const StreamCase& c = GetParam();
    TempDir dir;
    cut_r_set(dir);
    if (!c.append) {
        write_file(dir / c.target, "");
    }
    const auto before = snapshot(dir.path());
    RunOptions options = with_input(c.input);
    (c.out ? options.out_file : options.err_file) = dir / c.target;
    (c.out ? options.out_append : options.err_append) = c.append;
    const Result r = run_zep(dir.path(), c.args, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(snapshot(dir.path()), before);
    // What would have gone there comes out on the other stream, if at all.
    EXPECT_EQ(c.out ? r.err : r.out, c.message + c.failed);
    EXPECT_EQ(c.out ? r.out : r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntoOwnFile,
    ::testing::Values(StreamCase{.name = "CutAppendingToItsSource",
                                 .args = {"c", "R.TXT", "1000"},
                                 .target = "R.TXT",
                                 .append = true,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE THE SOURCE FILE!!!",
                                 .failed = kCutFailed},
                      StreamCase{.name = "TooLowSizeIntoTheSource",
                                 .args = {"c", "R.TXT", "50"},
                                 .target = "R.TXT",
                                 .append = true,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE THE SOURCE FILE!!!",
                                 .failed = kCutFailed},
                      StreamCase{.name = "CutIntoItsFirstChunk",
                                 .args = {"c", "R.TXT", "1000"},
                                 .target = "R0000000.ZEP",
                                 .append = false,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                 .failed = kCutFailed,
                                 .input = "y\ny\n"},
                      StreamCase{.name = "CutIntoItsLastChunk",
                                 .args = {"c", "R.TXT", "1000"},
                                 .target = "R0000001.ZEP",
                                 .append = false,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                 .failed = kCutFailed,
                                 .input = "y\ny\n"},
                      StreamCase{.name = "CutErrorsIntoItsSource",
                                 .args = {"c", "R.TXT", "1000"},
                                 .target = "R.TXT",
                                 .append = true,
                                 .out = false,
                                 .message = "\nWOULD OVERWRITE THE SOURCE FILE!!!",
                                 .failed = kCutFailed},
                      StreamCase{.name = "PasteAppendingToAChunk",
                                 .args = {"p", "R.TXT"},
                                 .target = "R0000001.ZEP",
                                 .append = true,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                 .failed = kPasteFailed},
                      StreamCase{.name = "PasteIntoTheRebuiltFile",
                                 .args = {"p", "R.TXT"},
                                 .target = "R.TXT",
                                 .append = false,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE THE REBUILT FILE!!!",
                                 .failed = kPasteFailed,
                                 .input = "y\n"},
                      StreamCase{.name = "PasteErrorsIntoTheRebuiltFile",
                                 .args = {"p", "R.TXT"},
                                 .target = "R.TXT",
                                 .append = true,
                                 .out = false,
                                 .message = "\nWOULD OVERWRITE THE REBUILT FILE!!!",
                                 .failed = kPasteFailed,
                                 .input = "y\n"},
                      StreamCase{.name = "ViewAppendingToItsChunk",
                                 .args = {"v", "R0000000.ZEP"},
                                 .target = "R0000000.ZEP",
                                 .append = true,
                                 .out = true,
                                 .message = "\nWOULD OVERWRITE A CHUNK FILE!!!",
                                 .failed = kViewFailed}),
    RowName());

TEST(IntoOwnFile, BothStreamsThereSayNothingAndChangeNothing) {
    TempDir dir;
    cut_r_set(dir);
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"c", "R.TXT", "1000"},
                             {.out_file = dir / "R.TXT",
                              .out_append = true,
                              .err_file = dir / "R.TXT",
                              .err_append = true});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The old form of a set's names is protected as well as the current one.
TEST(IntoOwnFile, EitherFormOfThePastesChunkNames) {
    ZEP_POSIX_BUILD_ONLY();  // a name that is not UTF-8
    TempDir dir;
    write_file(dir / "Ann M000.ZEP", header("Ann Müller", 1, 0, 119) + pattern(100));
    write_file(dir /
                   "Ann M\xC3"
                   "05.ZEP",
               "someone's file");
    const auto before = snapshot(dir.path());
    const Result r = run_zep(dir.path(), {"p", "Ann Müller"},
                             {.out_file = dir / "Ann M\xC3"
                                                "05.ZEP",
                              .out_append = true});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kPasteFailed);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Runs the program in a mount namespace of its own, after `setup` (shell
// words run as root of that namespace). Empty when namespaces are not
// allowed here.
std::vector<std::string> in_namespace(const std::string& setup) {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
        return {};
    }
    return {"unshare", "-rm", "sh", "-c", setup + " && exec \"$0\" \"$@\""};
}

TEST(Reasons, AReadOnlyFileSystem) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "R.TXT", pattern(1500));
    const auto wrapper =
        in_namespace("mount --bind . . && mount -o remount,bind,ro . && cd \"$PWD\"");
    if (wrapper.empty()) {
        GTEST_SKIP() << "needs unshare -rm";
    }
    const Result r = run_zep(dir.path(), {"c", "R.TXT", "1000"}, {.wrapper = wrapper});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, diagnostic("OUTPTR", -1, 1000) + "\nZEP: R0000000.ZEP: Read-only file system" +
                         kCutFailed);
}

// Linux takes at most 4,095 bytes for a path: longer ones fail as before,
// now with the reason.
class LongPaths : public ::testing::TestWithParam<int> {};

TEST_P(LongPaths, FailWithTheirReason) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    std::string path;
    if (GetParam() == 0) {
        // 26 directories, 5,029 characters in all.
        for (int i = 0; i < 25; ++i) {
            path += std::string(192, 'd') + "/";
        }
        path += std::string(198, 'e') + "/R.TXT";
    } else {
        for (int i = 0; i < 50000; ++i) {
            path += "./";
        }
        path += "R.TXT";
        write_file(dir / "R.TXT", pattern(100));
    }
    const Result r = run_zep(dir.path(), {"c", path, "1000"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nERROR OPENNING SOURCE FILE!!!\nZEP: " + path + ": File name too long" +
                         kCutFailed);
}

INSTANTIATE_TEST_SUITE_P(Table, LongPaths, ::testing::Values(0, 1),
                         [](const auto& row) { return row.param == 0 ? "Deep" : "Repeated"; });

}  // namespace
}  // namespace zep::test
