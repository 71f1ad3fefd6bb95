// ZEP r FILE: a recovery file for a whole set, or the one chunk a set lost
// rebuilt from it. The set is read as the test reads it, and judged by its
// companion alone: without one nothing says which chunk is good. Nothing is
// asked, nothing is pasted, and nothing is written outside the set's
// directory.
//
// Every chunk is read once, a stripe of each in turn, so that no chunk is
// ever held whole: each stripe's XOR goes to a file created new under a
// passing name, and each file's digest is made on the hashing threads
// meanwhile. That file is renamed into place only once it is whole and
// checked, and is taken away on every other way out, a signal included.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunk/chunk_name.h"
#include "chunk/companion_file.h"
#include "chunk/header.h"
#include "chunk/recovery.h"
#include "console/progress.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/put_back.h"
#include "ops/repair_many.h"
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "ops/survey.h"
#include "platform/names.h"
#include "text/ascii.h"
#include "text/device_names.h"
#include "transfer/stripe_pass.h"

namespace zep {

namespace {

// Each file is read this much at a time, in turn; the hashing ring lends
// kSlots buffers of it, so that both digest threads stay busy.
constexpr std::int64_t kStripe = std::int64_t{512} << 10;
constexpr std::size_t kSlots = 4;

// Where the recovery file stands against the set.
enum class RecoveryIs {
    missing,
    another_set,  // no line of the companion, or a header of another set
    damaged,      // its line does not match
    matches,
    stale,  // no line, with a header of the set's original: an earlier cut's
};

// What each state is called on the recovery file's line, and the message
// a run that needs the file fails with.
struct RecoveryWords {
    std::string_view word;
    std::string_view message;
};

constexpr RecoveryWords kRecoveryWords[] = {
    {kMissing.word, kRecoveryMissingText},   {kAnotherSet.word, kRecoveryOfAnotherSetText},
    {kMismatch.word, kRecoveryDamagedText},  {"OK", ""},
    {kStaleWord, kRecoveryOfAnotherSetText},
};

const RecoveryWords& words_for(RecoveryIs is) {
    return kRecoveryWords[static_cast<std::size_t>(is)];
}

// What one pass over the set found and made.
struct PassResult {
    std::vector<std::optional<bool>> chunk_matches;  // by number; none where not read
    std::vector<Digest> chunk_digests;               // by number, of those read
    std::vector<int> lines_damaged;  // chunks the recovery file vouches for against their line
    std::optional<bool> recovery_matches;
    std::optional<Digest> made;  // the written file's digest
    bool write_failed = false;
};

class Repair {
  public:
    // `judging`: nothing is written and nothing printed; run() says only
    // whether a chunk would be rebuilt (0) or not (-1).
    Repair(std::string_view typed, ChunkForms& forms, const Run& run, bool judging = false)
        : typed_(typed), forms_(forms), run_(run), con_(run.con), files_(run), judging_(judging) {}

    int run();
    // After a judging run, what its check found (all but `rebuilds`).
    const RepairJudgement& judged() const { return judged_; }

  private:
    // What the outcome of a pass needs written: the recovery file, or one
    // chunk.
    struct Target {
        bool recovery = false;
        int chunk = -1;
    };

