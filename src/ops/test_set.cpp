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
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "platform/names.h"

namespace zep {

namespace {

// A test of one set: what chunk 00 says the set is, and what was found.
class SetTest {
  public:
    SetTest(CompanionCheck* hashes, Console& con) : hashes_(hashes), con_(con) {}

    // A chunk's line, and what it adds to the summary.
    void record(const ChunkName& name, const Inspected& found) {
        print_checked_line(con_, name.str(), found.header ? found.header->target_size : -1,
                           found.finding ? found.finding->word : "OK");
        if (found.finding) {
            note(*found.finding, name.str(), NameFrom::command_line);
            ++bad_chunks_;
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
        if (const auto refused = judge_rebuilt_name(
                origfile.name, forms, hashes_ != nullptr ? hashes_->sums.path : std::string())) {
            note(*refused, "", NameFrom::command_line);
        }
        if (count > MAX_CHUNKS) {
            note(kTooManyChunks, "", NameFrom::command_line);
        }
        if (hashes_ != nullptr && !first_finding_ && !hashes_->original_matches()) {
            hash_failed_ = true;
            note(kMismatch, origfile.name, origfile.from);
        }
    }

    // The summary line, and where one chunk alone is lost and the recovery
    // file beside chunk `name` matches the set chunk 00's header `first`
    // describes, what rebuilds it (`ZEP r` and `typed`); then the first
    // finding on standard error. Returns the operation's result.
    int report(std::int64_t count, const ChunkName* name = nullptr, std::string_view typed = {},
               const HEADER_FOR_CHOP* first = nullptr, FileSystem* fs = nullptr) {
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
        if (bad_chunks_ == 1 && hashes_ != nullptr && name != nullptr &&
            recovery_matches(*name, hashes_->sums, *first, *fs)) {
            con_.out("\nREPAIRABLE:\tZEP r ");
            con_.out(typed);
        }
        con_.err(first_finding_->test_message);
        err_name(con_, finding_name_, finding_from_);
        return -1;
    }

  private:
    CompanionCheck* hashes_;
    Console& con_;
    std::int64_t data_ = 0;
    int bad_chunks_ = 0;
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
    SetTest test(nullptr, con);
    test.record(name, {std::nullopt, finding});
    return test.report(0);
}

// What chunk 00 tells of the set.
struct FirstChunk {
    std::optional<HEADER_FOR_CHOP> header;  // its own, or a stand-in's
    bool missing = false;
};

FirstChunk read_first(const ChunkName& name, FileSystem& fs) {
    const FilePtr chunk = fs.open_read(name.c_str(), Links::follow);
    HEADER_FOR_CHOP header;
    if (!chunk->is_open()) {
        return {CHECKSUMS ? stand_in_for_chunk_zero(name, fs) : std::nullopt, true};
    }
    if (!read_header(*chunk, header)) {
        return {};
    }
    return {header, false};
}

}  // namespace

int TESTME(Arguments args, const Run& run) {
    Console& con = run.con;
    const std::string path(args[2]);
    const std::string_view typed_base = std::string_view(path).substr(base_offset(path));
    ChunkForms forms(path);
    RunFiles files(run);
    if (output_is_a_chunk(files, forms)) {
        return -1;
    }
    const ChunkName& name = first_form(forms, typed_base, run.fs);
    const FirstChunk chunk_zero = read_first(name, run.fs);
    // Where chunk 00 cannot say what the set is, its recovery file can,
    // once the companion names the set it describes.
    const std::optional<HEADER_FOR_CHOP> by_recovery =
        CHECKSUMS ? chunk_zero_by_recovery(name, run.fs) : std::nullopt;
    if (!chunk_zero.header && !by_recovery) {
        return first_chunk_unreadable(name, typed_base, chunk_zero.missing ? kMissing : kNoHeader,
                                      con);
    }
    HEADER_FOR_CHOP first = chunk_zero.header ? *chunk_zero.header : *by_recovery;
    auto start = std::make_unique<SetStart>();
    if (!start_set(name, first, typed_base, *start, files, run)) {
        return -1;
    }
    bool described = !chunk_zero.missing && chunk_zero.header;
    if (!start->hashes && by_recovery) {
        auto other = std::make_unique<SetStart>();
        if (!start_set(name, *by_recovery, typed_base, *other, files, run)) {
            return -1;
        }
        if (other->hashes) {
            start = std::move(other);
            first = *by_recovery;
            described = true;
        }
    }
    // Without a companion that names the set, nothing tells what it is.
    if (!described && !start->hashes) {
        return first_chunk_unreadable(name, typed_base, chunk_zero.missing ? kMissing : kNoHeader,
                                      con);
    }
    print_set_opening(*start, first, con);
    CompanionCheck* hashes = start->hashes ? &*start->hashes : nullptr;
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    SetWalk walk(name, first, hashes, WhenMissing::record, *array, run);
    SetTest test(hashes, con);
    for (int number = 0; number < std::min<std::int64_t>(walk.count(), MAX_CHUNKS); ++number) {
        const Inspected found = walk.inspect(number);
        test.record(walk.name(number), found);
    }
    test.check_set(start->origfile, forms, walk.count());
    return test.report(walk.count(), &name, path, &first, &run.fs);
}

}  // namespace zep
