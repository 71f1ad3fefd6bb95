// Where the output goes: never into a file of the run's own, never through
// a link a chunk set brought along; and when a system call fails, the
// system's reason.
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

// A one-chunk set of L.OUT in top/set, and top/outside where no file of the
// paste belongs. Returns the set's directory.
std::string set_beside_outside(const TempDir& top) {
    EXPECT_EQ(::mkdir((top / "set").c_str(), 0755), 0);
    EXPECT_EQ(::mkdir((top / "outside").c_str(), 0755), 0);
    write_file(top / "set/R0000000.ZEP", header("L.OUT", 1, 0, 119) + pattern(100));
    return top / "set";
}

// A chunk set can arrive in an archive that holds a link at the rebuilt
// name; the paste must not write through it.
TEST(Links, AtTheRebuiltNameAreRefusedBeforeTheQuestion) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir top;
    const std::string dir = set_beside_outside(top);
    ASSERT_EQ(::symlink("../outside/escaped", (dir + "/L.OUT").c_str()), 0);
    const Result r = run_zep(dir, {"p", "R.TXT"}, with_input("y\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines("L.OUT"));
    EXPECT_EQ(r.err, "\nWOULD WRITE THROUGH A LINK!!!" + kPasteFailed);
    EXPECT_EQ(list_dir(top / "outside"), "");
}

// A link put in place of the old file while the question waits.
TEST(Links, PlantedWhileTheQuestionWaitsAreNotFollowed) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir top;
    const std::string dir = set_beside_outside(top);
    write_file(dir + "/L.OUT", "old");
    write_file(top / "outside/kept", "precious");
    PtySession paste(dir, {"p", "R.TXT"});
    ASSERT_TRUE(paste.wait_for_question("[Y/Q] :"));
    ASSERT_EQ(::unlink((dir + "/L.OUT").c_str()), 0);
    ASSERT_EQ(::symlink("../outside/kept", (dir + "/L.OUT").c_str()), 0);
    paste.send("y\r");
    EXPECT_EQ(paste.finish(), 255);
    EXPECT_TRUE(
        paste.output().ends_with(on_terminal("y\b\nWOULD WRITE THROUGH A LINK!!!" + kPasteFailed)))
        << paste.output();
    EXPECT_EQ(read_file(top / "outside/kept"), "precious");
}

// A loop device, where the suite may make one.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& backing) {
        if (::geteuid() != 0) {
            return;
        }
        const std::string command = "losetup -f --show '" + backing + "' 2>/dev/null";
        FILE* p = ::popen(command.c_str(), "r");
        if (p == nullptr) {
            return;
        }
        char line[256] = {};
        if (std::fgets(line, sizeof line, p) != nullptr) {
            path_ = std::string(line);
            path_.erase(path_.find_last_not_of('\n') + 1);
        }
        ::pclose(p);
    }
    ~LoopDevice() {
        if (!path_.empty()) {
            (void)std::system(("losetup -d '" + path_ + "'").c_str());
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Two chunk names linked to one block device: chunk 01 would overwrite
// chunk 00 on it.
TEST(BlockDevices, ThatTheCutWroteAreProtected) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "disk.img", std::string(1 << 20, '\0'));
    const LoopDevice loop(dir / "disk.img");
    if (loop.path().empty()) {
        GTEST_SKIP() << "needs root and a free loop device";
    }
    const std::string source = pattern(1000);
    write_file(dir / "SRC", source);
    ASSERT_EQ(::symlink(loop.path().c_str(), (dir / "SRC00000.ZEP").c_str()), 0);
    ASSERT_EQ(::symlink(loop.path().c_str(), (dir / "SRC00001.ZEP").c_str()), 0);
    const Result r = run_zep(dir.path(), {"c", "SRC", "600"}, with_input("y\ny\ny\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines("SRC") + cut_line("SRC00000.ZEP", 600, false) + kAskChunk + "y\b" +
                         cut_line("SRC00001.ZEP", 438, false));
    EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kCutFailed);
    // Chunk 00 is on the device, whole.
    const std::string written = read_file(loop.path()).substr(0, 600);
    EXPECT_EQ(written, header("SRC", 2, 0, 600) + source.substr(0, 581));
}

TEST(BlockDevices, AreReadAsChunks) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "disk.img",
               header("R.TXT", 1, 0, 119) + pattern(100) + std::string((1 << 20) - 119, '\0'));
    const LoopDevice loop(dir / "disk.img");
    if (loop.path().empty()) {
        GTEST_SKIP() << "needs root and a free loop device";
    }
    const Result view = run_zep(dir.path(), {"v", loop.path()});
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.out, view_lines("R.TXT", "1", "0", "119") + success());
    ASSERT_EQ(::symlink(loop.path().c_str(), (dir / "R0000000.ZEP").c_str()), 0);
    const Result paste = run_zep(dir.path(), {"p", "R.TXT"});
    EXPECT_EQ(paste.status, 0) << paste.err;
    EXPECT_EQ(read_file(dir / "R.TXT"), pattern(100));
}