    // The set as the survey finds it, with its companion. False, with the
    // message printed, where there is none to repair by.
    bool take_survey();
    int judge(bool with_recovery, const Target& foretold);
    int count() const { return static_cast<int>(std::max<std::int64_t>(first_.num_files, 1)); }
    std::string chunk_path(int number) const { return name_->numbered(number).str(); }
    bool recovery_fits() const;
    // Whether the recovery file's trailer holds what the pass found.
    bool trailer_current(const PassResult& result) const;
    // The companion's lines, with those the recovery file vouches against
    // mended, and whether any line needs writing.
    std::vector<CompanionLine> mended_lines(const PassResult& result) const;
    bool companion_to_mend(const PassResult& result) const;
    int mend_companion(const PassResult& result);
    bool write_mended_companion(const PassResult& result);
    void say_mended();
    bool companion_may_be_written();
    bool companion_left_alone();
    bool output_holds();
    // Every chunk whose header is right but `without`, for the pass; by
    // number, none for the others.
    std::vector<StripeSource*> add_chunks(StripePass& stripes, int without, PassResult& result);
    // What one pass reads and writes.
    struct PassPlan {
        bool with_recovery = false;      // the recovery file is read too
        int without = -1;                // the chunk not read (rebuilt, or none)
        const Target* target = nullptr;  // what the combination becomes, if anything
    };
    void pass(const PassPlan& plan, PassResult& result);
    StripeSource* add_file(StripePass& stripes, const std::string& path, HEADER_FOR_CHOP& header);
    void judge_digest(int number, StripeSource& source, PassResult& result) const;
    // Whether each file read matches its line, after the pass.
    void judge_digests(const std::vector<StripeSource*>& by_number, StripeSource* recovery,
                       PassResult& result);
    void print_header_lines();
    void print_digest_lines(const std::vector<int>& bad, RecoveryIs recovery);
    RecoveryIs judge_recovery(const PassResult& result) const;
    void print_opening();
    Target foretell(bool with_recovery) const;
    void tell_lost(const std::vector<int>& bad);
    std::optional<int> end_without_writing(const std::vector<int>& bad, RecoveryIs recovery,
                                           const PassResult& result);
    bool pass_for(const Target& needed, const std::vector<int>& bad, PassResult& result);
    bool recovery_may_be_written();
    bool open_out(const Target& target);
    bool write_companion_line(const Digest& digest, const PassResult& result);
    int finish_recovery(const PassResult& result);
    int finish_chunk(int number, const PassResult& result);
    HEADER_FOR_CHOP header_of_chunk(int number) const;
    // The chunks the headers and `result` find wrong (the headers alone for
    // a result of no pass).
    std::vector<int> bad_after(const PassResult& result) const;

