// The companion file: what the cut writes beside a set, and what the paste
// makes of a set that came back mixed, damaged, or with somebody else's
// PREFIX.SUM. Runs against ZEP.EXE under wine too.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/checksums.h"
#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

const std::string kMismatch = "\nCHECKSUM MISMATCH:\t";

// backup.tar, 250,000 bytes, cut at 100,000: chunks of 99,981 data bytes.
constexpr std::size_t kSize = 250000;
constexpr long kData = 99981;

std::string cut_backup(const TempDir& dir, std::uint32_t seed) {
    const std::string source = pattern(kSize, seed);
    cut_set(dir.path(), "backup.tar", source, "100000");
    return source;
}

std::string paste_lines(int chunks) {
    static const long kSizes[] = {100000, 100000, 50057};
    std::string lines = main_lines("backup.tar");
    for (int k = 0; k < chunks; ++k) {
        lines += paste_line("backup" + two(k) + ".ZEP", kSizes[k]);
    }
    return lines;
}

void flip_byte(const std::string& path, long at) {
    std::string bytes = read_file(path);
    bytes[static_cast<std::size_t>(at)] =
        static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 1);
    write_file(path, bytes);
}

// A chunk from another cut of a file of the same name, or one byte
// flipped: the paste stops at that chunk, and what it leaves is the part
// of the original the chunks before it hold.
struct DamageCase {
    const char* name;
    int chunk;        // the damaged chunk
    bool from_other;  // another set's chunk; otherwise one byte flipped
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, FailsAtThatChunkLeavingACorrectPrefix) {
    const DamageCase& c = GetParam();
    TempDir dir, other;
    const std::string source = cut_backup(dir, 1);
    const std::string chunk = "backup" + two(c.chunk) + ".ZEP";
    if (c.from_other) {
        cut_backup(other, 2);
        write_file(dir / chunk, read_file(other / chunk));
    } else {
        flip_byte(dir / chunk, 19 + 777);
    }
    ASSERT_EQ(::unlink((dir / "backup.tar").c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, paste_lines(c.chunk + 1));
    EXPECT_EQ(r.err, kMismatch + chunk + kPasteFailed);
    EXPECT_TRUE(read_file(dir / "backup.tar") ==
                source.substr(0, static_cast<std::size_t>(c.chunk * kData)));
}

INSTANTIATE_TEST_SUITE_P(Table, Damaged,
                         ::testing::Values(DamageCase{"MixedSet", 1, true},
                                           DamageCase{"FlippedByte", 2, false},
                                           DamageCase{"FlippedFirstChunk", 0, false}),
                         zep::test::RowName());

// Before an existing file is replaced, the whole set is checked: a damaged
// set leaves the old file as it was.
TEST(Companion, ADamagedSetLeavesTheFileItWouldReplace) {
    TempDir dir;
    cut_backup(dir, 1);
    flip_byte(dir / "backup02.ZEP", 19 + 5);
    write_file(dir / "backup.tar", "the old backup");
    const Result r = run_zep(dir.path(), {"p", "backup.tar"}, with_input("y\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, main_lines("backup.tar") + kAskRebuilt + "y\b");
    EXPECT_EQ(r.err, kMismatch + "backup02.ZEP" + kPasteFailed);
    EXPECT_EQ(read_file(dir / "backup.tar"), "the old backup");
}

TEST(Companion, AWholeSetReplacesTheFileAsBefore) {
    TempDir dir;
    const std::string source = cut_backup(dir, 1);
    write_file(dir / "backup.tar", "the old backup");
    const Result r = run_zep(dir.path(), {"p", "backup.tar"}, with_input("y\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines("backup.tar") + kAskRebuilt + "y\b" +
                         paste_lines(3).substr(main_lines("backup.tar").size()) + success());
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(dir / "backup.tar") == source);
}

// Every chunk matches, the original's line does not: the file the chunks
// make stays, and the paste says so and fails.
TEST(Companion, AnOriginalLineThatDiffersFailsAfterTheCopy) {
    TempDir dir;
    const std::string source = cut_backup(dir, 1);
    std::string sums = read_file(dir / "backup.SUM");
    const std::size_t last = sums.rfind('\n', sums.size() - 2) + 1;
    sums[last] = sums[last] == '0' ? '1' : '0';
    write_file(dir / "backup.SUM", sums);
    ASSERT_EQ(::unlink((dir / "backup.tar").c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, paste_lines(3));
    EXPECT_EQ(r.err, kMismatch + "backup.tar" + kPasteFailed);
    EXPECT_TRUE(read_file(dir / "backup.tar") == source);
}

// A companion that does not name this set checks nothing, and says so
// after the opening lines; the paste goes on as without one.
struct UnusedCase {
    const char* name;
    std::string companion;
};

class UnusedCompanion : public ::testing::TestWithParam<UnusedCase> {};

// The paste and the test say it alike, and neither fails for it: a valid
// set may stand beside another original's companion.
TEST_P(UnusedCompanion, IsNamedAndTheSetIsPastedUnchecked) {
    const UnusedCase& c = GetParam();
    TempDir dir;
    const std::string source = cut_backup(dir, 1);
    std::string companion = c.companion;
    if (companion == "two chunks only") {
        const std::string sums = read_file(dir / "backup.SUM");
        const std::size_t second = sums.find('\n', sums.find('\n') + 1) + 1;
        companion = sums.substr(0, second) + sums.substr(sums.rfind('\n', sums.size() - 2) + 1);
    }
    if (companion == "chunk 00 named twice") {
        companion = read_file(dir / "backup.SUM");
        companion.replace(companion.find("backup01.ZEP"), 12, "backup00.ZEP");
    }
    write_file(dir / "backup.SUM", companion);
    ASSERT_EQ(::unlink((dir / "backup.tar").c_str()), 0);
    const Result test = run_zep(dir.path(), {"t", "backup.tar"});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_TRUE(test.out.starts_with(main_lines("backup.tar") +
                                     "\nCHECKSUMS NOT CHECKED:\tbackup.SUM\nCHECKED:"))
        << test.out;
    EXPECT_NE(test.out.find("\tCHECKSUMS:\tNOT VERIFIED"), std::string::npos) << test.out;
    const Result r = run_zep(dir.path(), {"p", "backup.tar"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string opening = main_lines("backup.tar");
    EXPECT_EQ(r.out, opening + "\nCHECKSUMS NOT CHECKED:\tbackup.SUM" +
                         paste_lines(3).substr(opening.size()) + success());
    EXPECT_TRUE(read_file(dir / "backup.tar") == source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusedCompanion,
    ::testing::Values(UnusedCase{"NotTheFormat", "my notes\n"}, UnusedCase{"Empty", ""},
                      UnusedCase{"ALineShort", "two chunks only"},
                      UnusedCase{"AChunkNamedTwice", "chunk 00 named twice"},
                      UnusedCase{"AnotherOriginal", std::string(64, 'a') + "  backup00.ZEP\n" +
                                                        std::string(64, 'b') + "  backup01.ZEP\n" +
                                                        std::string(64, 'c') + "  backup02.ZEP\n" +
                                                        std::string(64, 'd') + "  other.tar\n"}),
    zep::test::RowName());

// A set of one chunk has a companion of two lines, which a new cut of it
// replaces as any companion a cut wrote.
TEST(ExistingCompanion, OfTwoLinesIsReplacedByANewCut) {
    TempDir dir;
    write_file(dir / "NOTE.TXT", pattern(500, 1));
    ASSERT_EQ(run_zep(dir.path(), {"c", "NOTE.TXT", "1000"}).status, 0);
    write_file(dir / "NOTE.TXT", pattern(600, 2));
    const Result r = run_zep(dir.path(), {"c", "NOTE.TXT", "1000"}, with_input("y\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("CHECKSUMS NOT WRITTEN"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "NOTE00.SUM"),
              sum_lines([&](const std::string& name) { return read_file(dir / name); },
                        {"NOTE0000.ZEP"}, "NOTE.TXT"));
}

// A cut's own companion that is standard error is left alone, as any file
// the run's messages go to. (The companion's other replace rules are
// tested in-process.)
TEST(ExistingCompanion, ACutsOwnAsStandardErrorIsLeftAlone) {
    ZEP_POSIX_BUILD_ONLY();  // streams as the POSIX build sees them
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000, 1));
    ASSERT_EQ(run_zep(dir.path(), {"c", "README.TXT", "1000"}).status, 0);
    write_file(dir / "README.TXT", pattern(2000, 9));
    const std::string before = read_file(dir / "README.SUM");
    RunOptions options = with_input("a\n");
    options.err_file = dir / "README.SUM";
    options.err_append = true;
    const Result r = run_zep(dir.path(), {"c", "README.TXT", "1000"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with("\nCHECKSUMS NOT WRITTEN:\tREADME.SUM" + success())) << r.out;
    EXPECT_EQ(read_file(dir / "README.SUM"), before);
}

// A cut that fails or is refused writes no companion, and leaves the one
// there as it was.
TEST(Companion, AFailedCutLeavesTheCompanionAsItWas) {
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000, 1));
    ASSERT_EQ(run_zep(dir.path(), {"c", "README.TXT", "1000"}).status, 0);
    const std::string before = read_file(dir / "README.SUM");
    write_file(dir / "README.TXT", pattern(3000, 2));
    const Result r = run_zep(dir.path(), {"c", "README.TXT", "1000"}, with_input("y\nq\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir / "README.SUM"), before);
}

TEST(Companion, NoneForAnEmptySource) {
    TempDir dir;
    write_file(dir / "EMPTY.TXT", "");
    ASSERT_EQ(run_zep(dir.path(), {"c", "EMPTY.TXT", "1000"}).status, 0);
    EXPECT_EQ(list_dir(dir.path()), "EMPTY.TXT");
}

// A prefix that Windows reads as a device gets no companion, on either
// system: the set would not travel with it.
TEST(Companion, NoneWhereItsNameIsAWindowsDevice) {
    TempDir dir;
    const std::string name = "CON   x.txt";
    write_file(dir / name, pattern(300, 1));
    const Result r = run_zep(dir.path(), {"c", name, "200"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, main_lines(name) + cut_line("CON   00.ZEP", 200) +
                         cut_line("CON   01.ZEP", 138) + "\nCHECKSUMS NOT WRITTEN:\tCON   .SUM" +
                         success());
    EXPECT_EQ(list_dir(dir.path()), "CON   00.ZEP CON   01.ZEP " + name);
}

// The paste's messages never go into the file it checks by.
TEST(Companion, IsProtectedFromStandardOutput) {
    TempDir dir;
    cut_backup(dir, 1);
    const std::string before = read_file(dir / "backup.SUM");
    ASSERT_EQ(::unlink((dir / "backup.tar").c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", "backup.tar"},
                             {.out_file = dir / "backup.SUM", .out_append = true});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nWOULD OVERWRITE A CHUNK FILE!!!" + kPasteFailed);
    EXPECT_EQ(read_file(dir / "backup.SUM"), before);
    EXPECT_FALSE(exists(dir / "backup.tar"));
}

// A name with a line feed goes into the companion in sha256sum's escaped
// form, which sha256sum reads, and so does the paste.
TEST(Companion, ANameWithALineFeedRoundTrips) {
    ZEP_POSIX_BUILD_ONLY();  // Windows names hold no control characters
    TempDir dir;
    const std::string name = "a\nb.txt";
    const std::string source = pattern(300, 3);
    write_file(dir / name, source);
    ASSERT_EQ(run_zep(dir.path(), {"c", name, "200"}).status, 0);
    const std::string sums = read_file(dir / "a\nb000.SUM");
    // Built up in steps: g++ 12 warns wrongly about "\\" + std::string.
    std::string want;
    for (const std::string& line :
         {sha256_hex(read_file(dir / "a\nb00000.ZEP")) + "  a\\nb00000.ZEP",
          sha256_hex(read_file(dir / "a\nb00001.ZEP")) + "  a\\nb00001.ZEP",
          sha256_hex(source) + "  a\\nb.txt"}) {
        want += '\\';
        want += line;
        want += '\n';
    }
    EXPECT_EQ(sums, want);
    const std::string checked = sha256sum_check(dir.path(), "a\nb000.SUM");
    EXPECT_EQ(checked, "\\a\\nb00000.ZEP: OK\n\\a\\nb00001.ZEP: OK\n\\a\\nb.txt: OK\n");
    ASSERT_EQ(::unlink((dir / name).c_str()), 0);
    const Result r = run_zep(dir.path(), {"p", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("CHECKSUMS"), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(dir / name) == source);
}

}  // namespace
}  // namespace zep::test
