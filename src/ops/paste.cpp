// Chunk 00's header says what the set is; every later header must agree
// with it (the set walk's rules), or the paste stops before any byte of
// that chunk is written. Headers come from outside, so also:
// - the rebuilt file's name must not contain a separator: it is created in
//   the current directory and nowhere else;
// - numbers past 99 have no chunk name and stop the paste;
// - a chunk too short for its header stops the paste;
// - an existing chunk file of the set is never replaced by the rebuilt file,
//   nor is the rebuilt file given a chunk name of its set, nor read back as
//   one of its chunks.
// A long name is stored shortened, so the full one is taken from the
// companion, or else from the user's own name where the header holds what a
// cut of it stores.
// Sizes and positions are 64-bit, so sets beyond 2 GiB rebuild correctly.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "chunk/recovery.h"
#include "console/key_prompt.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/put_back.h"
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "ops/survey.h"
#include "platform/names.h"
#include "text/ascii.h"
#include "transfer/copy_blocks.h"
#include "transfer/hash_worker.h"

namespace zep {

namespace {

// Opens chunk 00 under whichever form finds it, asking (under the current
// form's name) while neither does; Retry looks for both. Returns the form
// the set goes on with, or nothing for abort.
std::optional<ChunkName> open_first_chunk(FilePtr& srcptr, ChunkForms& forms,
                                          std::string_view typed, const Run& run) {
    std::optional<bool> repairable;
    for (;;) {
        const ChunkName& srcfile = first_form(forms, typed.substr(base_offset(typed)), run.fs);
        srcptr = run.fs.open_read(srcfile.c_str(), Links::follow);
        if (srcptr->is_open()) {
            return srcfile;
        }
        const auto offer = [&] {
            point_to_the_chunks_here(typed, "p", srcfile, run);
            if (!repairable) {
                repairable = repair_would_rebuild(typed, run);
            }
            if (*repairable) {
                print_limit(run.con, srcfile.str(), "can be rebuilt: ZEP r " + shell_word(typed));
            }
        };
        if (!ask_to_retry(srcfile, *srcptr, run.con, offer)) {
            return std::nullopt;
        }
    }
}

// Whether a chunk just opened is the rebuilt file itself, reached by some
// other name: the paste would copy the file onto its own end.
bool is_rebuilt_file(const File& srcptr, const File& origptr) {
    const auto chunk = srcptr.id();
    const auto rebuilt = origptr.id();
    return chunk && rebuilt && same_file(*chunk, *rebuilt);
}

// The pass before an existing file is replaced: the whole set walked as
// the copy will walk it, with its companion where one is used, so that a
// set that fails leaves the old file as it was. Nothing is printed but the
// missing-chunk question and what the set fails with.
bool check_before_replacing(SetWalk& walk, SetStart& start, Console& con) {
    for (int number = 0; number < walk.count(); ++number) {
        if (number >= kMaxChunks) {
            con.err(kTooManyChunksText);
            return false;
        }
        const Inspected found = walk.inspect(number);
        if (found.aborted) {
            return false;
        }
        if (found.finding || found.line_damaged) {
            walk.tell(found.finding ? *found.finding : kLineDamaged, number);
            walk.offer_repair(number);
            return false;
        }
    }
    if (start.hashes && !start.hashes->original_matches()) {
        print_mismatch(con, start.origfile.name, start.origfile.from);
        return false;
    }
    return true;
}

// What one paste keeps from chunk to chunk.
struct Paste {
    Paste(std::string_view typed, ChunkForms& names, TransferBuffer& buffer, const Run& context)
        : typed_path(typed),
          typed_base(typed.substr(base_offset(typed))),
          forms(names),
          array(buffer),
          run(context),
          con(context.con) {}

    std::string_view typed_path;
    std::string_view typed_base;
    ChunkForms& forms;
    TransferBuffer& array;
    const Run& run;
    Console& con;
    RunFiles files{run};
    std::optional<ChunkName> srcfile;  // the form chunk 00 was found under
    std::optional<SetSurvey> survey;
    HEADER_FOR_CHOP curhead;
    std::int64_t place_in_orig = 0;
    FilePtr origptr = unopened_file();
    SetStart start;
    std::optional<SetWalk> walk;

    CompanionCheck* hashes() { return start.hashes ? &*start.hashes : nullptr; }

    // Chunk 00 opened and its header read. False, with the message
    // printed, when the paste stops here.
    bool read_first(FilePtr& srcptr) {
        srcfile = open_first_chunk(srcptr, forms, typed_path, run);
        if (!srcfile) {
            return false;
        }
        if (!read_header(*srcptr, curhead)) {
            con.err(kReadErrorText);
            return false;
        }
        if (curhead.file_num < 0) {
            con.err(kOutOfSequenceText);
            // Only a recovery file rebuilds chunk 00: without one, the
            // repair's judgement (a read of the whole set) is not asked.
            const std::string recovery =
                std::string(srcfile->directory()) + recovery_name(srcfile->base());
            if (run.fs.identify(recovery.c_str()) && repair_would_rebuild(typed_path, run)) {
                print_limit(con, srcfile->str(), "can be rebuilt: ZEP r " + shell_word(typed_path));
            }
            return false;
        }
        return true;
    }

