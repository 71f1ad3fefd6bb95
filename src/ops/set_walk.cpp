/*
 * Takes the chunks of a set one at a time from name to verdict: a chunk is opened, read, and
 * judged by its header, its length and, where a companion is used, its digest. inspect() opens
 * through open(), which on a missing chunk may offer the repair and ask to retry, then passes what
 * it read to judge_chunk and lays the companion's verdict over the result. Faults come back as
 * Finding values and print nothing until tell() is called. The companion check, the transfer
 * buffer and the run's console and file system are borrowed, so they must outlive the walk.
 */
#include "ops/set_walk.h"

#include "console/key_prompt.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "platform/names.h"
#include "text/ascii.h"

namespace zep {

bool ask_to_retry(const ChunkName& name, const File& file, Console& con,
                  const std::function<void()>& after_reason) {
    print_reason(con, name.str(), file, NameFrom::command_line);
    if (after_reason) {
        after_reason();
    }
    con.err("\n");
    con.err(name.str());
    con.err(" doesn't seem to be present. [R]etry,[A]bort:");
    // Whatever comes back other than r or R counts as Abort, so the caller's loop ends.
    const int key = ASKKEY(con, "rRaA");
    return key == 'r' || key == 'R';
}

FilePtr open_chunk(const ChunkName& name, WhenMissing missing, const Run& run,
                   const std::function<void()>& after_reason) {
    for (;;) {
        FilePtr file = run.fs.open_read(name.c_str(), Links::follow);
        // The order matters: under `record` the question is never reached. A file that did not
        // open is still returned, so callers test is_open().
        if (file->is_open() || missing == WhenMissing::record ||
            !ask_to_retry(name, *file, run.con, after_reason)) {
            return file;
        }
    }
}

std::optional<Finding> judge_rebuilt_name(std::string_view name, const ChunkForms& forms,
                                          std::string_view companion) {
    if (is_unsafe_file_name(name)) {
        return kUnsafeName;
    }
    // `name` is a bare file name while the companion may carry a directory, so only its last part
    // is compared.
    const std::string_view companion_base = companion.substr(base_offset(companion));
    if (names_a_chunk(name, forms) ||
        (!companion.empty() && same_ignoring_ascii_case(name, companion_base))) {
        return kNamesAChunk;
    }
    return std::nullopt;
}

SetWalk::SetWalk(const ChunkName& name, const HEADER_FOR_CHOP& first, CompanionCheck* hashes,
                 WhenMissing missing, TransferBuffer& array, const Run& run)
    : name_(name), first_(first), hashes_(hashes), missing_(missing), array_(array), run_(run) {}

std::optional<Finding> judge_header(const HEADER_FOR_CHOP& first, const HEADER_FOR_CHOP& head,
                                    int number) {
    if (head.name() != first.name() || head.num_files != first.num_files) {
        return kAnotherSet;
    }
    if (head.file_num != number) {
        return kOutOfSequence;
    }
    if (head.target_size < HEADER_SIZE) {
        return kBelowHeader;
    }
    // With 3 chunks of 1000 bytes, chunks 0 and 1 must say 1000 and chunk 2 may say less, never
    // more. A count of 0 or 1 makes chunk 0 the last.
    const bool last = number == std::max<std::int64_t>(first.num_files, 1) - 1;
    if (last ? head.target_size > first.target_size : head.target_size != first.target_size) {
        return kWrongSize;
    }
    return std::nullopt;
}

std::optional<Finding> judge_chunk(const HEADER_FOR_CHOP& first, const FoundFile& found, int number,
                                   bool checked) {
    if (!found.present) {
        return kMissing;
    }
    if (!found.header) {
        return kNoHeader;
    }
    if (auto judged = judge_header(first, *found.header, number)) {
        return judged;
    }
    // Its bytes only once it is known to be the chunk that goes here.
    if (found.size < found.header->target_size) {
        return kTruncated;
    }
    // For a target of 1000, a file of 900 is truncated either way; one of 1200 fails only when
    // `checked`.
    if (checked && found.size > found.header->target_size) {
        return kTooLong;
    }
    return std::nullopt;
}

Inspected SetWalk::inspect(int number) {
    // The lines so far are out before this chunk is read, in a pipe too.
    run_.con.flush();
    const FilePtr file = open(number);
    if (!file->is_open()) {
        // Under `ask` a closed file can only mean Abort, since Retry keeps looping.
        return {std::nullopt, kMissing, false, missing_ == WhenMissing::ask};
    }
    HashedChunk chunk;
    bool matched = true;
    bool damaged_line = false;
    if (hashes_ != nullptr) {
        Progress* progress = nullptr;
        if (progress_) {
            progress = &run_.con.progress();
            progress->set_chunk(number + 1, count());
        }
        chunk = hashes_->hash_chunk(*file, array_, progress);
        // Asked only after hash_chunk has read this chunk, as the answer rests on that digest.
        matched = hashes_->chunk_matches(number);
        damaged_line = hashes_->line_damaged;
    } else {
        chunk.has_header = read_header(*file, chunk.header);
        chunk.size = file->size();
    }
    const FoundFile as_found{true, chunk.has_header ? std::optional(chunk.header) : std::nullopt,
                             chunk.size};
    Inspected found{as_found.header, judge_chunk(first_, as_found, number, hashes_ != nullptr),
                    !matched};
    // A header or length fault outranks the mismatch it usually causes: a truncated chunk stays
    // TRUNCATED, with hash_failed set beside it.
    if (!found.finding && !matched) {
        found.finding = kMismatch;
    }
    found.line_damaged = !found.finding && damaged_line;
    return found;
}

FilePtr SetWalk::open(int number) {
    return open_chunk(name(number), missing_, run_, [&] { offer_repair(number); });
}

void SetWalk::offer_repair(int number) {
    if (repair_as_.empty() || hashes_ == nullptr) {
        return;
    }
    // Worked out once per walk, so repeated retries do not check the recovery again.
    if (!repairable_) {
        repairable_ = repair_would_rebuild(repair_as_, run_);
    }
    if (*repairable_) {
        print_limit(run_.con, name(number).str(),
                    "can be rebuilt: ZEP r " + shell_word(repair_as_));
    }
}

void SetWalk::tell(const Finding& finding, int number) {
    // Empty for kMissing, which the retry question has already told.
    run_.con.err(finding.paste_message);
    if (finding.paste_names_chunk) {
        err_name(run_.con, name(number).str(), NameFrom::command_line);
    }
}

}  // namespace zep
