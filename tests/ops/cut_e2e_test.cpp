/*
 * Runs the built program in fresh temporary directories to check its cut command: the chunks it
 * writes, both output streams, the exit status and the files left behind. A test writes a source,
 * calls run_zep, or PtySession where a terminal matters, and compares the result with text put
 * together by the shared helpers and by cut_out. Tables of cases feed the parameterized suites for
 * sizes, size suffixes, too many chunks, the replace question and chunks of another original. The
 * arithmetic throughout is that a chunk of N bytes holds a 19-byte header and N - 19 bytes of
 * data.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "support/checksums.h"
#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/screen.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Standard output of a cut that writes every chunk fresh.
std::string cut_out(const std::string& base, const std::string& prefix,
                    const std::vector<long>& sizes) {
    // The sizes passed in are whole chunk sizes, header included, because that is what the program
    // prints as TARGETSIZE. An empty list gives just these two opening lines, which is what a cut
    // of an empty source prints before its closing text. The closing text is left to the caller,
    // since a failed cut ends without it.
    std::string out = "\nMain file:\t" + base + "\nSizeof HEADER:\t19";
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        out += cut_line(prefix + two(static_cast<int>(k)) + ".ZEP", sizes[k]);
    }
    return out;
}

// Checks the chunk set on disk against the source it was cut from.
void expect_chunks(const TempDir& dir, const std::string& prefix, const std::string& stored,
                   const std::string& source, long targsize, int count, int num_files_field) {
    // A target of 1000 leaves 981 bytes of data per chunk, so 2000 bytes split into 981, 981 and
    // 38, and the last file is 38 + 19 = 57 bytes long. substr shortens the last piece by itself,
    // but it throws if a chunk would start past the end of the source, so count must not exceed
    // what the source fills. The number of files in the header is a separate argument because a
    // cut that fails at 100 chunks still states a higher number there.
    const std::size_t per = static_cast<std::size_t>(targsize - 19);
    for (int k = 0; k < count; ++k) {
        const std::string data = source.substr(static_cast<std::size_t>(k) * per, per);
        EXPECT_EQ(read_file(dir / (prefix + two(k) + ".ZEP")),
                  header(stored, num_files_field, k, static_cast<long>(data.size()) + 19) + data)
            << "chunk " << k;
    }
}

TEST(Cut, TheTwoThousandByteExample) {
    TempDir dir;
    const std::string source = pattern(2000);
    write_file(dir / "README.TXT", source);
    for (const char* type : {"c", "C"}) {
        // The first run finds no chunks and has nothing to ask, so its keys go unused. The second
        // finds all three and needs one answer for each. The checks after the loop therefore read
        // the files as the upper-case command left them.
        const Result r = run_zep(dir.path(), {type, "README.TXT", "1000"}, with_input("y\ry\ry\r"));
        if (std::string(type) == "C") {
            continue;  // the second run replaces; its output is tested below
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "\nMain file:\tREADME.TXT\nSizeof HEADER:\t19"
                  "\nOUTFILENAME:\tREADME00.ZEP\tTARGETSIZE:\t1000\tGOOD OPENNING...."
                  "\nOUTFILENAME:\tREADME01.ZEP\tTARGETSIZE:\t1000\tGOOD OPENNING...."
                  "\nOUTFILENAME:\tREADME02.ZEP\tTARGETSIZE:\t57\tGOOD OPENNING...." +
                      success());
    }
    // Beside the chunks, their checksums and the original's, which
    // sha256sum itself accepts.
    EXPECT_EQ(list_dir(dir.path()), "README.SUM README.TXT README00.ZEP README01.ZEP README02.ZEP");
    expect_chunks(dir, "README", "README.TXT", source, 1000, 3, 3);
    EXPECT_EQ(read_file(dir / "README.SUM"),
              sum_lines(dir, {"README00.ZEP", "README01.ZEP", "README02.ZEP"}, "README.TXT"));
    // Comparing with sum_lines shows that the text is the expected one; running the real sha256sum
    // shows that the format also works outside this program, with the original listed after its
    // chunks.
    EXPECT_EQ(sha256sum_check(dir.path(), "README.SUM"),
              "README00.ZEP: OK\nREADME01.ZEP: OK\nREADME02.ZEP: OK\nREADME.TXT: OK\n");
    EXPECT_EQ(read_file(dir / "README.TXT"), source);

    // And the view shows what the cut wrote.
    const long sizes[] = {1000, 1000, 57};
    // The view reads one chunk at a time, so the last must report its own 57 bytes and not the
    // 1000 that was asked for, while all three give the same file count.
    for (int k = 0; k < 3; ++k) {
        const Result v = run_zep(dir.path(), {"v", "README" + two(k) + ".ZEP"});
        EXPECT_EQ(v.out, "\nMain file      :\tREADME.TXT\nNumber of files:\t3\nCurrent file # :\t" +
                             std::to_string(k) + "\nTarget Size    :\t" + std::to_string(sizes[k]) +
                             success());
    }
}

// chunk_sizes holds the sizes on disk with the header, so one byte of source is a chunk of 20. Its
// length also serves as the expected chunk count and as the number of files in each header.
struct SizeCase {
    const char* name;
    std::size_t source_size;
    long targsize;
    std::vector<long> chunk_sizes;
};

class CutSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CutSizes, WritesEveryChunkWithItsHeader) {
    const SizeCase& c = GetParam();
    TempDir dir;
    // The base name A has fewer than six characters, so the chunk prefix is filled up with zeros
    // to A00000 and the extension is dropped.
    const std::string source = pattern(c.source_size, 7);
    write_file(dir / "A.B", source);
    const Result r = run_zep(dir.path(), {"c", "A.B", std::to_string(c.targsize)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, cut_out("A.B", "A00000", c.chunk_sizes) + success());
    const int count = static_cast<int>(c.chunk_sizes.size());
    expect_chunks(dir, "A00000", "A.B", source, c.targsize, count, count);
    EXPECT_EQ(read_file(dir / "A.B"), source);
}

// Gives times + 1 entries, not times: repeat(100, 99, 100) stands for one hundred chunks of 100
// bytes.
std::vector<long> repeat(long size, int times, long last) {
    std::vector<long> sizes(static_cast<std::size_t>(times), size);
    sizes.push_back(last);
    return sizes;
}

// With a target of 100 a chunk holds 81 bytes, so the rows sit on both sides of that edge: 81
// fills one chunk, 82 spills one byte into a second of 20, and 8100 fills exactly the hundred
// chunks that two digits can number. In the larger row, 200000 - 2 * 69981 leaves 60038 bytes, or
// 60057 with the header. The last row puts 32767 bytes of data in each of its two chunks. An empty
// source succeeds and writes no chunk.
INSTANTIATE_TEST_SUITE_P(
    Table, CutSizes,
    ::testing::Values(SizeCase{"Empty", 0, 1000, {}}, SizeCase{"OneByte", 1, 100, {20}},
                      SizeCase{"ExactlyOneChunk", 81, 100, {100}},
                      SizeCase{"OneByteOver", 82, 100, {100, 20}},
                      SizeCase{"ExactMultiple", 243, 100, {100, 100, 100}},
                      SizeCase{"ExactlyHundredChunks", 8100, 100, repeat(100, 99, 100)},
                      SizeCase{"SeveralBlocksPerChunk", 200000, 70000, {70000, 70000, 60057}},
                      SizeCase{"BlockSizedData", 65534, 32786, {32786, 32786}}),
    zep::test::RowName());

// Sizes are whole multiples of 81 except the first, which is one byte more than a hundred chunks
// hold. 10287 is 127 * 81, the largest count here that the header states as it is; 200 and 300
// chunks are both stored as 127.
struct TooManyCase {
    const char* name;
    std::size_t source_size;
    int num_files_field;  // the count, or 127 when the field cannot hold it
};

class CutTooMany : public ::testing::TestWithParam<TooManyCase> {};

TEST_P(CutTooMany, WritesHundredChunksThenFails) {
    const TooManyCase& c = GetParam();
    TempDir dir;
    const std::string source = pattern(c.source_size, 3);
    write_file(dir / "MANY", source);
    const Result r = run_zep(dir.path(), {"c", "MANY", "100"});
    EXPECT_EQ(r.status, 255);
    // The hundred chunks are written and reported before the cut gives up, so the output has all
    // their lines but no closing success text.
    EXPECT_EQ(r.out, cut_out("MANY", "MANY00", repeat(100, 99, 100)));
    // And what would fit: the data in 100 chunks, each with its header.
    const std::size_t needed = (c.source_size + 80) / 81;
    // Both figures are divisions rounded up. For 8101 bytes, (8101 + 80) / 81 is 101 chunks, and
    // (8101 + 99) / 100 is 82 bytes of data per chunk, so the smallest size that fits is 82 + 19 =
    // 101.
    const std::size_t smallest = (c.source_size + 99) / 100 + 19;
    EXPECT_EQ(r.err, "\n Yer NUTS!!! TOOO MANY CHOPS!!! \nZEP: MANY: " +
                         std::to_string(c.source_size) + " bytes need " + std::to_string(needed) +
                         " chunks of 100; the smallest size for 100 chunks is " +
                         std::to_string(smallest) + kCutFailed);
    // A hundred files are checked, yet their headers must carry the number the source would have
    // needed, up to 127. That mismatch is what tells this set from a whole one.
    expect_chunks(dir, "MANY00", "MANY", source, 100, 100, c.num_files_field);
    EXPECT_FALSE(exists(dir / "MANY00100.ZEP"));
    // What such a cut leaves is never taken for a whole set.
    ::unlink((dir / "MANY").c_str());
    // The source is deleted first, so the paste has just the chunks to go by. It must refuse them
    // although numbers 00 to 99 are all there.
    const Result paste = run_zep(dir.path(), {"p", "MANY"});
    EXPECT_EQ(paste.status, 255);
    EXPECT_EQ(paste.err, "\n Yer NUTS!!! TOOO MANY CHOPS!!! " + kPasteFailed);
}

INSTANTIATE_TEST_SUITE_P(Table, CutTooMany,
                         ::testing::Values(TooManyCase{"HundredAndOne", 8101, 101},
                                           TooManyCase{"OneHundredTwentySeven", 10287, 127},
                                           TooManyCase{"TwoHundred", 16200, 127},
                                           TooManyCase{"ThreeHundred", 24300, 127}),
                         zep::test::RowName());

// An empty out marks a target that must be accepted as 100, and read_as then goes unused. For a
// refused target, read_as is the number with its unit as the reason line prints it, singular for 1
// byte.
struct TargetCase {
    const char* name;
    const char* target;
    std::string out;      // empty: accepted as 100
    const char* read_as;  // what a size out of range was read as
};

class CutTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CutTargets, ReadsTheSizeLikeTheOriginal) {
    const TargetCase& c = GetParam();
    TempDir dir;
    // 82 bytes at a size of 100 make chunks of 100 and 20, so an accepted target that was read as
    // another number would show in the chunk lines.
    write_file(dir / "A.B", pattern(82));
    const Result r = run_zep(dir.path(), {"c", "A.B", c.target});
    if (c.out.empty()) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, cut_out("A.B", "A00000", {100, 20}) + success());
        return;
    }
    EXPECT_EQ(r.status, 255);
    // The complaint goes to standard output and the reason to standard error. The Main file line
    // is absent, and the directory still holds the source alone: a bad size is refused before
    // anything is written.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "\nZEP: " + std::string(c.target) + ": read as " + c.read_as +
                         "; a size runs from 100 to 2147483647 bytes (2047M)" + kCutFailed);
    EXPECT_EQ(list_dir(dir.path()), "A.B");
}

const std::string kLow = "\nGET REAL!! Target size is super low!!!";
const std::string kHigh = "\nGET REAL!! Target size is super high!!!";

// Reading stops at the first character that does not belong to the number, so letters, an empty
// text and a blank after the sign all give 0, and 100xyz gives 100. 1.5M stops at the point and
// gives 1, because .5M is not a suffix. Numbers too large for 64 bits stay at the nearest limit
// instead of wrapping round, which keeps them on the correct side of the range.
INSTANTIATE_TEST_SUITE_P(
    Table, CutTargets,
    ::testing::Values(TargetCase{"NinetyNine", "99", kLow, "99 bytes"},
                      TargetCase{"Letters", "abc", kLow, "0 bytes"},
                      TargetCase{"Negative", "-5", kLow, "-5 bytes"},
                      TargetCase{"Empty", "", kLow, "0 bytes"},
                      TargetCase{"BlankAfterSign", "+ 500", kLow, "0 bytes"},
                      TargetCase{"HugeNegative", "-99999999999999999999999", kLow,
                                 "-9223372036854775808 bytes"},
                      TargetCase{"FractionOfASuffix", "1.5M", kLow, "1 byte"},
                      TargetCase{"TrailingLetters", "100xyz", "", ""},
                      TargetCase{"LeadingSpaceAndSign", " \t+100", "", ""},
                      TargetCase{"LeadingZeros", "0000100", "", ""},
                      TargetCase{"JustAbove32Bits", "2147483648", kHigh, "2147483648 bytes"},
                      TargetCase{"ManyDigits", "99999999999999999999999999999999", kHigh,
                                 "9223372036854775807 bytes"}),
    zep::test::RowName());

// A size of twenty thousand digits is shown shortened in its reason
// line, with its length.
TEST(CutTargets, AVeryLongSizeIsShownShortened) {
    TempDir dir;
    write_file(dir / "A.B", pattern(82));
    const Result r = run_zep(dir.path(), {"c", "A.B", std::string(20000, '9')});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kHigh);
    EXPECT_EQ(r.err, "\nZEP: " + std::string(32, '9') +
                         "... (20000 characters): read as 9223372036854775807 bytes; a size "
                         "runs from 100 to 2147483647 bytes (2047M)" +
                         kCutFailed);
}

// A size of 0 is a marker and not an expected reading: the test then wants the refusal as too high
// and an untouched directory.
struct SuffixCase {
    const char* name;
    const char* target;
    long size;  // what it reads as; 0 when refused as too high
};

class CutSuffixes : public ::testing::TestWithParam<SuffixCase> {};

// A source that needs two or three chunks at the size, so that each size
// shows in the chunk lines.
TEST_P(CutSuffixes, MultiplyWhenTheyAreAllTheRest) {
    const SuffixCase& c = GetParam();
    TempDir dir;
    constexpr long kMost = 3L << 20;
    // One byte less than two full loads makes the last chunk one byte shorter than the first: for
    // 2048 the source is 2 * 2029 - 1 = 4057 bytes, giving chunks of 2048 and 2047. The limit of 3
    // MiB keeps sizes in the gigabytes from needing a source as large; 2GB then gives a single
    // chunk of 3145747 bytes. The marker 0 gets a fixed 1000, since the formula would turn
    // negative.
    const long source = c.size == 0 ? 1000 : std::min(2 * (c.size - 19) - 1, kMost);
    write_file(dir / "A.B", pattern(static_cast<std::size_t>(source)));
    const Result r = run_zep(dir.path(), {"c", "A.B", c.target});
    if (c.size == 0) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, kHigh);
        EXPECT_EQ(list_dir(dir.path()), "A.B");
        return;
    }
    std::vector<long> sizes;
    // Works out the expected sizes from the data still left, taking one load of size - 19 bytes
    // per round and adding the header back to each piece.
    for (long left = source; left > 0; left -= c.size - 19) {
        sizes.push_back(std::min(left, c.size - 19) + 19);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, cut_out("A.B", "A00000", sizes) + success());
}

// K, M and G, alone or with iB, count in powers of 1024, while KB, MB and GB count in powers of
// 1000, in either case of letter. So 2GB fits under the limit of 2147483647, but 2G is 2147483648,
// one too many. In the Saturates row the digits alone fit in 64 bits and the multiplication does
// not; it must end as too high and not wrap to a small size. A suffix followed by anything, even a
// blank, is ignored, so 1000Kx stays 1000.
INSTANTIATE_TEST_SUITE_P(
    Table, CutSuffixes,
    ::testing::Values(SuffixCase{"Kibi", "1440K", 1474560}, SuffixCase{"KibiLower", "2k", 2048},
                      SuffixCase{"KibiLong", "2KiB", 2048},
                      SuffixCase{"KibiMixedCase", "2kIb", 2048}, SuffixCase{"Kilo", "2KB", 2000},
                      SuffixCase{"KiloLower", "2kb", 2000}, SuffixCase{"Mebi", "1M", 1048576},
                      SuffixCase{"MebiLong", "1MiB", 1048576}, SuffixCase{"Mega", "1mb", 1000000},
                      SuffixCase{"Giga", "2GB", 2000000000}, SuffixCase{"Gibi", "1G", 1073741824},
                      SuffixCase{"GibiTooHigh", "2G", 0}, SuffixCase{"GibiLongTooHigh", "2GiB", 0},
                      SuffixCase{"Saturates", "99999999999999999G", 0},
                      SuffixCase{"SignAndBlanks", " +2K", 2048},
                      SuffixCase{"MoreAfterTheSuffix", "1000Kx", 1000},
                      SuffixCase{"BlankAfterTheSuffix", "1000K ", 1000},
                      SuffixCase{"BlankBeforeTheSuffix", "1000 K", 1000},
                      SuffixCase{"NotASuffix", "1000T", 1000}, SuffixCase{"Bytes", "1000B", 1000}),
    zep::test::RowName());

TEST(Cut, LargestTargetIsAccepted) {
    TempDir dir;
    write_file(dir / "A.B", "xyz");
    const Result r = run_zep(dir.path(), {"c", "A.B", "2147483647"});
    EXPECT_EQ(r.status, 0);
    // The target is an upper limit and nothing is padded: three bytes of source give a chunk of
    // 22.
    EXPECT_EQ(r.out, cut_out("A.B", "A00000", {22}) + success());
}

TEST(Cut, UnreadableSourcesAreRefused) {
    TempDir dir;
    ::mkdir((dir / "DIR.X").c_str(), 0755);
    // Each with its reason: the system's for a missing file, the
    // program's own for a directory.
    for (const auto& [source, why] :
         {std::pair<std::string, std::string>{"MISSING.TXT", no_such_file()},
          {"DIR.X", "a directory, not a file"}}) {
        const Result r = run_zep(dir.path(), {"c", source, "1000"});
        EXPECT_EQ(r.status, 255);
        // Nothing is printed on standard output, not even the Main file line, because the source
        // has to open before the cut announces it.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "\nERROR OPENNING SOURCE FILE!!!\nZEP: " + source + ": " + why + kCutFailed);
        EXPECT_EQ(list_dir(dir.path()), "DIR.X");
    }
}

TEST(Cut, SourceInSubdirectoryWritesChunksHere) {
    TempDir dir;
    ::mkdir((dir / "SUB").c_str(), 0755);
    const std::string source = pattern(2000);
    write_file(dir / "SUB/README.TXT", source);
    const Result r = run_zep(dir.path(), {"c", "SUB/README.TXT", "1000"});
    EXPECT_EQ(r.status, 0);
    // The directory part is dropped from the printed name, the chunk prefix and the stored name
    // alike, so chunks and companion land in the working directory and SUB keeps just the source.
    EXPECT_EQ(r.out, cut_out("README.TXT", "README", {1000, 1000, 57}) + success());
    EXPECT_EQ(list_dir(dir.path()), "README.SUM README00.ZEP README01.ZEP README02.ZEP SUB");
    expect_chunks(dir, "README", "README.TXT", source, 1000, 3, 3);
}

TEST(Cut, EveryByteValueSurvives) {
    TempDir dir;
    std::string source;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) {
            source += static_cast<char>(b);
        }
    }
    write_file(dir / "BYTES", source);
    // 768 bytes at 100 bytes of data per chunk make seven full chunks and one of 68. As 256 is not
    // a multiple of 100, the three rounds put the same value at different places: byte 0 falls at
    // offsets 0, 56 and 12 of its chunks.
    const Result r = run_zep(dir.path(), {"c", "BYTES", "119"});
    EXPECT_EQ(r.status, 0);
    expect_chunks(dir, "BYTES0", "BYTES", source, 119, 8, 8);
}

TEST(Cut, LongNameIsStoredShortAndSaid) {
    TempDir dir;
    // 11 ASCII bytes then a two-byte character across the 12-byte limit.
    const std::string name = "annual-repo\xC3\xA9rt.pdf";
    write_file(dir / name, pattern(50));
    const Result r = run_zep(dir.path(), {"c", name, "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nMain file:\t" + name +
                         "\nSizeof HEADER:\t19\nLong name stored as:\tannual-repo" +
                         cut_line("annual00.ZEP", 69) + success());
    // A cut at 12 bytes would keep half of the two-byte character, so the stored name stops before
    // it, at 11 bytes. The 50 bytes of source make one chunk of 69, the size that the header
    // repeats.
    EXPECT_EQ(read_file(dir / "annual00.ZEP").substr(0, 19), header("annual-repo", 1, 0, 69));
}

// Names that are not UTF-8 (Latin-1 from an old disk) are cut at 12 bytes,
// and a paste of the same name rebuilds it under that whole name, since the
// header holds what a cut of it stores (it used to rebuild the 12 bytes).
TEST(Cut, LongNameThatIsNotUtf8KeepsTwelveBytes) {
    ZEP_POSIX_BUILD_ONLY();
    // The first name is nothing but bytes that cannot start a UTF-8 character, so stepping back to
    // a character boundary would leave nothing of it. The second has its stray byte just past the
    // limit. Both must keep exactly 12 bytes.
    for (const std::string& name : {std::string(13, '\xA9'), std::string("ABCDEFGHIJKL\xB0.txt")}) {
        TempDir dir;
        const std::string source = pattern(300);
        write_file(dir / name, source);
        const Result r = run_zep(dir.path(), {"c", name, "200"});
        EXPECT_EQ(r.status, 0);
        const std::string stored = name.substr(0, 12);
        const std::string prefix = name.substr(0, 6);
        EXPECT_EQ(r.out, "\nMain file:\t" + name + "\nSizeof HEADER:\t19\nLong name stored as:\t" +
                             stored + cut_line(prefix + "00.ZEP", 200) +
                             cut_line(prefix + "01.ZEP", 138) + success());
        ::unlink((dir / name).c_str());
        // The original has been removed by now, so the file compared at the end can only be the
        // one the paste rebuilt, under the full name given on the command line and not under the
        // 12 stored bytes.
        const Result paste = run_zep(dir.path(), {"p", name});
        EXPECT_EQ(paste.status, 0) << paste.err;
        EXPECT_TRUE(paste.out.starts_with(main_lines(name) + "\nLong name stored as:\t" + stored))
            << paste.out;
        EXPECT_EQ(read_file(dir / name), source);
    }
}

// The replace question, answered through a pipe.
struct ReplaceCase {
    const char* name;
    std::string keys;
    int status;
    std::string out_after_main;  // standard output after the two first lines
    bool replaced[3];
};

// README00.ZEP and README02.ZEP exist before the cut and README01.ZEP does not, so a run asks at
// most two questions, with a freshly created chunk between them.
class CutReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(CutReplace, AsksBeforeReplacingAChunk) {
    const ReplaceCase& c = GetParam();
    TempDir dir;
    const std::string source = pattern(2000);
    write_file(dir / "README.TXT", source);
    write_file(dir / "README00.ZEP", "old 0");
    write_file(dir / "README02.ZEP", "old 2");
    const Result r = run_zep(dir.path(), {"c", "README.TXT", "1000"}, with_input(c.keys));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out,
              main_lines("README.TXT") + c.out_after_main + (c.status == 0 ? success() : ""));
    EXPECT_EQ(r.err, c.status == 0 ? "" : kCutFailed);
    const char* old[3] = {"old 0", nullptr, "old 2"};
    // Steps over chunk 1, which had no old content to keep. The old texts are five bytes long, so
    // a size of 1000 or 57 is enough to show that a chunk was replaced.
    for (int k = 0; k < 3; k += 2) {
        const std::string now = read_file(dir / ("README" + two(k) + ".ZEP"));
        if (c.replaced[k]) {
            EXPECT_EQ(now.size(), k == 0 ? 1000u : 57u);
        } else {
            EXPECT_EQ(now, old[k]);
        }
    }
    EXPECT_EQ(read_file(dir / "README.TXT"), source);
}

// A typed key is echoed with a backspace after it, so the next key overwrites it, and the last key
// before the line end is the answer: xy means yes, yn means quit. Empty lines are skipped, which
// lets a script end its lines with CR, LF or both. After a quit the rest of the input does not
// matter, and chunks already replaced stay replaced, as YesThenQuit shows. Input that ends without
// an answer counts as quit and echoes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CutReplace,
    ::testing::Values(
        ReplaceCase{"YesTwice",
                    "y\rY\r",
                    0,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "y\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false) +
                        kAskChunk + "Y\b",
                    {true, true, true}},
        ReplaceCase{"AllReplacesLaterChunksWithoutAsking",
                    "a\r",
                    0,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "a\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false),
                    {true, true, true}},
        ReplaceCase{"QuitLeavesTheChunk",
                    "q\r",
                    255,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "q\b",
                    {false, false, false}},
        ReplaceCase{"YesThenQuit",
                    "Y\rQ\r",
                    255,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "Y\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false) +
                        kAskChunk + "Q\b",
                    {true, true, false}},
        ReplaceCase{"UpperCaseAll",
                    "A\r",
                    0,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "A\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false),
                    {true, true, true}},
        ReplaceCase{"LinesOfAScript",
                    "y\ny\n",
                    0,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "y\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false) +
                        kAskChunk + "y\b",
                    {true, true, true}},
        ReplaceCase{"EmptyLinesSkippedLastKeyCounts",
                    "\r\nxy\r\n\nY\r",
                    0,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "x\by\b" +
                        cut_line("README01.ZEP", 1000) + cut_line("README02.ZEP", 57, false) +
                        kAskChunk + "Y\b",
                    {true, true, true}},
        ReplaceCase{"UnacceptedLineIsQuit",
                    "yn\ry\r",
                    255,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk + "y\bn\b",
                    {false, false, false}},
        ReplaceCase{"EndedInputIsQuit",
                    "",
                    255,
                    cut_line("README00.ZEP", 1000, false) + kAskChunk,
                    {false, false, false}}),
    zep::test::RowName());

TEST(Cut, ReplaceQuestionOnATerminal) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old");
    write_file(dir / "README01.ZEP", "old");
    PtySession session(dir.path(), {"c", "README.TXT", "1000"});
    ASSERT_TRUE(session.wait_for_question("[Y/A/Q] :"));
    session.send("x");
    // Waiting for the echo of x before sending more shows that a key is echoed as it is typed,
    // without Enter.
    ASSERT_TRUE(session.wait_for("x\b"));
    session.send("\x03y\r");  // Ctrl-C is only a key here
    // Both questions end in the same words, so the wait names README01.ZEP to be sure that it is
    // the second one being asked before the answer goes out.
    ASSERT_TRUE(
        session.wait_for_question(on_terminal("README01.ZEP\tTARGETSIZE:\t1000" + kAskChunk)));
    session.send("a\r");
    EXPECT_EQ(session.finish(), 0);
    // Ctrl-C leaves no trace in the expected echo, which goes straight from x to y. README02.ZEP
    // did not exist, so its line has no question after it.
    EXPECT_EQ(session.output(),
              on_terminal(main_lines("README.TXT") + cut_line("README00.ZEP", 1000, false) +
                          kAskChunk + "x\by\b" + cut_line("README01.ZEP", 1000, false) + kAskChunk +
                          "a\b" + cut_line("README02.ZEP", 57) + success(true)));
    EXPECT_EQ(read_file(dir / "README01.ZEP").size(), 1000u);
}

// Six bytes of prefix are soon shared: before the question about another
// original's chunk, a line says whose it is (the companion's full name,
// else the header's), and after a cut that replaced such chunks, a line for
// each of that set's chunks left past the new set. A chunk of this same
// original gets no line. Long names that store alike are told apart by the
// companion.
struct WhoseCase {
    const char* name;
    std::string first;   // the original cut first
    std::string second;  // the original cut over it
    std::string named;   // as the lines name the first
    std::string prefix;  // of the chunk names
    bool companion = true;
};

class WhoseChunk : public ::testing::TestWithParam<WhoseCase> {};

TEST_P(WhoseChunk, IsSaidBeforeTheQuestionAndWhatIsLeftAfter) {
    const WhoseCase& c = GetParam();
    TempDir dir;
    write_file(dir / c.first, pattern(350000, 1));
    ASSERT_EQ(run_zep(dir.path(), {"c", c.first, "100000"}).status, 0);
    if (!c.companion) {
        ASSERT_EQ(::unlink((dir / (c.prefix + ".SUM")).c_str()), 0);
    }
    write_file(dir / c.second, pattern(250000, 2));
    // The first original fills four chunks (three of 99981 bytes of data and a rest of 50057) and
    // the second fills three, so number 03 is left over. The answer y settles chunk 00 alone, and
    // A settles 01 and whatever follows.
    const Result r = run_zep(dir.path(), {"c", c.second, "100000"}, with_input("y\nA\n"));
    EXPECT_EQ(r.status, 0);
    const std::string& prefix = c.prefix;
    // Chunk 02 belongs to the first original too but gets no line, since after the answer A there
    // is no question for it. The line for 03 comes last, once the new set is written.
    EXPECT_EQ(r.err, "\nZEP: " + prefix + "00.ZEP: a chunk of " + c.named + "\nZEP: " + prefix +
                         "01.ZEP: a chunk of " + c.named + "\nZEP: " + prefix +
                         "03.ZEP: left from the replaced set of " + c.named);
    EXPECT_TRUE(r.out.ends_with(cut_line(prefix + "02.ZEP", 50057, false) + success())) << r.out;
    // Cut again from the same original: its own chunks, no line.
    const Result again = run_zep(dir.path(), {"c", c.second, "100000"}, with_input("A\n"));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
}

// In the StoredAlike row both names shorten to holiday-vide, so the headers cannot tell the
// originals apart and the full name has to come from the companion. The last row removes the
// companion and falls back on the header.
INSTANTIATE_TEST_SUITE_P(
    Table, WhoseChunk,
    ::testing::Values(WhoseCase{"ByTheCompanion", "report-2025.pdf", "report-2026.pdf",
                                "report-2025.pdf", "report"},
                      WhoseCase{"StoredAlike", "holiday-video-1.mp4", "holiday-video-2.mp4",
                                "holiday-video-1.mp4", "holida"},
                      WhoseCase{"ByTheHeaderWithoutACompanion", "report-2025.pdf",
                                "report-2026.pdf", "report-2025.", "report", false}),
    zep::test::RowName());

// Control keys, Backspace (as DEL and as ^H) and an escape sequence at the
// question count as keys but take no cell: the echo of the answer stands
// after the question, which stays as it was on the screen.
TEST(Cut, ControlKeysNeverMoveTheEchoOverTheQuestion) {
    ZEP_POSIX_BUILD_ONLY();
    TempDir dir;
    write_file(dir / "README.TXT", pattern(2000));
    write_file(dir / "README00.ZEP", "old");
    PtySession session(dir.path(), {"c", "README.TXT", "1000"});
    ASSERT_TRUE(session.wait_for_question("[Y/A/Q] :"));
    // Five Ctrl-C, both kinds of Backspace and an arrow key come before the answer. If they were
    // echoed like ordinary keys, their backspaces would walk the cursor back into the question
    // text.
    session.send("\x03\x03\x03\x03\x03\x7f\b\x1b[A");
    session.send("y\r");
    EXPECT_EQ(session.finish(), 0);
    // The output is played onto an emulated screen of 24 lines by 80 columns because the raw bytes
    // do not show where the cursor ends up; the check is on what a user would see.
    Screen screen(24, 80);
    screen.feed(session.output());
    EXPECT_NE(screen.text().find(" File already exists. Replace? [Y/A/Q] :y\n"), std::string::npos)
        << screen.text();
}

}  // namespace
}  // namespace zep::test