    // Whether a failure may be one the repair mends, and so worth its
    // judgement (a read of the whole set): where a recovery file is named,
    // or chunks lie under each other's names, which go back by the
    // companion alone.
    bool repair_may_help() const {
        const SetCompanion& sums = *survey->sums;
        const bool witness = std::any_of(sums.witnesses.begin(), sums.witnesses.end(),
                                         [](const auto& digest) { return digest.has_value(); });
        return sums.recovery || witness || !find_misplaced(*survey, run.fs).empty();
    }

    // After chunk 00's header: the survey of the set, and chunk 00 judged
    // against the set it defines. False when the paste stops here.
    bool survey_the_set() {
        survey.emplace(forms);
        if (survey_set(typed_path, forms, files, run.fs, *survey) == Surveyed::refused) {
            return false;
        }
        start.origfile = survey->origfile;
        start.unusable = survey->unusable;
        if (survey->sums) {
            start.hashes.emplace(*survey->sums);
        }
        if (!survey->sums) {
            return true;
        }
        // Where its companion defines the set, chunk 00 is judged as any
        // chunk, before a file is made or a question asked.
        const std::optional<Finding> finding = judge_header(survey->first, curhead, 0);
        if (!finding && survey->headers_original.empty()) {
            return true;
        }
        print_set_opening(start, survey->first, con);
        SetWalk judged(*srcfile, survey->first, hashes(), WhenMissing::record, array, run);
        judged.tell(finding ? *finding : kAnotherSet, 0);
        tell_headers_original(*survey, con);
        if (repair_may_help()) {
            judged.point_to_repair(std::string(typed_path));
        }
        judged.offer_repair(0);
        return false;
    }

    // After chunk 00's header: the rebuilt name, the opening lines and the
    // rebuilt file. False when the paste stops here.
    bool start_set() {
        if (files.refuse_as_stream(start.origfile.name, RunFile::rebuilt)) {
            return false;
        }
        const HEADER_FOR_CHOP& first = survey->sums ? survey->first : curhead;
        print_set_opening(start, first, con);
        walk.emplace(*srcfile, first, hashes(), WhenMissing::ask, array, run);
        if (start.hashes && repair_may_help()) {
            walk->point_to_repair(std::string(typed_path));
        }
        return open_rebuilt();
    }

    // Whether the rebuilt name may be created at all: no separator, no
    // name Windows keeps, not a chunk of the set or its companion.
    bool name_is_fit() {
        const auto refused = judge_rebuilt_name(
            start.origfile.name, forms, start.hashes ? start.hashes->sums.path : std::string());
        if (refused) {
            con.err(refused->paste_message);
        }
        return !refused;
    }

    // Creates the rebuilt file; an existing one only after a yes and a set
    // that passes its check.
    bool open_rebuilt() {
        if (!name_is_fit()) {
            return false;
        }
        const std::string& origfile = start.origfile.name;
        const SetCompanion* sums = start.hashes ? &start.hashes->sums : nullptr;
        // Found only when a file of that name is there: it can take a scan.
        bool kept = false;
        const auto protect = [&]() -> const RunFiles& {
            if (!kept) {
                keep_the_set(files, forms, sums, run.fs);
                kept = true;
            }
            return files;
        };
        // The name is the header's: a link there, planted with the set,
        // could send the rebuilt file anywhere.
        const Opened opened =
            create_or_judge(origptr, origfile.c_str(), protect, run, Links::refuse);
        if (opened != Opened::taken) {
            return opened != Opened::stopped;
        }
        con.out("\n File already exists. Replace? [Y/Q] :");
        const int key = ASKKEY(con, "yYqQ");
        if (key != 'y' && key != 'Y') {
            return false;
        }
        if (!check_before_replacing(*walk, start, con)) {
            return false;
        }
        return replace_existing(origptr, origfile.c_str(), protect, run, Links::refuse) !=
               Opened::stopped;
    }

    // Chunk `number` after chunk 00: opened, asking while it is missing,
    // and its header read and judged. False, with the message printed,
    // when the paste stops here.
    bool read_next(FilePtr& srcptr, int number) {
        srcfile->MAKENAME(number);
        srcptr = walk->open(number);
        if (!srcptr->is_open()) {
            return false;
        }
        if (is_rebuilt_file(*srcptr, *origptr)) {
            con.err(kChunkRefusalText);
            return false;
        }
        if (!read_header(*srcptr, curhead)) {
            con.err(kReadErrorText);
            walk->offer_repair(number);
            return false;
        }
        // A size below the header's own is left to the copy, which has
        // always failed it as a read error.
        if (const auto finding = walk->judge(curhead, number);
            finding && *finding != kBelowHeader) {
            walk->tell(*finding, number);
            walk->offer_repair(number);
            return false;
        }
        return true;
    }