    std::string_view typed_;
    ChunkForms& forms_;
    const Run& run_;
    Console& con_;
    RunFiles files_;
    bool judging_;
    std::optional<ChunkName> name_;
    std::string recovery_path_;
    FoundFile recovery_;
    std::int64_t recovery_length_ = 0;
    std::optional<RecoveryTrailer> trailer_;
    SetCompanion sums_;
    HEADER_FOR_CHOP first_;
    std::vector<FoundFile> chunks_;
    std::vector<std::optional<Finding>> findings_;
    std::unique_ptr<PassingFile> out_;
    RepairJudgement judged_;
};

bool Repair::take_survey() {
    SetSurvey survey(forms_);
    if (survey_set(typed_, forms_, files_, run_.fs, survey) == Surveyed::refused) {
        return false;
    }
    name_ = survey.name;
    recovery_path_ = survey.recovery_path;
    // Its bytes are read and may be written: the run's messages must not
    // go into it.
    if (!judging_ && files_.refuse_as_stream(recovery_path_, RunFile::companion)) {
        return false;
    }
    if (!survey.sums) {
        const FoundFile& zero = survey.chunks.front();
        if (judging_) {
            return false;
        }
        if (!zero.header && !survey.recovery.present && !stand_in_for_chunk_zero(*name_, run_.fs)) {
            con_.err(zero.present ? kNoHeader.test_message : kMissing.test_message);
            con_.err(name_->str());
            if (!zero.present) {
                point_to_the_chunks_here(typed_, "r", *name_, run_);
            }
            return false;
        }
        con_.err(kNoChecksumsText);
        con_.err(survey.companion_path);
        const std::string typed = shell_word(typed_);
        print_limit(con_, std::string(typed_),
                    "paste it (ZEP p), cut it again (ZEP c), then ZEP r " + typed);
        return false;
    }
    sums_ = *survey.sums;
    first_ = survey.first;
    recovery_ = survey.recovery;
    recovery_length_ = survey.recovery_length;
    trailer_ = survey.trailer;
    chunks_ = survey.chunks;
    findings_ = survey.findings();
    return true;
}

// Whether the recovery file can be what a run of r wrote for this set: its
// header describes it, and it is as long as chunk 00.
bool Repair::recovery_fits() const {
    return recovery_.header && is_recovery_of(*recovery_.header, first_.name(), first_.num_files) &&
           recovery_length_ == first_.target_size;
}

bool Repair::trailer_current(const PassResult& result) const {
    // Its digest of the original is not weighed: without the original,
    // nothing says whether it or the companion's line is the damaged one.
    return trailer_ && trailer_->chunks == result.chunk_digests;
}

std::vector<CompanionLine> Repair::mended_lines(const PassResult& result) const {
    std::vector<CompanionLine> lines = sums_.lines;
    for (CompanionLine& line : lines) {
        const std::optional<int> number = chunk_number(line.name, name_->prefix());
        if (number && std::find(result.lines_damaged.begin(), result.lines_damaged.end(),
                                *number) != result.lines_damaged.end()) {
            line.digest = sums_.vouched[static_cast<std::size_t>(*number)];
        }
    }
    return lines;
}

bool Repair::companion_to_mend(const PassResult& result) const {
    return sums_.from_recovery || !result.lines_damaged.empty();
}

HEADER_FOR_CHOP Repair::header_of_chunk(int number) const {
    HEADER_FOR_CHOP header = as_cut(first_);
    header.file_num = static_cast<std::int8_t>(number);
    if (number == count() - 1 && recovery_.header) {
        header.target_size = recovery_.header->target_size;
    }
    return header;
}

// A file opened and its header read, added to the pass; nothing where it
// has none. Its data is counted in once its header is judged.
StripeSource* Repair::add_file(StripePass& stripes, const std::string& path,
                               HEADER_FOR_CHOP& header) {
    FilePtr file = run_.fs.open_read(path.c_str(), Links::follow);
    if (!file->is_open() || !read_header(*file, header)) {
        return nullptr;
    }
    const HeaderBytes bytes = header.encode();
    return &stripes.add(std::move(file),
                        {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, 0);
}

std::vector<StripeSource*> Repair::add_chunks(StripePass& stripes, int without,
                                              PassResult& result) {
    std::vector<StripeSource*> by_number(findings_.size(), nullptr);
    result.chunk_matches.assign(findings_.size(), std::nullopt);
    result.chunk_digests.assign(findings_.size(), Digest{});
    for (std::size_t number = 0; number < findings_.size(); ++number) {
        const int n = static_cast<int>(number);
        if (findings_[number] || n == without) {
            continue;
        }
        HEADER_FOR_CHOP header;
        StripeSource* source = add_file(stripes, chunk_path(n), header);
        if (source == nullptr || judge_header(first_, header, n)) {
            // Changed since it was first looked at.
            result.chunk_matches[number] = false;
            continue;
        }
        source->data = header.target_size - HEADER_SIZE;
        by_number[number] = source;
    }
    return by_number;
}

// Whether chunk `number`, read whole as `source`, is the one its line
// names, or the one the recovery file vouches for against a damaged line.
void Repair::judge_digest(int number, StripeSource& source, PassResult& result) const {
    const auto at = static_cast<std::size_t>(number);
    const std::optional<Digest>& line = sums_.chunk(number);
    const Digest digest = source.digest.finish();
    result.chunk_digests[at] = digest;
    const bool by_line = line && *line == digest;
    const bool vouched = sums_.vouches(number, digest);
    result.chunk_matches[at] = !source.failed && (by_line || vouched);
    if (!source.failed && vouched && !by_line) {
        result.lines_damaged.push_back(number);
    }
}

void Repair::judge_digests(const std::vector<StripeSource*>& by_number, StripeSource* recovery,
                           PassResult& result) {
    for (std::size_t number = 0; number < by_number.size(); ++number) {
        StripeSource* source = by_number[number];
        if (source == nullptr) {
            continue;
        }
        judge_digest(static_cast<int>(number), *source, result);
        if (!judging_) {
            print_error(con_, chunk_path(static_cast<int>(number)),
                        source->failed ? source->error : 0, NameFrom::command_line);
        }
    }
    if (recovery != nullptr) {
        result.recovery_matches =
            !recovery->failed && sums_.recovery && *sums_.recovery == recovery->digest.finish();
    }
}

// One pass over the set: every chunk whose header is right but `plan.without`,
// and the recovery file where `plan.with_recovery`, read a stripe of each in turn,
// hashed whole, and their data XORed; the XOR goes to `plan.target`'s passing
// file where one is given, after the header it is to have, and is hashed
// as that file.
void Repair::pass(const PassPlan& plan, PassResult& result) {
    const std::int64_t data_size = first_.target_size - HEADER_SIZE;
    const XorCode parity;
    StripePass stripes(parity, kStripe, kSlots);
    const std::vector<StripeSource*> by_number = add_chunks(stripes, plan.without, result);
    StripeSource* recovery = nullptr;
    if (plan.with_recovery) {
        HEADER_FOR_CHOP header;
        recovery = add_file(stripes, recovery_path_, header);
    }
    if (recovery != nullptr) {
        recovery->data = data_size;
    }
    const Target* target = plan.target;
    if (target != nullptr) {
        const HEADER_FOR_CHOP header =
            target->recovery ? recovery_header(first_, chunks_.back().header->target_size)
                             : header_of_chunk(target->chunk);
        const HeaderBytes head = header.encode();
        stripes.write_to({.file = out_ ? &out_->file() : nullptr,
                          .head = {reinterpret_cast<const char*>(head.data()), head.size()},
                          .data = target->recovery ? data_size : header.target_size - HEADER_SIZE,
                          .self = target->recovery});
    }
    {
        NoProgress quiet;
        const ShownCopy shown(judging_ ? static_cast<Progress&>(quiet) : con_.progress(),
                              stripes.to_read());
        stripes.run(data_size, shown.advanced());
    }
    judge_digests(by_number, recovery, result);
    if (target != nullptr) {
        std::string tail;
        if (target->recovery) {
            RecoveryTrailer trailer;
            trailer.chunks = result.chunk_digests;
            trailer.original = sums_.original;
            tail = encode_trailer_body(trailer);
        }
        result.made = stripes.finish(0, std::move(tail));
    }
    result.write_failed = target != nullptr && !stripes.written(0);
}

// Before the pass, what the headers say of every chunk: the pass reads a
// stripe of each in turn, so its digests end together, and a long run
// would otherwise show nothing until then.
void Repair::print_header_lines() {
    run_.con.flush();
    for (std::size_t number = 0; number < chunks_.size(); ++number) {
        const FoundFile& chunk = chunks_[number];
        print_checked_line(con_, chunk_path(static_cast<int>(number)),
                           chunk.header ? chunk.header->target_size : -1,
                           findings_[number] ? findings_[number]->word : "OK");
    }
    run_.con.flush();
}

// After it, the chunks whose digests contradict their headers, a line
// again each, and the recovery file's line.
void Repair::print_digest_lines(const std::vector<int>& bad, RecoveryIs recovery) {
    for (const int number : bad) {
        const auto at = static_cast<std::size_t>(number);
        if (!findings_[at]) {
            print_checked_line(con_, chunk_path(number),
                               chunks_[at].header ? chunks_[at].header->target_size : -1,
                               kMismatch.word);
        }
    }
    // None made yet, and none named: the first run of r on a set, not a loss.
    const bool none_yet = recovery == RecoveryIs::missing && !sums_.recovery;
    // Its header's size is the last chunk's, not its own: not shown.
    print_checked_line(con_, recovery_path_, -1,
                       none_yet ? std::string_view("NOT MADE YET") : words_for(recovery).word);
}

std::vector<int> Repair::bad_after(const PassResult& result) const {
    std::vector<int> bad;
    for (std::size_t number = 0; number < findings_.size(); ++number) {
        if (findings_[number] ||
            (number < result.chunk_matches.size() && result.chunk_matches[number] == false)) {
            bad.push_back(static_cast<int>(number));
        }
    }
    return bad;
}

RecoveryIs Repair::judge_recovery(const PassResult& result) const {
    if (!recovery_.present) {
        return RecoveryIs::missing;
    }
    if (!sums_.recovery && is_earlier_cut(recovery_, first_, 0)) {
        return RecoveryIs::stale;
    }
    if (!sums_.recovery || !recovery_.header ||
        !is_recovery_of(*recovery_.header, first_.name(), first_.num_files)) {
        return RecoveryIs::another_set;
    }
    return recovery_fits() && result.recovery_matches == true ? RecoveryIs::matches
                                                              : RecoveryIs::damaged;
}

// Whether PREFIX.REC may be written: a name nothing has, or one that a run
// of r could have written, and a companion that can take its line. Says
// why not where it may not.
bool Repair::recovery_may_be_written() {
    const auto refuse = [&](std::string_view why = {}) {
        con_.err(kRecoveryNotWrittenText);
        con_.err(recovery_path_);
        if (!why.empty()) {
            print_limit(con_, recovery_path_, why);
        }
        return false;
    };
    const std::string base = recovery_name(name_->base());
    if (is_windows_device_name(base)) {
        return refuse();
    }
    // A paste would rebuild the original over it, or it over the original.
    if (is_originals_name(base, sums_.original_name, typed_)) {
        return refuse("the original has this name");
    }
    keep_the_set(files_, forms_, &sums_, run_.fs);
    if (const auto id = run_.fs.identify(std::string(typed_).c_str())) {
        files_.keep(*id, RunFile::source);
    }
    if (const auto why =
            recovery_refusal(recovery_path_, 0, sums_.recovery.has_value(), files_, run_.fs)) {
        return refuse(*why);
    }
    if (!companion_may_be_written()) {
        return refuse("its line goes only into a companion that is an ordinary file of one name");
    }
    return true;
}

// An ordinary file of one name, or none where the recovery file writes it
// back.
bool Repair::companion_may_be_written() {
    const FilePtr companion = run_.fs.open_read(sums_.path.c_str(), Links::refuse);
    if (!companion->is_open()) {
        return sums_.from_recovery && !run_.fs.identify(sums_.path.c_str()) &&
               !run_.fs.is_link(sums_.path.c_str());
    }
    return companion->is_regular() && companion->link_count() == 1;
}

bool Repair::open_out(const Target& target) {
    out_.reset();
    if (target.recovery && !recovery_may_be_written()) {
        return false;
    }
    const std::string final_path = target.recovery ? recovery_path_ : chunk_path(target.chunk);
    const std::string_view refusal = target.recovery ? kRecoveryNotWrittenText : kNotRebuiltText;
    out_ = std::make_unique<PassingFile>(run_.fs, con_, final_path + std::string(kPassingSuffix));
    if (!out_->file().is_open()) {
        con_.err(refusal);
        con_.err(final_path);
        print_reason(con_, out_->path(), out_->file(), NameFrom::command_line);
        if (is_name_taken(out_->file().error())) {
            // Never replaced: it may be a user's. A run ended by SIGKILL or a
            // power cut leaves one.
            print_limit(con_, out_->path(),
                        "a run of ZEP r that was killed left it: remove it and run ZEP r again");
        }
        out_.reset();
        return false;
    }
    return true;
}

// The companion's lines with the recovery file's in place of any it had,
// before the original's, written whole under a passing name and renamed
// over it: a companion cut short would name no set.
bool Repair::write_companion_line(const Digest& digest, const PassResult& result) {
    std::vector<CompanionLine> lines;
    for (const CompanionLine& line : mended_lines(result)) {
        if (!is_recovery_name(line.name, name_->prefix())) {
            lines.push_back(line);
        }
    }
    lines.insert(lines.end() - 1, CompanionLine{digest, recovery_name(name_->base())});
    return rewrite_companion(sums_.path, lines, run_.fs, con_);
}

// Whether what the run printed so far reached standard output: checked
// before the first rename, so that an output that already fails ends the
// run with nothing changed (a failure on the last lines still fails it,
// with the files in place).
bool Repair::output_holds() {
    con_.flush();
    return con_.out_error() == 0;
}

int Repair::finish_recovery(const PassResult& result) {
    if (!output_holds()) {
        return -1;
    }
    const Replace replace =
        run_.fs.identify(recovery_path_.c_str()) ? Replace::existing : Replace::never;
    const int error =
        result.write_failed ? out_->file().error() : out_->place(recovery_path_, replace);
    if (result.write_failed || error != 0) {
        con_.err(kRecoveryNotWrittenText);
        con_.err(recovery_path_);
        print_error(con_, result.write_failed ? out_->path() : recovery_path_, error,
                    NameFrom::command_line);
        return -1;
    }
    if (!write_companion_line(*result.made, result)) {
        return -1;
    }
    con_.out("\nRECOVERY WRITTEN:\t");
    con_.out(recovery_path_);
    if (count() == 1) {
        con_.out(kSecondCopyText);
    }
    return 0;
}

int Repair::finish_chunk(int number, const PassResult& result) {
    const std::string path = chunk_path(number);
    const std::optional<Digest>& line = sums_.chunk(number);
    if (!result.write_failed && (!line || *line != *result.made) &&
        !sums_.vouches(number, *result.made)) {
        con_.err(kRebuiltFailsText);
        con_.err(path);
        print_limit(con_, path, "the companion or a second chunk is damaged");
        return -1;
    }
    // The companion first: its mended lines hold whatever comes of the
    // chunk, and a companion that cannot be written leaves the set as it
    // was found.
    PassResult mended = result;
    if (!result.write_failed && (!line || *line != *result.made)) {
        mended.lines_damaged.push_back(number);
    }
    const bool mends = !result.write_failed && companion_to_mend(mended);
    const bool left_alone = mends && companion_left_alone();
    if (!output_holds() || (mends && !left_alone && !write_mended_companion(mended))) {
        return -1;
    }
    const Replace replace =
        chunks_[static_cast<std::size_t>(number)].present ? Replace::existing : Replace::never;
    const int error = result.write_failed ? out_->file().error() : out_->place(path, replace);
    if (result.write_failed || error != 0) {
        con_.err(kNotRebuiltText);
        con_.err(path);
        print_error(con_, result.write_failed ? out_->path() : path, error, NameFrom::command_line);
        return -1;
    }
    con_.out("\nCHUNK REBUILT:\t");
    con_.out(path);
    if (left_alone) {
        say_other_file_kept(sums_.path, con_);
    } else if (mends) {
        say_mended();
    }
    return 0;
}

// The companion written again, its damaged lines mended from the recovery
// file, or written back from it where it was lost; false, with the reason
// printed, where it cannot be.
bool Repair::write_mended_companion(const PassResult& result) {
    if (!companion_may_be_written()) {
        con_.err(kNotWrittenText);
        con_.err(sums_.path);
        print_limit(con_, sums_.path,
                    "the companion is written only as an ordinary file of one name");
        return false;
    }
    return write_companion_line(*sums_.recovery, result);
}

void Repair::say_mended() {
    con_.out(sums_.from_recovery ? "\nCHECKSUMS WRITTEN:\t" : "\nCHECKSUMS MENDED:\t");
    con_.out(sums_.path);
}

// Where the recovery file would write the companion back over a file that
// no cut of this set wrote (a user's notes at its name): that file stays,
// as the cut leaves it, and the rest of the run goes on.
bool Repair::companion_left_alone() {
    return sums_.from_recovery && is_other_file(sums_.path, name_->prefix(), run_.fs);
}

int Repair::mend_companion(const PassResult& result) {
    if (!output_holds()) {
        return -1;
    }
    if (companion_left_alone()) {
        say_other_file_kept(sums_.path, con_);
        return 0;
    }
    if (!write_mended_companion(result)) {
        return -1;
    }
    say_mended();
    return 0;
}

void Repair::print_opening() {
    const RebuiltName origfile = choose_rebuilt_name(first_.name(), sums_);
    print_main_lines(con_, origfile.name, origfile.from);
    if (origfile.long_name) {
        con_.out(kLongNameStoredText);
        con_.out_name(first_.name());
    }
}

// What the headers foretell: a recovery file to make, one chunk to
// rebuild, or nothing to write. Only the digests can say it is so; where
// they say otherwise, a second pass writes what they call for.
Repair::Target Repair::foretell(bool with_recovery) const {
    const std::vector<int> bad = bad_after(PassResult{});
    Target foretold;
    if (bad.empty() && !with_recovery) {
        foretold.recovery = true;
    } else if (bad.size() == 1 && with_recovery) {
        foretold.chunk = bad.front();
    }
    return foretold;
}

void Repair::tell_lost(const std::vector<int>& bad) {
    con_.err(kMoreThanOneLostText);
    for (const int number : bad) {
        con_.err("\t");
        con_.err(chunk_path(number));
    }
}

// Where the set as the pass found it ends the run without a write: its
// line or message, and the run's result.
std::optional<int> Repair::end_without_writing(const std::vector<int>& bad, RecoveryIs recovery,
                                               const PassResult& result) {
    if (bad.size() > 1) {
        tell_lost(bad);
        return -1;
    }
    // A recovery file without a trailer, or with one another run of the set
    // left, is written anew.
    if (bad.empty() && recovery == RecoveryIs::matches && trailer_current(result)) {
        if (companion_to_mend(result)) {
            return mend_companion(result);
        }
        con_.out("\nRECOVERY UP TO DATE:\t");
        con_.out(recovery_path_);
        return 0;
    }
    if (!bad.empty() && recovery != RecoveryIs::matches) {
        con_.err(words_for(recovery).message);
        con_.err(recovery_path_);
        return -1;
    }
    return std::nullopt;
}

// The pass that writes `needed`, where the first did not: read again, the
// set must still be what the first pass found (`bad`). False, with the
// message printed, where it cannot be made or the set changed.
bool Repair::pass_for(const Target& needed, const std::vector<int>& bad, PassResult& result) {
    if (!judging_ && !open_out(needed)) {
        return false;
    }
    result = PassResult{};
    pass({.with_recovery = needed.chunk >= 0, .without = needed.chunk, .target = &needed}, result);
    std::vector<int> again = bad_after(result);
    if (needed.chunk >= 0 && std::find(again.begin(), again.end(), needed.chunk) == again.end()) {
        again.push_back(needed.chunk);
        std::sort(again.begin(), again.end());
    }
    if (again != bad) {
        if (!judging_) {
            tell_lost(again);
        }
        return false;
    }
    if (needed.chunk >= 0 && result.recovery_matches != true) {
        if (judging_) {
            return false;
        }
        con_.err(kRecoveryDamagedText);
        con_.err(recovery_path_);
        return false;
    }
    return true;
}

// The run of a judging repair: the passes a repair makes, hashed and
// written nowhere; 0 where the one chunk lost would be rebuilt and pass its
// line.
int Repair::judge(bool with_recovery, const Target& foretold) {
    PassResult result;
    pass({.with_recovery = with_recovery,
          .without = foretold.chunk,
          .target = foretold.chunk >= 0 ? &foretold : nullptr},
         result);
    const std::vector<int> bad = bad_after(result);
    const bool usable = judge_recovery(result) == RecoveryIs::matches;
    judged_ = {.lost = bad, .usable = usable ? 1 : 0, .files = sums_.recovery ? 1 : 0};
    if (sums_.recovery && bad.size() > (usable ? 1 : 0)) {
        judged_.more_needed = static_cast<int>(bad.size()) - (usable ? 1 : 0);
    }
    if (bad.size() > 1 || !usable) {
        return -1;
    }
    if (bad.empty()) {
        return companion_to_mend(result) ? 0 : -1;
    }
    const Target needed{false, bad.front()};
    if (needed.chunk != foretold.chunk && !pass_for(needed, bad, result)) {
        return -1;
    }
    const std::optional<Digest>& line = sums_.chunk(needed.chunk);
    return result.made &&
                   ((line && *line == *result.made) || sums_.vouches(needed.chunk, *result.made))
               ? 0
               : -1;
}

int Repair::run() {
    if ((!judging_ && output_is_a_chunk(files_, forms_)) || !take_survey()) {
        return -1;
    }
    const bool with_recovery = sums_.recovery && recovery_fits();
    const Target foretold = foretell(with_recovery);
    if (judging_) {
        return judge(with_recovery, foretold);
    }
    print_opening();
    const bool writes = foretold.recovery || foretold.chunk >= 0;
    if (writes && !open_out(foretold)) {
        return -1;
    }
    print_header_lines();
    PassResult result;
    pass({.with_recovery = with_recovery,
          .without = foretold.chunk,
          .target = writes ? &foretold : nullptr},
         result);
    const std::vector<int> bad = bad_after(result);
    const RecoveryIs recovery = judge_recovery(result);
    print_digest_lines(bad, recovery);
    if (const std::optional<int> ended = end_without_writing(bad, recovery, result)) {
        return *ended;
    }
    const Target needed{bad.empty(), bad.empty() ? -1 : bad.front()};
    if ((needed.recovery != foretold.recovery || needed.chunk != foretold.chunk) &&
        !pass_for(needed, bad, result)) {
        return -1;
    }
    return needed.recovery ? finish_recovery(result) : finish_chunk(needed.chunk, result);
}

// What the repair would do, judged on the set as it is.
RepairJudgement judge_as_it_is(std::string_view typed, const Run& run) {
    if (ManyRepaired many = repair_many(typed, 0, run, true); many.handled) {
        return {.rebuilds = many.result == 0,
                .more_needed = many.more_needed,
                .lost = std::move(many.lost),
                .usable = many.usable,
                .files = many.files};
    }
    ChunkForms forms(typed);
    Repair repair(typed, forms, run, true);
    const bool rebuilds = repair.run() == 0;
    RepairJudgement judged = repair.judged();
    judged.rebuilds = rebuilds;
    return judged;
}

// The chunks of the set under each other's names, known by their headers
// and digests, and the name of chunk 00 in the form the set is read under.
struct FoundMisplaced {
    bool refused = false;  // the survey refused the run (message printed)
    std::optional<ChunkName> name = {};
    std::vector<Misplaced> moves = {};
};

FoundMisplaced misplaced_in(std::string_view typed, const Run& run) {
    ChunkForms forms(typed);
    RunFiles files(run);
    SetSurvey survey(forms);
    if (survey_set(typed, forms, files, run.fs, survey) == Surveyed::refused) {
        return {.refused = true};
    }
    return {.name = survey.name, .moves = find_misplaced(survey, run.fs)};
}

// The judgement once `moves` are made: the repair then rebuilds what is
// still lost from the files that match their lines.
RepairJudgement with_moves(RepairJudgement judged, const std::vector<Misplaced>& moves) {
    if (moves.empty()) {
        return judged;
    }
    judged.lost = lost_after(judged.lost, moves);
    const auto lost = static_cast<int>(judged.lost.size());
    judged.rebuilds = lost <= judged.usable;
    judged.more_needed = judged.files > 0 && lost > judged.usable ? lost - judged.usable : 0;
    return judged;
}

// Chunks under each other's names go back under their own first, but only
// where the repair then mends the set: a repair refused leaves every name
// as it was. 0, or -1 with the message printed.
int put_back_first(std::string_view typed, const Run& run) {
    ChunkForms forms(typed);
    RunFiles files(run);
    if (output_is_a_chunk(files, forms)) {
        return -1;
    }
    const FoundMisplaced found = misplaced_in(typed, run);
    if (found.refused) {
        return -1;
    }
    if (found.moves.empty() || !with_moves(judge_as_it_is(typed, run), found.moves).rebuilds) {
        return 0;
    }
    return put_back(*found.name, found.moves, run);
}

}  // namespace

int REPAIR(Arguments args, const Run& run) {
    const std::string path(args[2]);
    int count = 0;
    if (args.size() > 3) {
        const std::optional<int> typed = recovery_count(args[3]);
        if (!typed) {
            print_limit(run.con, args[3],
                        "the number of recovery files is 1 to 28, in decimal digits");
            return -1;
        }
        count = *typed;
    }
    if (kChecksums && put_back_first(path, run) != 0) {
        return -1;
    }
    if (const ManyRepaired many = repair_many(path, count, run, false); many.handled) {
        return many.result;
    }
    ChunkForms forms(path);
    Repair repair(path, forms, run);
    const int result = repair.run();
    // A set whose companion is lost: the one recovery file writes it back
    // first, and then COUNT files are made by it.
    if (result != 0 || count == 0) {
        return result;
    }
    const ManyRepaired many = repair_many(path, count, run, false);
    return many.handled ? many.result : 0;
}

RepairJudgement judge_repair(std::string_view typed, const Run& run) {
    if (!kChecksums) {
        return {};
    }
    return with_moves(judge_as_it_is(typed, run), misplaced_in(typed, run).moves);
}

}  // namespace zep
