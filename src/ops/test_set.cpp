// ZEP t FILE: the set the paste would read, checked without writing
// anything and without a question. A missing chunk is a finding, not a
// question; every chunk gets its line, also after a finding, and the first
// finding is what the run fails with.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "ops/checksums.h"
#include "ops/chunk_set.h"
#include "ops/ops.h"
#include "ops/progress_lines.h"
#include "ops/replace.h"
#include "platform/binary_file.h"
#include "platform/names.h"

namespace zep {

namespace {

// What can be wrong with one chunk: the word on its line, and the message
// the run fails with when it is the first finding.
struct Finding {
    std::string_view word;
    std::string_view message;
};

constexpr Finding kMissing{"MISSING", "\nCHUNK MISSING:\t"};
constexpr Finding kNoHeader{"NO HEADER", "\nCHUNK WITHOUT HEADER:\t"};
constexpr Finding kAnotherSet{"ANOTHER SET", "\nCHUNK OF ANOTHER SET:\t"};
constexpr Finding kOutOfSequence{"OUT OF SEQUENCE", "\nCHUNK OUT OF SEQUENCE:\t"};
constexpr Finding kWrongSize{"WRONG SIZE", "\nCHUNK OF WRONG SIZE:\t"};
constexpr Finding kTruncated{"TRUNCATED", "\nCHUNK TRUNCATED:\t"};
constexpr Finding kTooLong{"TOO LONG", "\nCHUNK TOO LONG:\t"};
constexpr Finding kMismatch{"CHECKSUM MISMATCH", MISMATCH};

// One chunk as found: its header where it has one, and what is wrong.
struct Inspected {
    std::optional<HEADER_FOR_CHOP> header;
    std::optional<Finding> finding;
    bool hash_failed = false;
};

// A test of one set: what chunk 00 says the set is, and what was found.
class SetTest {
  public:
    SetTest(const HEADER_FOR_CHOP& first, SetHashes* hashes, Console& con)
        : first_(first), hashes_(hashes), con_(con) {}

    // Checks chunk `number` under `name` and prints its line.
    void check(const ChunkName& name, int number, std::int64_t count) {
        record(name, inspect(name, number, count));
    }

    // A chunk's line, and what it adds to the summary.
    void record(const ChunkName& name, const Inspected& found) {
        con_.out("\nCHECKED:\t");
        con_.out(name.str());
        if (found.header) {
            con_.out("\tTARGETSIZE:\t");
            con_.out(found.header->target_size);
        }
        con_.out("\t");
        con_.out(found.finding ? found.finding->word : "OK");
        if (found.finding) {
            note(*found.finding, name.str(), NameFrom::command_line);
        }
        // The original's size as the headers describe it.
        if (found.header && found.header->target_size > HEADER_SIZE) {
            data_ += found.header->target_size - HEADER_SIZE;
        }
        hash_failed_ = hash_failed_ || found.hash_failed;
    }

    // The first finding, with the name it is about.
    void note(const Finding& finding, std::string_view name, NameFrom from) {
        if (!first_finding_) {
            first_finding_ = finding;
            finding_name_ = name;
            finding_from_ = from;
        }
    }

    // After every chunk: what the paste would refuse of the whole set (a
    // rebuilt name it does not create, a count past 100), and the
    // original's own line of the companion.
    void check_set(const RebuiltName& origfile, ChunkForms& forms, std::int64_t count) {
        if (is_unsafe_file_name(origfile.name)) {
            note({"", "\nUNSAFE FILE NAME IN HEADER!!!"}, "", NameFrom::command_line);
        } else if (names_a_chunk(origfile.name, forms)) {
            note({"", CHUNK_REFUSAL}, "", NameFrom::command_line);
        }
        if (count > MAX_CHUNKS) {
            note({"", "\n Yer NUTS!!! TOOO MANY CHOPS!!! "}, "", NameFrom::command_line);
        }
        if (hashes_ != nullptr && !first_finding_ && !hashes_->original_matches()) {
            hash_failed_ = true;
            note(kMismatch, origfile.name, origfile.from());
        }
    }