    // The data of the chunk just read (chunk `number`) onto the rebuilt
    // file, checked by the companion where there is one. False when the
    // paste stops here.
    bool copy_chunk(OpenFile& srcptr, int number) {
        print_chunk_line(con, srcfile->str(), curhead.target_size);
        con.out("\tGood Openning...");
        const std::int64_t data_left = curhead.target_size - HEADER_SIZE;
        con.progress().set_chunk(curhead.file_num + 1, curhead.num_files);
        // The run's size as far as the headers read so far tell it: every
        // chunk but the last as long as chunk 00, then the last one's own.
        const std::int64_t count = walk ? walk->count() : 1;
        con.progress().set_run(number == count - 1
                                   ? place_in_orig + data_left
                                   : (count - 1) *
                                         (walk ? walk->first().target_size - HEADER_SIZE : 0));
        if (start.hashes) {
            start.hashes->start_chunk(curhead);
        }
        const CopyFault fault = [&] {
            const ShownCopy shown(con.progress(), data_left);
            return COPYBLOCKS(srcptr, *origptr, data_left, place_in_orig + data_left, array,
                              start.hashes ? &start.hashes->worker : nullptr, shown.advanced());
        }();
        if (tell_copy_fault(con, "ORIGPTR", fault)) {
            copy_failed(srcptr, number);
            return false;
        }
        if (start.hashes && !chunk_checks(srcptr, number)) {
            return false;
        }
        place_in_orig += data_left;
        return true;
    }

    // After a failed copy of chunk `number`: why, and what stays.
    void copy_failed(OpenFile& srcptr, int number) {
        print_reason(con, start.origfile.name, *origptr, NameFrom::header);
        print_reason(con, srcfile->str(), srcptr, NameFrom::command_line);
        // A chunk that ran short; where the rebuilt file failed, it keeps
        // what reached it, as it always has.
        if (origptr->failed()) {
            return;
        }
        if (walk && srcptr.error() == 0 && srcptr.size() < curhead.target_size) {
            print_limit(con, srcfile->str(), "shorter than its header says");
        }
        cut_back_to_the_chunks_before();
        if (walk) {
            walk->offer_repair(number);
        }
    }

    // Whether chunk `number`, copied, is the one its line names (and the
    // line is not one the recovery file shows damaged). Where not, says so
    // and cuts the rebuilt file back.
    bool chunk_checks(OpenFile& srcptr, int number) {
        start.hashes->finish_chunk(srcptr, array);
        if (start.hashes->chunk_matches(number) && !start.hashes->line_damaged) {
            return true;
        }
        cut_back_to_the_chunks_before();
        if (start.hashes->line_damaged) {
            con.err(kLineDamaged.paste_message);
            err_name(con, srcfile->str(), NameFrom::command_line);
        } else {
            print_mismatch(con, srcfile->str(), NameFrom::command_line);
        }
        if (walk) {
            walk->offer_repair(number);
        }
        return false;
    }

    // Where a companion is used, what stays of a failed paste is what the
    // chunks before this one hold, each checked: none of this chunk's bytes,
    // which may be another file's.
    void cut_back_to_the_chunks_before() {
        if (start.hashes) {
            (void)origptr->truncate_to(place_in_orig);
        }
    }

    // The rebuilt file closed, and the original's own line checked.
    bool finish() {
        if (!origptr->close()) {
            con.err(kWriteErrorText);
            print_reason(con, start.origfile.name, *origptr, NameFrom::header);
            return false;
        }
        if (start.hashes && !start.hashes->original_matches()) {
            print_mismatch(con, start.origfile.name, start.origfile.from);
            return false;
        }
        return true;
    }
};

}  // namespace

int PASTEME(Arguments args, const Run& run) {
    Console& con = run.con;
    const std::string path(args[2]);
    ChunkForms forms(path);
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Paste paste(path, forms, *array, run);
    if (output_is_a_chunk(paste.files, forms)) {
        return -1;
    }
    {
        FilePtr srcptr;
        if (!paste.read_first(srcptr)) {
            return -1;
        }
        // A first chunk that says it is another has no set to start: the
        // rebuilt file is never opened, and the copy's position check fails.
        if (!paste.survey_the_set()) {
            return -1;
        }
        if (paste.curhead.file_num == 0 && !paste.start_set()) {
            return -1;
        }
        if (!paste.copy_chunk(*srcptr, 0) || !paste.walk) {
            return -1;
        }
    }
    for (int number = 1; number < paste.walk->count(); ++number) {
        if (number >= kMaxChunks) {
            con.err(kTooManyChunksText);
            return -1;
        }
        FilePtr srcptr;
        if (!paste.read_next(srcptr, number) || !paste.copy_chunk(*srcptr, number)) {
            return -1;
        }
    }
    return paste.finish() ? 0 : -1;
}

}  // namespace zep
