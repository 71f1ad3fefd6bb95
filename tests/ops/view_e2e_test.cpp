/*
 * Runs the v command on handmade chunk files and compares exit status, output and error text
 * exactly. Table rows hold the file's bytes and the expected text, and each table test writes its
 * row to a fresh directory before running the command there. Readable headers, odd ones included,
 * must exit with 0, and missing or short files with 255. The last test uses a terminal session,
 * where control bytes show differently.
 */
#include <sys/stat.h>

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

struct ViewCase {
    const char* name;
    std::string file;
    std::string out;
};

class View : public ::testing::TestWithParam<ViewCase> {};

TEST_P(View, ShowsTheHeaderAndLeavesTheFileAlone) {
    const ViewCase& c = GetParam();
    TempDir dir;
    write_file(dir / "CHUNK.ZEP", c.file);
    // Both letter cases must print the same, and the file is compared after both runs.
    for (const char* type : {"v", "V"}) {
        const Result r = run_zep(dir.path(), {type, "CHUNK.ZEP"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out + success());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(read_file(dir / "CHUNK.ZEP"), c.file);
}

// The name fills the first 13 of the header's 19 bytes, so substr(13) keeps just the numbers
// behind a handmade name. Explicit lengths keep embedded zeros: AB, a zero, eight letters and two
// control bytes make 13, and only AB is shown.
INSTANTIATE_TEST_SUITE_P(
    Table, View,
    ::testing::Values(
        ViewCase{"MiddleChunkOfThree", header("README.TXT", 3, 1, 1000) + pattern(981),
                 view_lines("README.TXT", "3", "1", "1000")},
        ViewCase{"HeaderOnly", header("X", 1, 0, 19), view_lines("X", "1", "0", "19")},
        ViewCase{"NegativeFields", header("NEG", -3, -128, -5),
                 view_lines("NEG", "-3", "-128", "-5")},
        ViewCase{"LargestFields", header("BIG", 127, 127, 2147483647),
                 view_lines("BIG", "127", "127", "2147483647")},
        ViewCase{"BytesAfterTerminator",
                 std::string("AB\0JUNKJUNK\x01\x02", 13) + header("", 2, 0, 100).substr(13),
                 view_lines("AB", "2", "0", "100")},
        ViewCase{"NoTerminator", std::string(13, 'N') + header("", 2, 1, 20).substr(13),
                 view_lines(std::string(13, 'N'), "2", "1", "20")},
        ViewCase{"ControlBytesStayInAFile",
                 std::string("\x1b]0;x\x07\0", 7) + std::string(6, '\0') +
                     header("", 1, 0, 19).substr(13),
                 view_lines("\x1b]0;x\x07", "1", "0", "19")}),
    zep::test::RowName());

struct FailCase {
    const char* name;
    std::optional<std::string> file;  // none: no file at all
    std::string err;
};

class ViewFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ViewFails, SaysWhyAndFails) {
    const FailCase& c = GetParam();
    TempDir dir;
    // An empty string still creates a file, so Empty fails at reading and Missing at opening.
    if (c.file) {
        write_file(dir / "CHUNK.ZEP", *c.file);
    }
    const Result r = run_zep(dir.path(), {"v", "CHUNK.ZEP"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + kViewFailed);
}

// Eighteen bytes is one short of a whole header.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewFails,
    ::testing::Values(FailCase{"Missing", std::nullopt,
                               "\n\t Could not open file....\nZEP: CHUNK.ZEP: " + no_such_file()},
                      FailCase{"Empty", "", "\n\tError in READING"},
                      FailCase{"EighteenBytes", header("A", 1, 0, 19).substr(0, 18),
                               "\n\tError in READING"}),
    zep::test::RowName());

// Six name bytes and seven zeros fill the 13-byte field; ESC and DEL each become one question
// mark.
TEST(View, ControlBytesShowAsQuestionMarksOnATerminal) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "C.ZEP", std::string("a\x1b[2J\x7f", 6) + std::string(7, '\0') +
                                  header("", 1, 0, 19).substr(13));
    PtySession session(dir.path(), {"v", "C.ZEP"});
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.output(), on_terminal(view_lines("a?[2J?", "1", "0", "19") + success(true)));
}

}  // namespace
}  // namespace zep::test
