// One walk over a chunk set for the paste, for its check before a file is
// replaced, and for the test: each chunk opened by its name, its header
// judged against chunk 00's by one set of rules, and its bytes checked
// against the companion where one is used. What the test calls a failing
// set, the paste never rebuilds as whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/console.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/replace.h"
#include "ops/run.h"
#include "platform/file_system.h"
#include "transfer/copy_blocks.h"

namespace zep {

inline constexpr std::string_view kTooManyChunksText = "\n Yer NUTS!!! TOOO MANY CHOPS!!! ";
inline constexpr std::string_view kOutOfSequenceText = "\nCHUNK OUT OF SEQUENCE!!!";
inline constexpr std::string_view kUnsafeNameText = "\nUNSAFE FILE NAME IN HEADER!!!";
inline constexpr std::string_view kAnotherSetText = "\nCHUNK OF ANOTHER SET:\t";
inline constexpr std::string_view kWrongSizeText = "\nCHUNK OF WRONG SIZE:\t";

// What can be wrong with one chunk, in every text it is told in: the word
// on the test's line and the test's message, each followed by the chunk's
// name; and the paste's message, followed by the name where it says so.
struct Finding {
    std::string_view word;
    std::string_view test_message;
    std::string_view paste_message;
    bool paste_names_chunk = false;

    bool operator==(const Finding&) const = default;
};

// A missing chunk is asked about in the paste, never told.
inline constexpr Finding kMissing{"MISSING", "\nCHUNK MISSING:\t", "", false};
inline constexpr Finding kNoHeader{"NO HEADER", "\nCHUNK WITHOUT HEADER:\t", kReadErrorText, false};
inline constexpr Finding kAnotherSet{"ANOTHER SET", kAnotherSetText, kAnotherSetText, true};
inline constexpr Finding kOutOfSequence{"OUT OF SEQUENCE", "\nCHUNK OUT OF SEQUENCE:\t",
                                        kOutOfSequenceText, false};
inline constexpr Finding kWrongSize{"WRONG SIZE", kWrongSizeText, kWrongSizeText, true};
// A size below the header's own: the paste's copy has always failed it as
// a read error.
inline constexpr Finding kBelowHeader{"WRONG SIZE", kWrongSizeText, kReadErrorText, false};
inline constexpr Finding kTruncated{"TRUNCATED", "\nCHUNK TRUNCATED:\t", kReadErrorText, false};
// Only the companion says that what follows the data does not belong; the
// paste finds it as a mismatch.
inline constexpr Finding kTooLong{"TOO LONG", "\nCHUNK TOO LONG:\t", kMismatchText, true};
inline constexpr Finding kMismatch{"CHECKSUM MISMATCH", kMismatchText, kMismatchText, true};
// The chunk is good, as the recovery file vouches: its companion line is
// what is damaged, and the paste trusts neither until ZEP r mends it.
inline constexpr Finding kLineDamaged{"", "\nCHECKSUM LINE DAMAGED:\t",
                                      "\nCHECKSUM LINE DAMAGED:\t", true};

// What can be wrong with the set as a whole, where the paste refuses it.
inline constexpr Finding kUnsafeName{"", kUnsafeNameText, kUnsafeNameText, false};
inline constexpr Finding kNamesAChunk{"", kChunkRefusalText, kChunkRefusalText, false};
inline constexpr Finding kTooManyChunks{"", kTooManyChunksText, kTooManyChunksText, false};

// What the paste refuses of the name a set is rebuilt under: a separator or
// a name Windows keeps, or one of the set's chunk names or its companion's
// (`companion`, empty where none is used). Nothing where it may be created.
std::optional<Finding> judge_rebuilt_name(std::string_view name, const ChunkForms& forms,
                                          std::string_view companion);

// What is wrong with chunk `number`'s header `head` in the set whose chunk
// 00 has the header `first`, in the order a reader needs to know it: whose
// chunk it is, where it goes, how long it is.
std::optional<Finding> judge_header(const HEADER_FOR_CHOP& first, const HEADER_FOR_CHOP& head,
                                    int number);

// The verdict on chunk `number` as found, in the set chunk 00's header
// `first` defines, by its header and its length; the only verdict there is
// on a chunk's header and length. Only a companion says that what follows
// the data does not belong (`checked`).
std::optional<Finding> judge_chunk(const HEADER_FOR_CHOP& first, const FoundFile& found, int number,
                                   bool checked);

// How a missing chunk is met: asked about (the paste), or recorded as a
// finding (the test).
enum class WhenMissing { ask, record };

// The missing-chunk question about `name`, whose open of `file` failed,
// after the system's reason and whatever `after_reason` adds: true for
// Retry.
bool ask_to_retry(const ChunkName& name, const File& file, Console& con,
                  const std::function<void()>& after_reason = {});

// Chunk `name` opened for reading; while it is missing, asks whether to try
// again (`ask`), after whatever `after_reason` adds to the reason. Not open
// when it is not there (`record`) or the user aborts.
FilePtr open_chunk(const ChunkName& name, WhenMissing missing, const Run& run,
                   const std::function<void()>& after_reason = {});

// One chunk as the walk found it.
struct Inspected {
    std::optional<HEADER_FOR_CHOP> header;
    std::optional<Finding> finding;
    bool hash_failed = false;   // its line of the companion does not match
    bool line_damaged = false;  // the chunk is good, and its line is not
    bool aborted = false;       // missing, and the user said Abort
};

class SetWalk {
  public:
    // A set whose chunk 00, found as `name`, has the header `first`;
    // checked by `hashes` where a companion is used (may be null). Chunks
    // are read through `array`.
    SetWalk(const ChunkName& name, const HEADER_FOR_CHOP& first, CompanionCheck* hashes,
            WhenMissing missing, TransferBuffer& array, const Run& run);

    // Chunks in the set as chunk 00 counts them; a count of none is read
    // as chunk 00 alone.
    std::int64_t count() const { return std::max<std::int64_t>(first_.num_files, 1); }
    const HEADER_FOR_CHOP& first() const { return first_; }
    // Chunk `number`'s name, in the form chunk 00 was found under.
    ChunkName name(int number) const { return name_.numbered(number); }

    // Chunk `number` opened for reading, asking while it is missing as the
    // walk was told to.
    FilePtr open(int number);

    std::optional<Finding> judge(const HEADER_FOR_CHOP& head, int number) const {
        return judge_header(first_, head, number);
    }

    // Chunk `number` opened and read whole: its header, its length, and
    // its line of the companion.
    Inspected inspect(int number);
    // From now on each chunk read whole is shown as a copy on the run's
    // progress line, "chunk k of n" (the test, a long run with nothing else
    // to show).
    void show_progress() { progress_ = true; }

    // The paste's message for `finding` about chunk `number`, on standard
    // error.
    void tell(const Finding& finding, int number);

    // Where the companion names a recovery file, the paste points to it:
    // `ZEP r` and `typed` is what rebuilds a chunk it finds lost.
    void point_to_repair(std::string typed) { repair_as_ = std::move(typed); }
    // "ZEP: CHUNK: can be rebuilt: ZEP r NAME" about chunk `number`, on
    // standard error, where the repair would rebuild the set.
    void offer_repair(int number);

  private:
    ChunkName name_;
    HEADER_FOR_CHOP first_;
    CompanionCheck* hashes_;
    WhenMissing missing_;
    TransferBuffer& array_;
    Run run_;
    std::string repair_as_;
    std::optional<bool> repairable_;  // once the recovery file is checked
    bool progress_ = false;
};

}  // namespace zep