    // The summary line, then the first finding on standard error. Returns
    // the operation's result.
    int report(std::int64_t count) {
        con_.out("\nCHUNKS:\t");
        con_.out(count);
        con_.out("\tORIGINAL SIZE:\t");
        con_.out(data_);
        con_.out("\tCHECKSUMS:\t");
        con_.out(hash_failed_                            ? "FAILED"
                 : hashes_ != nullptr && !first_finding_ ? "VERIFIED"
                                                         : "NOT VERIFIED");
        if (!first_finding_) {
            return 0;
        }
        con_.err(first_finding_->message);
        err_name(con_, finding_name_, finding_from_);
        return -1;
    }

  private:
    Inspected inspect(const ChunkName& name, int number, std::int64_t count) {
        BinaryFile file;
        if (!file.open_read(name.c_str())) {
            return {std::nullopt, kMissing};
        }
        HashedChunk chunk;
        bool matched = true;
        if (hashes_ != nullptr) {
            chunk = hashes_->hash_chunk(file, *array_);
            matched = hashes_->chunk_matches(number);
        } else {
            chunk.has_header = read_header(file, chunk.header);
            chunk.size = file.size();
        }
        if (!chunk.has_header) {
            return {std::nullopt, kNoHeader, !matched};
        }
        return {chunk.header, finding_for(chunk, number, number == count - 1, matched), !matched};
    }

    // What is wrong with a chunk that has a header, in the order a reader
    // needs to know it: whose chunk it is, where it goes, how long it is,
    // and only then whether its bytes are the right ones.
    std::optional<Finding> finding_for(const HashedChunk& chunk, int number, bool last,
                                       bool matched) const {
        const HEADER_FOR_CHOP& head = chunk.header;
        if (head.name() != first_.name() || head.num_files != first_.num_files) {
            return kAnotherSet;
        }
        if (head.file_num != number) {
            return kOutOfSequence;
        }
        if (head.target_size < HEADER_SIZE || (last ? head.target_size > first_.target_size
                                                    : head.target_size != first_.target_size)) {
            return kWrongSize;
        }
        if (chunk.size < head.target_size) {
            return kTruncated;
        }
        // The paste ignores what follows the chunk's data; only the
        // companion says it does not belong.
        if (hashes_ != nullptr && chunk.size > head.target_size) {
            return kTooLong;
        }
        if (!matched) {
            return kMismatch;
        }
        return std::nullopt;
    }

    const HEADER_FOR_CHOP& first_;
    SetHashes* hashes_;
    Console& con_;
    const std::unique_ptr<TransferBuffer> array_ = std::make_unique_for_overwrite<TransferBuffer>();
    std::int64_t data_ = 0;
    bool hash_failed_ = false;
    std::optional<Finding> first_finding_;
    std::string finding_name_;
    NameFrom finding_from_ = NameFrom::command_line;
};

// When chunk 00 cannot tell what the set is, the test can say only that:
// its line, and a set of no chunks.
int first_chunk_unreadable(const ChunkName& name, std::string_view typed_base,
                           const Finding& finding, Console& con) {
    print_main_lines(con, typed_base, NameFrom::command_line);
    const HEADER_FOR_CHOP none;
    SetTest test(none, nullptr, con);
    test.record(name, {std::nullopt, finding});
    return test.report(0);
}

}  // namespace

int TESTME(Arguments args, Console& con) {
    const std::string path(args[2]);
    const std::string_view typed_base = std::string_view(path).substr(base_offset(path));
    ChunkForms forms(path);
    if (output_is_a_chunk(con, forms)) {
        return -1;
    }
    ChunkName name = first_form(forms, typed_base);
    HEADER_FOR_CHOP first;
    {
        BinaryFile chunk;
        if (!chunk.open_read(name.c_str())) {
            return first_chunk_unreadable(name, typed_base, kMissing, con);
        }
        if (!read_header(chunk, first)) {
            return first_chunk_unreadable(name, typed_base, kNoHeader, con);
        }
    }
    SetStart start;
    if (!start_set(name, first, typed_base, start, con)) {
        return -1;
    }
    print_set_opening(start, first, con);
    SetTest test(first, start.hashes ? &*start.hashes : nullptr, con);
    // A set of no chunks is read as chunk 00 alone, as the paste reads it.
    const std::int64_t count = std::max<std::int64_t>(first.num_files, 1);
    for (int number = 0; number < std::min<std::int64_t>(count, MAX_CHUNKS); ++number) {
        name.MAKENAME(number);
        test.check(name, number, count);
    }
    test.check_set(start.origfile, forms, count);
    return test.report(count);
}

}  // namespace zep
