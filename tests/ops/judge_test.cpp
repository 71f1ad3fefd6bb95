// The verdicts on a chunk's header and on the name a set is rebuilt
// under, the rules every command shares.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ops/chunk_set.h"
#include "ops/set_walk.h"
#include "support/row_name.h"

namespace zep {
namespace {

// The count and number are narrowed to signed eight-bit fields, so a row has to keep them at 127
// or below for them to be stored as written. The target size is the length of the whole chunk,
// header included, which is why the table can probe 18 and 19.
HEADER_FOR_CHOP header(const char* name, int num_files, int file_num, std::int32_t target_size) {
    HEADER_FOR_CHOP h;
    h.set_name(name);
    h.num_files = static_cast<std::int8_t>(num_files);
    h.file_num = static_cast<std::int8_t>(file_num);
    h.target_size = target_size;
    return h;
}

// One call of judge_header: first is chunk 00's header, the measure for the rest of the set; head
// is the header being judged, and number is the place in the set it is expected to fill. An empty
// finding means that the header has to be accepted.
struct HeaderRow {
    const char* name;
    HEADER_FOR_CHOP first;
    HEADER_FOR_CHOP head;
    int number;
    std::optional<Finding> finding;
};

void PrintTo(const HeaderRow& row, std::ostream* os) {
    *os << row.name;
}

class JudgeHeader : public ::testing::TestWithParam<HeaderRow> {};

// The whole optional is compared, so a row fails when a fault is missed and also when a different
// fault is named first.
TEST_P(JudgeHeader, NamesWhatIsWrongInTheOrderAReaderNeedsIt) {
    const HeaderRow& row = GetParam();
    EXPECT_EQ(judge_header(row.first, row.head, row.number), row.finding);
}

// Three chunks of 1000 bytes, so number 2 is the last and the only one that may be shorter.
const HEADER_FOR_CHOP kFirst = header("R.TXT", 3, 0, 1000);

// Rows with more than one fault fix the order of the checks: the set, then the number, then the
// size. A size of 18 also differs from the 1000 a middle chunk needs, yet it has to be told as
// below the header, so that check comes before the one for a wrong size.
INSTANTIATE_TEST_SUITE_P(
    Table, JudgeHeader,
    ::testing::Values(
        HeaderRow{"ChunkZeroItself", kFirst, kFirst, 0, std::nullopt},
        HeaderRow{"AMiddleChunk", kFirst, header("R.TXT", 3, 1, 1000), 1, std::nullopt},
        HeaderRow{"ALastChunkShorter", kFirst, header("R.TXT", 3, 2, 20), 2, std::nullopt},
        HeaderRow{"ALastChunkOfTheSameSize", kFirst, header("R.TXT", 3, 2, 1000), 2, std::nullopt},
        HeaderRow{"AnotherName", kFirst, header("S.TXT", 3, 1, 1000), 1, kAnotherSet},
        HeaderRow{"AnotherCount", kFirst, header("R.TXT", 4, 1, 1000), 1, kAnotherSet},
        // Whose chunk it is comes before where it goes and how long it is.
        HeaderRow{"AnotherSetAndNumberAndSize", kFirst, header("S.TXT", 3, 2, 7), 1, kAnotherSet},
        HeaderRow{"AnotherNumber", kFirst, header("R.TXT", 3, 2, 1000), 1, kOutOfSequence},
        HeaderRow{"AnotherNumberAndSize", kFirst, header("R.TXT", 3, 2, 7), 1, kOutOfSequence},
        HeaderRow{"BelowItsOwnHeader", kFirst, header("R.TXT", 3, 1, 18), 1, kBelowHeader},
        HeaderRow{"JustItsHeader", kFirst, header("R.TXT", 3, 2, 19), 2, std::nullopt},
        HeaderRow{"AMiddleChunkShorter", kFirst, header("R.TXT", 3, 1, 999), 1, kWrongSize},
        HeaderRow{"AMiddleChunkLonger", kFirst, header("R.TXT", 3, 1, 1001), 1, kWrongSize},
        HeaderRow{"ALastChunkLonger", kFirst, header("R.TXT", 3, 2, 1001), 2, kWrongSize},
        // A count of 0 is read as one chunk: chunk 00 is then the last.
        HeaderRow{"CountZeroChunkZeroShorter", header("R.TXT", 0, 0, 1000),
                  header("R.TXT", 0, 0, 500), 0, std::nullopt}),
    zep::test::RowName());

struct NameRow {
    const char* name;
    const char* rebuilt;
    const char* companion;
    std::optional<Finding> finding;
};

void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.name;
}

class JudgeRebuiltName : public ::testing::TestWithParam<NameRow> {};

TEST_P(JudgeRebuiltName, RefusesWhatWouldReplaceTheSetOrLeaveTheDirectory) {
    const NameRow& row = GetParam();
    const ChunkForms forms("README.TXT");
    EXPECT_EQ(judge_rebuilt_name(row.rebuilt, forms, row.companion), row.finding);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JudgeRebuiltName,
    ::testing::Values(NameRow{"TheOriginal", "README.TXT", "README.SUM", std::nullopt},
                      NameRow{"AnyOtherName", "notes.txt", "README.SUM", std::nullopt},
                      NameRow{"ASeparator", "a/b", "README.SUM", kUnsafeName},
                      // Either separator, on every system: the rebuilt file
                      // stays in the current directory.
                      NameRow{"ABackslash", "a\\b", "README.SUM", kUnsafeName},
                      NameRow{"AChunkOfTheSet", "README01.ZEP", "README.SUM", kNamesAChunk},
                      NameRow{"AChunkInAnotherCase", "readme01.zep", "README.SUM", kNamesAChunk},
                      NameRow{"TheCompanion", "README.SUM", "README.SUM", kNamesAChunk},
                      NameRow{"TheCompanionInAnotherCase", "readme.sum", "dir/README.SUM",
                              kNamesAChunk},
                      NameRow{"ACompanionNameWithoutOne", "README.SUM", "", std::nullopt}),
    zep::test::RowName());

}  // namespace
}  // namespace zep
