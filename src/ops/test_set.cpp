// ZEP t FILE: the set the paste would read, checked without writing
// anything and without a question. A missing chunk is a finding, not a
// question; every chunk gets its line, also after a finding, and the first
// finding is what the run fails with.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "chunk/recovery.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "ops/survey.h"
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
        hash_failed_ = hash_failed_ || found.hash_failed || found.line_damaged;
        if (found.line_damaged) {
            note(kLineDamaged, name.str(), NameFrom::command_line);
        }
    }

    // The original's size as the set tells it: every chunk but the last of
    // chunk 00's size, and the last one's; nothing where what is present
    // does not tell the last one's.
    void set_original_size(std::optional<std::int64_t> size) {
        sized_ = true;
        original_size_ = size;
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
        if (count > kMaxChunks) {
            note(kTooManyChunks, "", NameFrom::command_line);
        }
        if (hashes_ != nullptr && !first_finding_ && !hashes_->original_matches()) {
            hash_failed_ = true;
            note(kMismatch, origfile.name, origfile.from);
        }
    }

    // What the summary says beyond the counts, each only where given.
    struct Extras {
        // What the repair would do with the set, and the name ZEP r is
        // then given: where the test fails, the summary says what rebuilds
        // it, or how far its recovery files fall short.
        std::function<RepairJudgement()> repairable = {};
        std::string_view typed = {};
        // Said after the first finding, on standard error.
        std::function<void()> after_finding = {};
        // The recovery file's line, told whether the set is whole.
        std::function<void(bool whole)> recovery = {};
        // The companion's name, where it is missing and a recovery file
        // stands in for it: said first, whatever the verdict.
        std::string_view companion_missing = {};
    };

    // The summary line, the extras, then the first finding on standard
    // error. Returns the operation's result.
    int report(std::int64_t count, const Extras& extras) {
        con_.out("\nCHUNKS:\t");
        con_.out(count);
        con_.out("\tORIGINAL SIZE:\t");
        if (original_size_) {
            con_.out(*original_size_);
        } else if (sized_) {
            con_.out("UNKNOWN");
        } else {
            con_.out(data_);
        }
        con_.out("\tCHECKSUMS:\t");
        con_.out(hash_failed_                            ? "FAILED"
                 : hashes_ != nullptr && !first_finding_ ? "VERIFIED"
                                                         : "NOT VERIFIED");
        if (!extras.companion_missing.empty()) {
            con_.out("\nCHECKSUMS MISSING:\t");
            con_.out(extras.companion_missing);
            con_.out("\tZEP r ");
            con_.out(shell_word(extras.typed));
            con_.out(" writes it anew");
        }
        if (!first_finding_) {
            if (extras.recovery) {
                extras.recovery(true);
            }
            return 0;
        }
        const RepairJudgement repair = extras.repairable ? extras.repairable() : RepairJudgement{};
        if (repair.rebuilds) {
            con_.out("\nREPAIRABLE:\tZEP r ");
            con_.out(shell_word(extras.typed));
        } else if (repair.more_needed > 0) {
            con_.out("\nNOT REPAIRABLE:\t");
            con_.out(static_cast<std::int64_t>(repair.more_needed));
            con_.out(repair.more_needed == 1 ? " MORE RECOVERY FILE NEEDED"
                                             : " MORE RECOVERY FILES NEEDED");
        }
        if (extras.recovery) {
            extras.recovery(false);
        }
        con_.err(first_finding_->test_message);
        err_name(con_, finding_name_, finding_from_);
        if (extras.after_finding) {
            extras.after_finding();
        }
        return -1;
    }

  private:
    CompanionCheck* hashes_;
    Console& con_;
    std::int64_t data_ = 0;
    bool sized_ = false;
    std::optional<std::int64_t> original_size_;
    int bad_chunks_ = 0;
    bool hash_failed_ = false;
    std::optional<Finding> first_finding_;
    std::string finding_name_;
    NameFrom finding_from_ = NameFrom::command_line;
};

// Whether ZEP r would write recovery file `index` where it is told anew:
// never under the original's name, nor over a file it refuses.
bool may_write(const SetSurvey& survey, int index, std::string_view typed, const Run& run) {
    const std::string base = recovery_name(survey.name.base(), index);
    const std::string_view original =
        survey.sums ? std::string_view(survey.sums->original_name) : std::string_view();
    if (is_originals_name(base, original, typed)) {
        return false;
    }
    const auto at = static_cast<std::size_t>(index);
    const bool named = survey.sums && at < survey.sums->recoveries.size();
    const RunFiles files(run);
    return !recovery_refusal(recovery_path_of(survey, index), index, named, files, run.fs);
}

