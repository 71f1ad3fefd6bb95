/*
 * Runs the built program with whole command lines and checks its exit status and what it prints.
 * Wrong argument lists must give the usage text and leave the directory alone, while help, version
 * and disclaimer must succeed. The last tests look at output that depends on where it goes: the
 * closing banner on a terminal, and the order of the two streams when they share one destination.
 * Each test works in a temporary directory of its own.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

const std::string kDisclaimerStart = "\n\tDisclaimer of warranty: \n\n";

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, PrintUsageOnStandardOutputAndFail) {
    TempDir dir;
    // The file is there and long enough to cut, so a command line wrongly accepted would leave
    // chunks behind and the listing below would show them.
    write_file(dir / "README.TXT", pattern(2000));
    const Result r = run_zep(dir.path(), GetParam().args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(list_dir(dir.path()), "README.TXT");
}

// Both the letter and the number of arguments must fit: c takes a file and a size, p and v a file
// alone. The type must be one letter, so "cut" and "c1" fail although they start with a valid one.
// The long options count only when nothing follows them.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(UsageCase{"NoArguments", {}}, UsageCase{"TypeAlone", {"c"}},
                      UsageCase{"TooMany", {"c", "README.TXT", "1000", "x"}},
                      UsageCase{"UnknownLetter", {"x", "README.TXT"}},
                      UsageCase{"WordCut", {"cut", "README.TXT", "1000"}},
                      UsageCase{"LetterAndDigit", {"c1", "README.TXT", "1000"}},
                      UsageCase{"CutWithoutSize", {"c", "README.TXT"}},
                      UsageCase{"PasteWithSize", {"p", "README.TXT", "1000"}},
                      UsageCase{"ViewWithSize", {"V", "README.TXT", "1000"}},
                      UsageCase{"EmptyType", {"", "README.TXT"}},
                      UsageCase{"HelpWithAnArgument", {"--help", "README.TXT"}},
                      UsageCase{"VersionWithAnArgument", {"--version", "x"}},
                      UsageCase{"OtherOption", {"--verbose"}}, UsageCase{"ShortVersion", {"-v"}}),
    zep::test::RowName());

// The two answers every GNU tool gives, each alone on the command line.
// The help used to be the usage text; now it says how to use ZEP.
TEST(Options, HelpSaysHowToUseZepAndSucceeds) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Result r = run_zep(dir.path(), {option});
        EXPECT_EQ(r.status, 0);
        // The last line of the help depends on how the program is run, so it is chosen here and
        // not kept in kHelp.
        EXPECT_EQ(r.out, kHelp + (under_runner() ? "More: README.TXT, beside ZEP.EXE\n"
                                                 : "More: man ZEP\n"));
        EXPECT_EQ(r.err, "");
    }
}

TEST(Options, VersionIsOneLine) {
    TempDir dir;
    const Result r = run_zep(dir.path(), {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ZEP 0.963\n");
    EXPECT_EQ(r.err, "");
}

// The rows show that either case of the letter works and that further arguments are ignored,
// unlike for the other types.
class Disclaimer : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Disclaimer, PrintsTheTextAndSucceeds) {
    TempDir dir;
    const Result r = run_zep(dir.path(), GetParam());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.rfind(kDisclaimerStart, 0), 0u) << r.out;
    const std::string closing = success();
    ASSERT_GT(r.out.size(), closing.size());
    EXPECT_TRUE(r.out.ends_with(closing)) << r.out;
    // What lies between the fixed opening and the closing banner, both already checked, is the
    // disclaimer itself.
    const std::string text = r.out.substr(kDisclaimerStart.size(),
                                          r.out.size() - kDisclaimerStart.size() - closing.size());
    EXPECT_NE(text.find("\"AS IS\""), std::string::npos);
    EXPECT_EQ(text.back(), '.');
    EXPECT_TRUE(text.ends_with("...")) << text;
    std::size_t start = 0;
    int paragraphs = 1;
    // Walks the text line by line; an empty line starts a new paragraph, so three paragraphs mean
    // two empty lines. For "ab\n\ncd" start goes 0, 3, 4, 7: the line at 3 is empty and raises the
    // count to 2, and 7 is past the size of 6, which ends the loop. A last line without a line
    // feed is measured too, since its end is then taken as the end of the text.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
        if (end == start) {
            ++paragraphs;
        }
        start = end + 1;
    }
    EXPECT_EQ(paragraphs, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, Disclaimer,
                         ::testing::Values(std::vector<std::string>{"d"},
                                           std::vector<std::string>{"D"},
                                           std::vector<std::string>{"d", "x"},
                                           std::vector<std::string>{"D", "a", "b", "c", "d"}));

TEST(Dispatcher, DisclaimerIsTheSameInBothCases) {
    TempDir dir;
    EXPECT_EQ(run_zep(dir.path(), {"d"}).out, run_zep(dir.path(), {"D", "1", "2", "3", "4"}).out);
}

// Needs a pseudo-terminal, hence the POSIX build. Just the end of the output is compared, in the
// form on_terminal gives the expected text.
TEST(Dispatcher, BannerShowsBetaAsUtf8OnATerminal) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    PtySession session(dir.path(), {"d"});
    EXPECT_EQ(session.finish(), 0);
    const std::string tail = on_terminal(success(true));
    ASSERT_GE(session.output().size(), tail.size());
    EXPECT_TRUE(session.output().ends_with(tail)) << session.output();
}

// With both streams in one destination, text held back in a buffer for standard output would land
// after an error written later; comparing the joined output exposes that.
TEST(Dispatcher, SharedOutputKeepsTheOrderOfBothStreams) {
    TempDir dir;
    RunOptions both;
    both.combined = true;
    const Result r = run_zep(dir.path(), {"v", "missing.ZEP"}, both);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "\n\t Could not open file....\nZEP: missing.ZEP: " + no_such_file() + kViewFailed);

    // The size is chosen to sit on the limit. A chunk of 100 holds 81 bytes after its 19-byte
    // header, and 8200 / 81 rounds up to 102 chunks; a chunk of 101 holds 82, and 100 of those are
    // exactly 8200.
    write_file(dir / "A.B", pattern(8200));
    const Result cut = run_zep(dir.path(), {"c", "A.B", "100"}, both);
    EXPECT_EQ(cut.status, 255);
    // Progress on standard output, then the error of the chunk that needs
    // more than 100, then the failure line: all in the order produced.
    const std::string tail =
        "\n Yer NUTS!!! TOOO MANY CHOPS!!! \nZEP: A.B: 8200 bytes need 102 chunks of 100; the "
        "smallest size for 100 chunks is 101" +
        kCutFailed;
    ASSERT_GT(cut.out.size(), tail.size());
    EXPECT_TRUE(cut.out.ends_with(tail)) << cut.out;
    // Number 99 is the hundredth chunk: it is still opened and reported, and the error follows
    // directly after its line.
    EXPECT_NE(cut.out.find("A0000099.ZEP\tTARGETSIZE:\t100\tGOOD OPENNING....\n Yer"),
              std::string::npos);
}

}  // namespace
}  // namespace zep::test