// Failures that a system call reports now say why, after the operation's
// own message.
const uid_t kNobody = 65534;

// Where the suite runs as root, the child drops to nobody, who must be able
// to reach and run the program: a checkout below a private directory
// (mktemp -d) is out of reach, and the test can then show nothing.
bool nobody_can_run_zep() {
    if (::geteuid() != 0) {
        return true;
    }
    std::string path = ZEP_BINARY;
    while (!path.empty()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
        path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    }
    return true;
}

#define ZEP_NEEDS_NOBODY()                                          \
    do {                                                            \
        if (!nobody_can_run_zep()) {                                \
            GTEST_SKIP() << "user nobody cannot reach " ZEP_BINARY; \
        }                                                           \
    } while (false)

// A directory the child may enter and read but, as nobody (or as an
// ordinary user), not write.
void make_read_only(const TempDir& dir) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
}

TEST(Reasons, ACutWhereItMayNotWriteSaysSoAndAsksNothing) {
    ZEP_POSIX_BUILD_ONLY();
    ZEP_NEEDS_NOBODY();
    TempDir dir;
    write_file(dir / "R.TXT", pattern(1500));
    make_read_only(dir);
    const Result r = run_zep(dir.path(), {"c", "R.TXT", "1000"}, {.input = "y\n", .user = kNobody});
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines("R.TXT") + "\nOUTFILENAME:\tR0000000.ZEP\tTARGETSIZE:\t1000");
    EXPECT_EQ(r.err, diagnostic("OUTPTR", -1, 1000) + "\nZEP: R0000000.ZEP: Permission denied" +
                         kCutFailed);
    EXPECT_EQ(list_dir(dir.path()), "R.TXT");
}

struct UnreadableCase {
    const char* name;
    std::vector<std::string> args;
    std::string unreadable;
    std::string err;
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, SaysWhy) {
    ZEP_POSIX_BUILD_ONLY();
    ZEP_NEEDS_NOBODY();
    const UnreadableCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    write_file(dir / "R0000000.ZEP", header("R.TXT", 1, 0, 119) + pattern(100));
    write_file(dir / "R.TXT", pattern(100));
    ASSERT_EQ(::chmod((dir / c.unreadable).c_str(), 0), 0);
    const Result r = run_zep(dir.path(), c.args, {.user = kNobody});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unreadable,
    ::testing::Values(
        UnreadableCase{
            "Source",
            {"c", "R.TXT", "1000"},
            "R.TXT",
            "\nERROR OPENNING SOURCE FILE!!!\nZEP: R.TXT: Permission denied" + kCutFailed},
        // Before the question, which now reads as what it is.
        UnreadableCase{
            "Chunk",
            {"p", "R.TXT"},
            "R0000000.ZEP",
            "\nZEP: R0000000.ZEP: Permission denied" + missing("R0000000.ZEP") + kPasteFailed},
        UnreadableCase{
            "Viewed",
            {"v", "R0000000.ZEP"},
            "R0000000.ZEP",
            "\n\t Could not open file....\nZEP: R0000000.ZEP: Permission denied" + kViewFailed}),
    RowName());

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

TEST(Reasons, NoSpaceLeft) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    const std::string source = pattern(100000);
    write_file(dir / "R.TXT", source);
    ASSERT_EQ(run_zep(dir.path(), {"c", "R.TXT", "60000"}).status, 0);
    ASSERT_EQ(::unlink((dir / "R.TXT").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "small").c_str(), 0755), 0);
    const auto wrapper = in_namespace("mount -t tmpfs -o size=64k tmpfs small && cd small");
    if (wrapper.empty()) {
        GTEST_SKIP() << "needs unshare -rm";
    }
    const Result r = run_zep(dir.path(), {"p", "../R.TXT"}, {.wrapper = wrapper});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(
        r.err.ends_with("\n\tError in WRITING\nZEP: R.TXT: No space left on device" + kPasteFailed))
        << r.err;
}

TEST(Reasons, TooManyOpenFiles) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "R.TXT", pattern(1500));
    // The three standard streams and the source.
    const Result r = run_zep(dir.path(), {"c", "R.TXT", "1000"}, {.open_files_limit = 4});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, diagnostic("OUTPTR", -1, 1000) + "\nZEP: R0000000.ZEP: Too many open files" +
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