// Each recovery file that cannot help its set gets a line, and where the
// set is whole and the repair would write it, what makes it new; the set's
// verdict stays as it is.
void tell_recovery(const SetSurvey& survey, std::string_view typed, bool whole, const Run& run) {
    static constexpr std::string_view kWords[] = {"", "", "\nRECOVERY MISSING:\t",
                                                  "\nRECOVERY DAMAGED:\t", "\nRECOVERY STALE:\t"};
    // ZEP r FILE keeps the count the companion names, and makes one where
    // it names none; it leaves any later file alone.
    const std::size_t kept =
        survey.sums ? std::max<std::size_t>(survey.sums->recoveries.size(), 1) : 1;
    for (int index = 0; index < kMaxRecoveryFiles; ++index) {
        const RecoveryState state = recovery_state(survey, index, run.fs);
        const std::string_view words = kWords[static_cast<std::size_t>(state)];
        if (words.empty()) {
            continue;
        }
        const std::string path =
            index == 0 ? survey.recovery_path : recovery_path_of(survey, index);
        run.con.out(words);
        run.con.out(path);
        if (whole && static_cast<std::size_t>(index) < kept &&
            may_write(survey, index, typed, run)) {
            run.con.out("\tZEP r ");
            run.con.out(shell_word(typed));
            run.con.out(" writes it anew");
        }
    }
}

// The original's size where the set tells it: chunk 00's size for every
// chunk but the last, and the last one's from its header (`last_size`,
// where that is of the set) or else from the recovery file's.
std::optional<std::int64_t> original_size(const SetSurvey& survey, std::int64_t count,
                                          std::optional<std::int32_t> last_size) {
    const HEADER_FOR_CHOP& first = survey.first;
    const std::optional<HEADER_FOR_CHOP>& recovery = survey.recovery.header;
    if (!last_size && recovery && is_recovery_of(*recovery, first.name(), first.num_files)) {
        last_size = recovery->target_size;
    }
    if (!last_size || first.target_size < HEADER_SIZE) {
        return std::nullopt;
    }
    return (count - 1) * (first.target_size - HEADER_SIZE) + (*last_size - HEADER_SIZE);
}

// When chunk 00 cannot tell what the set is, the test can say only that:
// its line, and a set of no chunks.
int first_chunk_unreadable(const ChunkName& name, std::string_view typed_base,
                           const Finding& finding, Console& con,
                           const std::function<void()>& after = {}) {
    print_main_lines(con, typed_base, NameFrom::command_line);
    SetTest test(nullptr, con);
    test.record(name, {std::nullopt, finding});
    return test.report(0, {.after_finding = after});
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
    SetSurvey survey(forms);
    if (survey_set(path, forms, files, run.fs, survey) == Surveyed::refused) {
        return -1;
    }
    if (survey.by == DefinedBy::nothing) {
        const bool missing = !survey.chunks.front().present;
        return first_chunk_unreadable(survey.name, typed_base, missing ? kMissing : kNoHeader, con,
                                      [&] {
                                          if (missing) {
                                              point_to_the_chunks_here(path, "t", survey.name, run);
                                          }
                                      });
    }
    SetStart start;
    start.origfile = survey.origfile;
    start.unusable = survey.unusable;
    if (survey.sums) {
        start.hashes.emplace(*survey.sums);
    }
    print_set_opening(start, survey.first, con);
    CompanionCheck* hashes = start.hashes ? &*start.hashes : nullptr;
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    SetWalk walk(survey.name, survey.first, hashes, WhenMissing::record, *array, run);
    walk.show_progress();
    std::int64_t bytes = 0;
    for (const FoundFile& chunk : survey.chunks) {
        bytes += chunk.present ? chunk.size : 0;
    }
    con.progress().set_run(bytes);
    SetTest test(hashes, con);
    std::optional<std::int32_t> last_size;
    for (int number = 0; number < std::min<std::int64_t>(walk.count(), kMaxChunks); ++number) {
        const Inspected found = walk.inspect(number);
        test.record(walk.name(number), found);
        if (number == walk.count() - 1 && found.header &&
            !judge_header(survey.first, *found.header, number)) {
            last_size = found.header->target_size;
        }
    }
    if (walk.count() <= kMaxChunks) {
        test.set_original_size(original_size(survey, walk.count(), last_size));
    }
    test.check_set(start.origfile, forms, walk.count());
    // Only a free name: a file there that is no companion of the set is
    // one the repair leaves alone.
    const bool companion_missing = survey.sums && survey.sums->from_recovery &&
                                   !run.fs.identify(survey.sums->path.c_str()) &&
                                   !run.fs.is_link(survey.sums->path.c_str());
    return test.report(
        walk.count(),
        {.repairable = [&] { return survey.sums ? judge_repair(path, run) : RepairJudgement{}; },
         .typed = path,
         .after_finding = [&] { tell_headers_original(survey, con); },
         .recovery = [&](bool whole) { tell_recovery(survey, path, whole, run); },
         .companion_missing = companion_missing ? survey.sums->path : std::string_view()});
}

}  // namespace zep
