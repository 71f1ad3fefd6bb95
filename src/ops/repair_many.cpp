// ZEP r FILE COUNT, and ZEP r FILE on a set with more than one recovery
// file: COUNT recovery files that together rebuild any COUNT chunks lost or
// damaged, in any mix, and the rebuild itself.
//
// Recovery file k holds the erasure code's row k (transfer/erasure_code.h)
// over every chunk's data; the first, PREFIX.REC, is the XOR, as it always
// was. A run reads the set once to judge it, once more to rebuild what is
// lost from the recovery files that match their lines, and once more to
// write the recovery files that are missing, damaged or stale; each file
// written goes under a passing name, is checked, and only then renamed into
// place, and every passing file is taken away on every other way out.
#include "ops/repair_many.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "ops/survey.h"
#include "text/ascii.h"
#include "transfer/erasure_code.h"
#include "transfer/stripe_pass.h"

namespace zep {

namespace {

constexpr std::string_view kMoreThanFilesText =
    "\nMORE CHUNKS LOST OR DAMAGED THAN RECOVERY FILES:\t";

// As the one-file repair reads: each file a stripe at a time, in turn, from
// a ring of kSlots; each file written holds two stripes of its own. With
// many files written at once the stripe shrinks, so that all the stripes
// together stay within kStripes.
constexpr std::int64_t kStripe = std::int64_t{512} << 10;
constexpr std::size_t kSlots = 4;
constexpr std::int64_t kStripes = std::int64_t{12} << 20;

std::int64_t stripe_for(std::size_t outputs) {
    const auto buffers = static_cast<std::int64_t>(kSlots + 2 * outputs);
    return std::min(kStripe, kStripes / buffers / 4096 * 4096);
}

// A recovery file of the set as found, and as the pass read it.
struct FoundRecovery {
    std::string path;
    FoundFile found;
    bool fits = false;           // this set's file of its index, as long as one
    std::optional<Digest> line;  // the companion's
    std::optional<Digest> read;  // its digest, where the pass read it whole
    std::optional<RecoveryTrailer> trailer;

    bool good() const { return fits && line && read && *line == *read; }
    // The set's own: one the companion names, whatever its header now
    // holds; without the companion, one whose header is of the set.
    bool of_set = false;
    // Not named by the companion, with the header of an earlier cut of the
    // set's original.
    bool stale = false;

    // Not the set's: else damaged where it is not good.
    bool foreign() const { return !of_set; }
};

// A good recovery file's trailer, read from its end.
std::optional<RecoveryTrailer> read_trailer(const FoundRecovery& file, std::int64_t at,
                                            std::int64_t chunks, FileSystem& fs) {
    const FilePtr opened = fs.open_read(file.path.c_str(), Links::follow);
    std::string bytes(static_cast<std::size_t>(trailer_size(chunks)), '\0');
    if (!opened->is_open() || !opened->seek_to(at) ||
        opened->read(bytes.data(), bytes.size()) != bytes.size()) {
        return std::nullopt;
    }
    return decode_trailer(bytes, chunks);
}

class ManyRepair {
  public:
    ManyRepair(std::string_view typed, ChunkForms& forms, const Run& run, int count, bool judging)
        : typed_(typed),
          forms_(forms),
          run_(run),
          con_(run.con),
          files_(run),
          count_(count),
          judging_(judging) {}

    ManyRepaired run();

  private:
    std::optional<int> take_survey();
    bool keep_the_files(int files);
    int judge_and_mend(int named, int target);
    std::string chunk_path(int number) const { return name_->numbered(number).str(); }
    std::string recovery_path(int index) const {
        return std::string(name_->directory()) + recovery_name(name_->base(), index);
    }
    int chunks() const { return static_cast<int>(std::max<std::int64_t>(first_.num_files, 1)); }
    std::int64_t data_size() const { return first_.target_size - HEADER_SIZE; }
    std::int32_t last_size() const;
    HEADER_FOR_CHOP header_of_chunk(int number) const;

    void look_at_recovery_files(int how_many);
    void size_from_recovery_files(int how_many);
    void check_pass();
    std::vector<int> bad() const;
    bool vouches(int number, const Digest& digest) const {
        const auto at = static_cast<std::size_t>(number);
        return at < vouched_.size() && vouched_[at] == digest;
    }
    void find_damaged_lines();
    // Chunk `number`'s line as it should be: mended where it is damaged.
    Digest chunk_line(int number) const {
        if (std::find(lines_damaged_.begin(), lines_damaged_.end(), number) !=
            lines_damaged_.end()) {
            return vouched_[static_cast<std::size_t>(number)];
        }
        return *sums_.chunk(number);
    }
    bool mend_companion(int target);
    std::vector<int> good_files() const;
    void print_opening();
    void print_lines_before();
    void print_lines_after(const std::vector<int>& bad, int files_named);
    int tell_too_many(const std::vector<int>& bad, int usable);
    using Sources = std::vector<std::pair<Digest, StripeSource*>>;
    std::unique_ptr<PassingFile> passing_file(const std::string& path, std::string_view refusal);
    int place_all(StripePass& pass, std::vector<std::unique_ptr<PassingFile>>& outs,
                  const std::vector<std::string>& paths, std::string_view refusal);
    bool add_rebuild_sources(StripePass& pass, const RebuildPlan& plan, const std::vector<int>& use,
                             Sources& sources);
    // One rebuild pass: the chunks lost from as many recovery files and
    // every other chunk, and perhaps more recovery files read beside them
    // only to be hashed.
    struct Rebuilding {
        std::optional<RebuildPlan> plan;
        std::unique_ptr<MatrixCode> code;
        std::unique_ptr<StripePass> pass;
        Sources sources;  // the files used, then the chunks kept, each with its line
        std::vector<StripeSource*> hashed;  // by recovery file; null where not read
        std::vector<std::unique_ptr<PassingFile>> outs;
        std::vector<std::string> paths;
    };
    enum class Started { yes, refused, sources_missing };
    Started start_rebuild(Rebuilding& r, const std::vector<int>& bad, const std::vector<int>& use,
                          const std::vector<int>& also_hashed);
    int finish_rebuild(Rebuilding& r, const std::vector<int>& bad);
    int rebuild(const std::vector<int>& bad, const std::vector<int>& good);
    std::optional<int> rebuild_at_once(const std::vector<int>& foretold, int named, int target);
    void keep_the_check(const Rebuilding& r, const std::vector<int>& use,
                        const std::vector<int>& also_hashed);
    int mend(const std::vector<int>& lost, int named, int target, Rebuilding* rebuilt = nullptr);
    std::vector<int> files_to_write(int target) const;
    std::optional<std::vector<std::optional<Digest>>> write_files(const std::vector<int>& write,
                                                                  int target,
                                                                  bool quiet_if_changed = false);
    std::optional<int> make_at_once(int target);
    bool changed_ = false;  // a pass found the set other than its lines
    bool recovery_lines_said_ = false;
    int more_needed_ = 0;
    // Every chunk's digest as a good recovery file's trailer holds it, and
    // the chunks whose lines it and the chunk agree against.
    std::vector<Digest> vouched_;
    std::vector<int> lines_damaged_;
    std::vector<int> lost_;
    int usable_ = 0;
    int make(int target);
    bool write_companion(int target, const std::vector<std::optional<Digest>>& made);
    bool may_write(int index);
    void say_written(const std::vector<int>& written);
    bool write_back_companion(int target, const std::vector<std::optional<Digest>>& made);
    void remove_past(int target);
    bool output_holds() {
        con_.flush();
        return con_.out_error() == 0;
    }

    std::string_view typed_;
    ChunkForms& forms_;
    const Run& run_;
    Console& con_;
    RunFiles files_;
    int count_;
    bool judging_;
    std::optional<ChunkName> name_;
    SetCompanion sums_;
    HEADER_FOR_CHOP first_;
    std::vector<FoundFile> chunks_;
    std::vector<std::optional<Finding>> findings_;
    std::vector<std::optional<Digest>> chunk_digests_;
    std::vector<FoundRecovery> recoveries_;
};

std::int32_t ManyRepair::last_size() const {
    const FoundFile& last = chunks_.back();
    if (last.header && !findings_.back()) {
        return last.header->target_size;
    }
    // A file that matches its line first: one that only fits may hold a
    // damaged size in its header.
    for (const FoundRecovery& file : recoveries_) {
        if (file.good()) {
            return file.found.header->target_size;
        }
    }
    for (const FoundRecovery& file : recoveries_) {
        if (file.fits) {
            return file.found.header->target_size;
        }
    }
    return first_.target_size;
}

HEADER_FOR_CHOP ManyRepair::header_of_chunk(int number) const {
    HEADER_FOR_CHOP header = as_cut(first_);
    header.file_num = static_cast<std::int8_t>(number);
    if (number == chunks() - 1) {
        header.target_size = last_size();
    }
    return header;
}

void ManyRepair::look_at_recovery_files(int how_many) {
    recoveries_.clear();
    for (int index = 0; index < how_many; ++index) {
        FoundRecovery file;
        file.path = recovery_path(index);
        file.found = look_at(file.path, run_.fs);
        const auto at = static_cast<std::size_t>(index);
        if (sums_.from_recovery) {
            // Its own digest, where it verifies itself as the set's.
            if (at < sums_.witnesses.size()) {
                file.line = sums_.witnesses[at];
            }
            file.of_set = file.found.header && is_recovery_of(*file.found.header, first_.name(),
                                                              first_.num_files, index);
        } else {
            if (at < sums_.recoveries.size()) {
                file.line = sums_.recoveries[at];
            }
            file.of_set = file.line.has_value();
            file.stale = !file.line && is_earlier_cut(file.found, first_, index);
        }
        // A link is never read as the set's: it may lead anywhere.
        file.fits = file.found.header && !run_.fs.is_link(file.path.c_str()) &&
                    is_recovery_of(*file.found.header, first_.name(), first_.num_files, index) &&
                    file.found.size == first_.target_size + trailer_size(chunks());
        recoveries_.push_back(std::move(file));
    }
}

// Opened, its header read and the rest added to `pass`: nothing where it
// cannot be.
StripeSource* add(StripePass& pass, const std::string& path, std::int64_t data, FileSystem& fs) {
    FilePtr file = fs.open_read(path.c_str(), Links::follow);
    HEADER_FOR_CHOP header;
    if (!file->is_open() || !read_header(*file, header)) {
        return nullptr;
    }
    const HeaderBytes bytes = header.encode();
    return &pass.add(std::move(file), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                     data);
}

std::optional<Digest> digest_of(StripeSource* source) {
    if (source == nullptr || source->failed) {
        return std::nullopt;
    }
    return source->digest.finish();
}

void run_pass(StripePass& pass, std::int64_t data, bool judging, Console& con) {
    NoProgress quiet;
    const ShownCopy shown(judging ? static_cast<Progress&>(quiet) : con.progress(), pass.to_read());
    pass.run(data, shown.advanced());
}

// Every chunk whose header is right and every recovery file that fits,
// read whole and hashed: what matches its line.
void ManyRepair::check_pass() {
    const XorCode none;
    StripePass pass(none, kStripe, kSlots);
    std::vector<StripeSource*> read_chunks(chunks_.size(), nullptr);
    for (std::size_t n = 0; n < chunks_.size(); ++n) {
        if (!findings_[n]) {
            read_chunks[n] = add(pass, chunk_path(static_cast<int>(n)),
                                 chunks_[n].header->target_size - HEADER_SIZE, run_.fs);
        }
    }
    std::vector<StripeSource*> read_files(recoveries_.size(), nullptr);
    for (std::size_t k = 0; k < recoveries_.size(); ++k) {
        if (recoveries_[k].fits) {
            read_files[k] = add(pass, recoveries_[k].path, data_size(), run_.fs);
        }
    }
    run_pass(pass, data_size(), judging_, con_);
    chunk_digests_.assign(chunks_.size(), std::nullopt);
    for (std::size_t n = 0; n < chunks_.size(); ++n) {
        chunk_digests_[n] = digest_of(read_chunks[n]);
    }
    for (std::size_t k = 0; k < recoveries_.size(); ++k) {
        recoveries_[k].read = digest_of(read_files[k]);
    }
}

std::vector<int> ManyRepair::bad() const {
    std::vector<int> bad;
    for (std::size_t n = 0; n < chunks_.size(); ++n) {
        const std::optional<Digest>& line = sums_.chunk(static_cast<int>(n));
        const std::optional<Digest>& digest = chunk_digests_[n];
        if (findings_[n] || !digest ||
            ((!line || *line != *digest) && !vouches(static_cast<int>(n), *digest))) {
            bad.push_back(static_cast<int>(n));
        }
    }
    return bad;
}

std::vector<int> ManyRepair::good_files() const {
    std::vector<int> good;
    for (std::size_t k = 0; k < recoveries_.size(); ++k) {
        if (recoveries_[k].good()) {
            good.push_back(static_cast<int>(k));
        }
    }
    return good;
}

void ManyRepair::print_opening() {
    const RebuiltName origfile = choose_rebuilt_name(first_.name(), sums_);
    print_main_lines(con_, origfile.name, origfile.from);
    if (origfile.long_name) {
        con_.out(kLongNameStoredText);
        con_.out_name(first_.name());
    }
}

void ManyRepair::print_lines_before() {
    con_.flush();
    for (std::size_t n = 0; n < chunks_.size(); ++n) {
        print_checked_line(con_, chunk_path(static_cast<int>(n)),
                           chunks_[n].header ? chunks_[n].header->target_size : -1,
                           findings_[n] ? findings_[n]->word : "OK");
    }
    con_.flush();
}

// The chunks whose digests contradict their headers, then each recovery
// file's line: its header's size is the last chunk's, so none is shown.
void ManyRepair::print_lines_after(const std::vector<int>& bad, int files_named) {
    for (const int n : bad) {
        const auto at = static_cast<std::size_t>(n);
        if (!findings_[at]) {
            print_checked_line(con_, chunk_path(n), chunks_[at].header->target_size,
                               kMismatch.word);
        }
    }
    for (std::size_t k = 0; k < recoveries_.size() && !recovery_lines_said_; ++k) {
        const FoundRecovery& file = recoveries_[k];
        std::string_view word = "OK";
        if (static_cast<int>(k) >= files_named && !file.found.present) {
            word = "NOT MADE YET";
        } else if (!file.found.present) {
            word = kMissing.word;
        } else if (file.stale) {
            word = kStaleWord;
        } else if (file.foreign()) {
            word = kAnotherSet.word;
        } else if (!file.good()) {
            word = kMismatch.word;
        }
        print_checked_line(con_, file.path, -1, word);
    }
}

int ManyRepair::tell_too_many(const std::vector<int>& bad, int usable) {
    if (judging_) {
        return -1;
    }
    if (recoveries_.size() <= 1 && usable == 1) {
        con_.err(kMoreThanOneLostText);
    } else if (usable == 0 && recoveries_.size() <= 1) {
        const FoundRecovery& file = recoveries_.front();
        con_.err(!file.found.present ? kRecoveryMissingText
                 : file.foreign()    ? kRecoveryOfAnotherSetText
                                     : kRecoveryDamagedText);
        con_.err(file.path);
        return -1;
    } else {
        con_.err(kMoreThanFilesText);
        con_.err(static_cast<std::int64_t>(bad.size()));
        con_.err(" of ");
        con_.err(static_cast<std::int64_t>(chunks()));
    }
    for (const int n : bad) {
        con_.err("\t");
        con_.err(chunk_path(n));
    }
    return -1;
}

// A passing file beside `path` for each file a pass writes; a message
// naming `path` with `refusal` where it cannot be made.
std::unique_ptr<PassingFile> ManyRepair::passing_file(const std::string& path,
                                                      std::string_view refusal) {
    auto passing = std::make_unique<PassingFile>(run_.fs, con_, path + std::string(kPassingSuffix));
    if (!passing->file().is_open()) {
        con_.err(refusal);
        con_.err(path);
        print_reason(con_, passing->path(), passing->file(), NameFrom::command_line);
        return nullptr;
    }
    return passing;
}

// Each written file of `pass` whole, then each renamed to `paths`, in
// order: 0, or -1 with the message (`refusal` and the name) printed.
int ManyRepair::place_all(StripePass& pass, std::vector<std::unique_ptr<PassingFile>>& outs,
                          const std::vector<std::string>& paths, std::string_view refusal) {
    for (std::size_t o = 0; o < outs.size(); ++o) {
        if (!pass.written(o)) {
            con_.err(refusal);
            con_.err(paths[o]);
            print_reason(con_, outs[o]->path(), outs[o]->file(), NameFrom::command_line);
            return -1;
        }
    }
    if (!output_holds()) {
        return -1;
    }
    for (std::size_t o = 0; o < outs.size(); ++o) {
        const Replace replace =
            run_.fs.identify(paths[o].c_str()) ? Replace::existing : Replace::never;
        if (const int error = outs[o]->place(paths[o], replace); error != 0) {
            con_.err(refusal);
            con_.err(paths[o]);
            print_error(con_, paths[o], error, NameFrom::command_line);
            return -1;
        }
    }
    return 0;
}

// The sources of a rebuild: the recovery files `use`, then the chunks the
// plan keeps, each with the digest its line gives. False where one can no
// longer be opened.
bool ManyRepair::add_rebuild_sources(StripePass& pass, const RebuildPlan& plan,
                                     const std::vector<int>& use, Sources& sources) {
    for (const int k : use) {
        const FoundRecovery& file = recoveries_[static_cast<std::size_t>(k)];
        sources.emplace_back(*file.line, add(pass, file.path, data_size(), run_.fs));
    }
    for (const int n : plan.kept) {
        const auto at = static_cast<std::size_t>(n);
        sources.emplace_back(
            chunk_line(n),
            add(pass, chunk_path(n), chunks_[at].header->target_size - HEADER_SIZE, run_.fs));
    }
    return std::none_of(sources.begin(), sources.end(),
                        [](const auto& source) { return source.second == nullptr; });
}

// Whether every source of a pass still matches its line: the set must be
// what the first pass found.
bool unchanged(const std::vector<std::pair<Digest, StripeSource*>>& sources) {
    return std::all_of(sources.begin(), sources.end(), [](const auto& source) {
        const std::optional<Digest> digest = digest_of(source.second);
        return digest && *digest == source.first;
    });
}

// The rebuild's pass made ready: its sources, and a passing file for each
// chunk it rebuilds.
ManyRepair::Started ManyRepair::start_rebuild(Rebuilding& r, const std::vector<int>& bad,
                                              const std::vector<int>& use,
                                              const std::vector<int>& also_hashed) {
    r.plan = rebuild_plan(chunks(), bad, use);
    if (!r.plan) {
        return Started::refused;
    }
    r.code = std::make_unique<MatrixCode>(bad.size(), r.plan->sources, r.plan->rows);
    r.pass = std::make_unique<StripePass>(*r.code, stripe_for(bad.size()), kSlots);
    if (!add_rebuild_sources(*r.pass, *r.plan, use, r.sources)) {
        return Started::sources_missing;
    }
    r.hashed.assign(recoveries_.size(), nullptr);
    for (const int k : also_hashed) {
        r.hashed[static_cast<std::size_t>(k)] =
            add(*r.pass, recoveries_[static_cast<std::size_t>(k)].path, data_size(), run_.fs);
    }
    for (const int n : bad) {
        const HEADER_FOR_CHOP header = header_of_chunk(n);
        const HeaderBytes head = header.encode();
        r.paths.push_back(chunk_path(n));
        if (!judging_) {
            r.outs.push_back(passing_file(r.paths.back(), kNotRebuiltText));
            if (!r.outs.back()) {
                return Started::refused;
            }
        }
        r.pass->write_to({.file = judging_ ? nullptr : &r.outs.back()->file(),
                          .head = {reinterpret_cast<const char*>(head.data()), head.size()},
                          .data = header.target_size - HEADER_SIZE,
                          .self = false});
    }
    return Started::yes;
}

// Each rebuilt chunk checked against its line (or the trailer's digest),
// and only then renamed into place.
int ManyRepair::finish_rebuild(Rebuilding& r, const std::vector<int>& bad) {
    for (std::size_t o = 0; o < bad.size(); ++o) {
        const std::optional<Digest>& line = sums_.chunk(bad[o]);
        const Digest made = r.pass->finish(o, "");
        if ((!line || *line != made) && !vouches(bad[o], made)) {
            if (!judging_) {
                con_.err(kRebuiltFailsText);
                con_.err(r.paths[o]);
                print_limit(con_, r.paths[o], "the companion or another chunk is damaged");
            }
            return -1;
        }
    }
    if (judging_ || place_all(*r.pass, r.outs, r.paths, kNotRebuiltText) != 0) {
        return judging_ ? 0 : -1;
    }
    // A chunk rebuilt as the trailer vouches for it, against its line.
    for (const int n : bad) {
        const std::optional<Digest>& line = sums_.chunk(n);
        if (!vouched_.empty() && (!line || *line != vouched_[static_cast<std::size_t>(n)])) {
            lines_damaged_.push_back(n);
        }
    }
    for (const std::string& path : r.paths) {
        con_.out("\nCHUNK REBUILT:\t");
        con_.out(path);
    }
    return 0;
}

// The chunks `bad`, each rebuilt from as many of the `good` recovery files
// and every other chunk, which must still match their lines.
int ManyRepair::rebuild(const std::vector<int>& bad, const std::vector<int>& good) {
    const std::vector<int> use(good.begin(),
                               good.begin() + static_cast<std::ptrdiff_t>(bad.size()));
    Rebuilding r;
    switch (start_rebuild(r, bad, use, {})) {
        case Started::refused:
            return -1;
        case Started::sources_missing:
            return tell_too_many(bad, 0);
        case Started::yes:
            break;
    }
    run_pass(*r.pass, data_size(), judging_, con_);
    if (!unchanged(r.sources)) {
        return tell_too_many(bad, 0);
    }
    return finish_rebuild(r, bad);
}

// What a rebuild's pass read, kept as the check's: each kept chunk's and
// each recovery file's digest.
void ManyRepair::keep_the_check(const Rebuilding& r, const std::vector<int>& use,
                                const std::vector<int>& also_hashed) {
    chunk_digests_.assign(chunks_.size(), std::nullopt);
    for (std::size_t s = use.size(); s < r.sources.size(); ++s) {
        chunk_digests_[static_cast<std::size_t>(r.plan->kept[s - use.size()])] =
            digest_of(r.sources[s].second);
    }
    for (std::size_t s = 0; s < use.size(); ++s) {
        recoveries_[static_cast<std::size_t>(use[s])].read = digest_of(r.sources[s].second);
    }
    for (const int k : also_hashed) {
        const auto at = static_cast<std::size_t>(k);
        recoveries_[at].read = digest_of(r.hashed[at]);
    }
}

// Where the headers foretell what is lost and as many recovery files fit:
// the check and the rebuild in one read, the fitting files not used read
// beside them only to be hashed. Nothing where the digests say otherwise
// than the headers (the check is then as check_pass() leaves it, and the
// passing files are gone); else the run's result.
std::optional<int> ManyRepair::rebuild_at_once(const std::vector<int>& foretold, int named,
                                               int target) {
    std::vector<int> use;
    std::vector<int> also_hashed;
    for (std::size_t k = 0; k < recoveries_.size(); ++k) {
        if (recoveries_[k].fits) {
            (use.size() < foretold.size() ? use : also_hashed).push_back(static_cast<int>(k));
        }
    }
    Rebuilding r;
    switch (start_rebuild(r, foretold, use, also_hashed)) {
        case Started::refused:
            return -1;
        case Started::sources_missing:
            check_pass();
            find_damaged_lines();
            return std::nullopt;
        case Started::yes:
            break;
    }
    run_pass(*r.pass, data_size(), judging_, con_);
    keep_the_check(r, use, also_hashed);
    find_damaged_lines();
    const bool used_good = std::all_of(use.begin(), use.end(), [&](int k) {
        return recoveries_[static_cast<std::size_t>(k)].good();
    });
    if (bad() != foretold || !used_good) {
        return std::nullopt;
    }
    return mend(foretold, named, target, &r);
}

// The companion's chunk lines, the recovery files' below `target` in order
// (the new digest where one was made, else the line it had), then the
// original's: written whole and renamed over it.
bool ManyRepair::write_companion(int target, const std::vector<std::optional<Digest>>& made) {
    std::vector<CompanionLine> lines;
    for (const CompanionLine& line : sums_.lines) {
        const std::optional<int> number = chunk_number(line.name, name_->prefix());
        if (!number) {
            continue;
        }
        lines.push_back(line);
        if (std::find(lines_damaged_.begin(), lines_damaged_.end(), *number) !=
            lines_damaged_.end()) {
            lines.back().digest = vouched_[static_cast<std::size_t>(*number)];
        }
    }
    for (int k = 0; k < target; ++k) {
        const auto at = static_cast<std::size_t>(k);
        lines.push_back(
            {made[at] ? *made[at] : *recoveries_[at].line, recovery_name(name_->base(), k)});
    }
    lines.push_back(sums_.lines.back());
    return rewrite_companion(sums_.path, lines, run_.fs, con_);
}

// Whether recovery file `index` may be written: a name nothing has, or a
// file a run of r could have written (an ordinary file of one name, not one
// the run keeps, with its index's number in the header), and never the
// original's own name. Says why not where it may not.
bool ManyRepair::may_write(int index) {
    const std::string path = recovery_path(index);
    const std::string base = recovery_name(name_->base(), index);
    const auto refuse = [&](std::string_view why = {}) {
        con_.err(kRecoveryNotWrittenText);
        con_.err(path);
        if (!why.empty()) {
            print_limit(con_, path, why);
        }
        return false;
    };
    if (is_originals_name(base, sums_.original_name, typed_)) {
        return refuse("the original has this name");
    }
    const auto at = static_cast<std::size_t>(index);
    const bool named = at < recoveries_.size() && recoveries_[at].line.has_value();
    if (const auto why = recovery_refusal(path, index, named, files_, run_.fs)) {
        return refuse(*why);
    }
    return true;
}

// The recovery files below `target` to write: those that are not good, or
// whose trailer tells another index, count or original.
std::vector<int> ManyRepair::files_to_write(int target) const {
    std::vector<int> write;
    for (int k = 0; k < target; ++k) {
        const FoundRecovery& file = recoveries_[static_cast<std::size_t>(k)];
        const std::optional<RecoveryTrailer>& trailer = file.trailer;
        if (!file.good() || !trailer || trailer->index != k || trailer->count != target ||
            trailer->original != sums_.original) {
            write.push_back(k);
        }
    }
    return write;
}

// The recovery files `write` of `target`, made from the whole set, each
// with its trailer; their digests, by index, or nothing with the message
// printed.
std::optional<std::vector<std::optional<Digest>>> ManyRepair::write_files(
    const std::vector<int>& write, int target, bool quiet_if_changed) {
    const MatrixCode code = MatrixCode::encoding(write, chunks());
    StripePass pass(code, stripe_for(write.size()), kSlots);
    Sources sources;
    for (int n = 0; n < chunks(); ++n) {
        sources.emplace_back(
            chunk_line(n),
            add(pass, chunk_path(n), header_of_chunk(n).target_size - HEADER_SIZE, run_.fs));
    }
    std::vector<std::unique_ptr<PassingFile>> outs;
    std::vector<std::string> paths;
    for (const int k : write) {
        paths.push_back(recovery_path(k));
        outs.push_back(passing_file(paths.back(), kRecoveryNotWrittenText));
        if (!outs.back()) {
            return std::nullopt;
        }
        const HeaderBytes head = recovery_header(first_, last_size(), k).encode();
        pass.write_to({.file = &outs.back()->file(),
                       .head = {reinterpret_cast<const char*>(head.data()), head.size()},
                       .data = data_size(),
                       .self = true});
    }
    run_pass(pass, data_size(), false, con_);
    // The set read as it is now: only a whole set gives recovery files.
    if (!unchanged(sources)) {
        changed_ = true;
        if (!quiet_if_changed) {
            tell_too_many(bad(), 0);
        }
        return std::nullopt;
    }
    RecoveryTrailer trailer;
    trailer.count = target;
    trailer.original = sums_.original;
    for (const auto& [digest, source] : sources) {
        trailer.chunks.push_back(digest);
    }
    std::vector<std::optional<Digest>> made(static_cast<std::size_t>(target));
    for (std::size_t o = 0; o < write.size(); ++o) {
        trailer.index = write[o];
        made[static_cast<std::size_t>(write[o])] = pass.finish(o, encode_trailer_body(trailer));
    }
    if (place_all(pass, outs, paths, kRecoveryNotWrittenText) != 0) {
        return std::nullopt;
    }
    return made;
}

// The recovery files below `target` that need it, made anew from the
// whole set; then the companion, and the files past `target` taken away
// where a COUNT was given.
int ManyRepair::make(int target) {
    const std::vector<int> write = files_to_write(target);
    if (write.empty()) {
        if (count_ > 0) {
            remove_past(target);
        }
        for (int k = 0; k < target; ++k) {
            con_.out("\nRECOVERY UP TO DATE:\t");
            con_.out(recoveries_[static_cast<std::size_t>(k)].path);
        }
        if (sums_.from_recovery) {
            const std::vector<std::optional<Digest>> none(recoveries_.size());
            return output_holds() && write_back_companion(target, none) ? 0 : -1;
        }
        return mend_companion(target) ? 0 : -1;
    }
    if (!std::all_of(write.begin(), write.end(), [&](int k) { return may_write(k); })) {
        return -1;
    }
    const auto made = write_files(write, target);
    if (!made) {
        return -1;
    }
    if (sums_.from_recovery) {
        say_written(write);
        if (!write_back_companion(target, *made)) {
            return -1;
        }
    } else {
        if (!write_companion(target, *made)) {
            return -1;
        }
        say_written(write);
        if (!lines_damaged_.empty()) {
            con_.out("\nCHECKSUMS MENDED:\t");
            con_.out(sums_.path);
        }
    }
    if (count_ > 0) {
        remove_past(target);
    }
    return 0;
}

// The companion the recovery files stood in for, written back with a line
// for each, where no file that a cut of the set did not write has its name.
bool ManyRepair::write_back_companion(int target, const std::vector<std::optional<Digest>>& made) {
    if (is_other_file(sums_.path, name_->prefix(), run_.fs)) {
        say_other_file_kept(sums_.path, con_);
        return true;
    }
    if (!write_companion(target, made)) {
        return false;
    }
    con_.out("\nCHECKSUMS WRITTEN:\t");
    con_.out(sums_.path);
    return true;
}

void ManyRepair::say_written(const std::vector<int>& written) {
    for (const int k : written) {
        con_.out("\nRECOVERY WRITTEN:\t");
        con_.out(recovery_path(k));
        if (chunks() == 1) {
            con_.out(kSecondCopyText);
        }
    }
}

// The companion written again where only its lines were damaged: each
// chunk's line as the chunk and a good recovery file's trailer agree.
bool ManyRepair::mend_companion(int target) {
    if (lines_damaged_.empty()) {
        return true;
    }
    const std::vector<std::optional<Digest>> none(recoveries_.size());
    if (!output_holds() || !write_companion(target, none)) {
        return false;
    }
    con_.out("\nCHECKSUMS MENDED:\t");
    con_.out(sums_.path);
    return true;
}

// After a check: each good recovery file's trailer read, and the first of
// this set's original vouching for every chunk; a chunk whose digest it
// holds against the line is whole, and its line damaged.
void ManyRepair::find_damaged_lines() {
    for (FoundRecovery& file : recoveries_) {
        if (file.good()) {
            file.trailer = read_trailer(file, first_.target_size, chunks(), run_.fs);
        }
    }
    vouched_.clear();
    lines_damaged_.clear();
    for (const FoundRecovery& file : recoveries_) {
        if (file.good() && file.trailer &&
            file.trailer->chunks.size() == static_cast<std::size_t>(chunks()) &&
            file.trailer->original == sums_.original) {
            vouched_ = file.trailer->chunks;
            break;
        }
    }
    for (std::size_t n = 0; n < chunks_.size(); ++n) {
        const std::optional<Digest>& line = sums_.chunk(static_cast<int>(n));
        const std::optional<Digest>& digest = chunk_digests_[n];
        if (!findings_[n] && digest && (!line || *line != *digest) &&
            vouches(static_cast<int>(n), *digest)) {
            lines_damaged_.push_back(static_cast<int>(n));
        }
    }
}

// The recovery files from `target` on that a run of r wrote for this set:
// an ordinary file of one name, with the header of its index.
void ManyRepair::remove_past(int target) {
    for (int k = target; k < kMaxRecoveryFiles; ++k) {
        const std::string path = recovery_path(k);
        const FilePtr file = run_.fs.open_read(path.c_str(), Links::refuse);
        HEADER_FOR_CHOP header;
        if (!file->is_open() || !file->is_regular() || file->link_count() != 1 ||
            !read_header(*file, header) ||
            !is_recovery_of(header, first_.name(), first_.num_files, k)) {
            continue;
        }
        (void)file->close();
        const int error = run_.fs.remove_file(path.c_str());
        if (error != 0) {
            print_error(con_, path, error, NameFrom::command_line);
            continue;
        }
        con_.out("\nRECOVERY REMOVED:\t");
        con_.out(path);
    }
}

// Chunk 00's size where chunk 00's own length does not bear out its header
// and no first recovery file gave it to the survey: the length, less its
// trailer, of any recovery file whose trailer of its own index ends it.
// The verdicts on the chunks' headers follow the size.
void ManyRepair::size_from_recovery_files(int how_many) {
    const FoundFile& zero = chunks_.front();
    if ((zero.header && zero.size == zero.header->target_size) ||
        (!recoveries_.empty() && recoveries_.front().fits)) {
        return;
    }
    const std::int64_t trailer = trailer_size(chunks());
    for (int index = 0; index < how_many; ++index) {
        FoundRecovery file;
        file.path = recovery_path(index);
        file.found = look_at(file.path, run_.fs);
        if (!file.found.header ||
            !is_recovery_of(*file.found.header, first_.name(), first_.num_files, index) ||
            file.found.size < HEADER_SIZE + trailer || file.found.size - trailer > INT32_MAX) {
            continue;
        }
        const std::optional<RecoveryTrailer> read =
            read_trailer(file, file.found.size - trailer, chunks(), run_.fs);
        if (read && read->index == index) {
            first_.target_size = static_cast<std::int32_t>(file.found.size - trailer);
            for (std::size_t n = 0; n < chunks_.size(); ++n) {
                findings_[n] = judge_chunk(first_, chunks_[n], static_cast<int>(n), true);
            }
            return;
        }
    }
}

// The first recovery files of a set whose headers are all right: written in
// the same pass that checks the chunks, since a whole set is what the
// companion's lines promise. Nothing where the pass finds the set is not
// whole (its passing files are then gone, and the set is judged as usual).
std::optional<int> ManyRepair::make_at_once(int target) {
    std::vector<int> write(static_cast<std::size_t>(target));
    std::iota(write.begin(), write.end(), 0);
    if (!std::all_of(write.begin(), write.end(), [&](int k) { return may_write(k); })) {
        return -1;
    }
    // None is there: what a pass would say of them, said before it.
    for (const FoundRecovery& file : recoveries_) {
        print_checked_line(con_, file.path, -1, "NOT MADE YET");
    }
    recovery_lines_said_ = true;
    const auto made = write_files(write, target, true);
    if (!made) {
        return changed_ ? std::nullopt : std::optional<int>(-1);
    }
    if (!write_companion(target, *made)) {
        return -1;
    }
    say_written(write);
    remove_past(target);
    return 0;
}

// The set as the survey finds it, where it is this repair's: nothing where
// the one-file repair takes it (no companion, or one written back from the
// recovery file, or no COUNT and at most one recovery file named), -1 where
// the run is refused (the message printed), else 0.
std::optional<int> ManyRepair::take_survey() {
    if (!judging_ && output_is_a_chunk(files_, forms_)) {
        return -1;
    }
    SetSurvey survey(forms_);
    if (survey_set(typed_, forms_, files_, run_.fs, survey) == Surveyed::refused) {
        return -1;
    }
    // The one-file repair's: a companion naming at most one recovery file
    // with no COUNT; or, without the companion, PREFIX.REC standing in for
    // it with no other named by its trailer, or with a COUNT (made once the
    // companion is written back). A set another recovery file defines is
    // this repair's alone: only it reads the others.
    const bool one_file =
        survey.sums &&
        (survey.sums->from_recovery
             ? survey.sums->recovery && (count_ > 0 || survey.sums->witnesses.size() < 2)
             : count_ == 0 && survey.sums->recoveries.size() < 2);
    if (!survey.sums || one_file) {
        return std::nullopt;
    }
    name_ = survey.name;
    sums_ = *survey.sums;
    first_ = survey.first;
    chunks_ = survey.chunks;
    findings_ = survey.findings();
    if (count_ > chunks()) {
        if (!judging_) {
            print_limit(con_, std::to_string(count_),
                        "a set of " + std::to_string(chunks()) + " chunks takes 1 to " +
                            std::to_string(chunks()) + " recovery files");
        }
        return -1;
    }
    return 0;
}

// The set's own files, and its recovery files up to `files`, kept from the
// run's messages and from being written over.
bool ManyRepair::keep_the_files(int files) {
    if (judging_) {
        return true;
    }
    keep_the_set(files_, forms_, &sums_, run_.fs);
    if (const auto id = run_.fs.identify(std::string(typed_).c_str())) {
        files_.keep(*id, RunFile::source);
    }
    for (int k = 0; k < files; ++k) {
        if (files_.refuse_as_stream(recovery_path(k), RunFile::companion)) {
            return false;
        }
    }
    return true;
}

// Every chunk judged by its line and every recovery file by its own; what
// is lost rebuilt from the files that match; then the files made that
// `target` calls for.
// Every chunk judged by its line and every recovery file by its own; what
// is lost rebuilt from the files that match; then the files made that
// `target` calls for. Where the headers foretell the losses, one read both
// judges and rebuilds.
int ManyRepair::judge_and_mend(int named, int target) {
    std::vector<int> foretold;
    for (std::size_t n = 0; n < findings_.size(); ++n) {
        if (findings_[n]) {
            foretold.push_back(static_cast<int>(n));
        }
    }
    const auto fitting = std::count_if(recoveries_.begin(), recoveries_.end(),
                                       [](const FoundRecovery& file) { return file.fits; });
    if (!foretold.empty() && std::cmp_less_equal(foretold.size(), fitting)) {
        if (const std::optional<int> done = rebuild_at_once(foretold, named, target)) {
            return *done;
        }
    } else {
        check_pass();
        find_damaged_lines();
    }
    return mend(bad(), named, target);
}

// What the check found lost, rebuilt (by the pass `rebuilt` already made,
// where one is given), then the recovery files made.
int ManyRepair::mend(const std::vector<int>& lost, int named, int target, Rebuilding* rebuilt) {
    if (!judging_) {
        print_lines_after(lost, named);
    }
    const std::vector<int> good = good_files();
    lost_ = lost;
    usable_ = static_cast<int>(good.size());
    if (lost.size() > good.size()) {
        more_needed_ = static_cast<int>(lost.size() - good.size());
        return tell_too_many(lost, static_cast<int>(good.size()));
    }
    if (!lost.empty() &&
        (rebuilt != nullptr ? finish_rebuild(*rebuilt, lost) : rebuild(lost, good)) != 0) {
        return -1;
    }
    // The pass's files closed before any recovery file is written anew:
    // Windows renames over no file that is still open.
    if (rebuilt != nullptr) {
        *rebuilt = Rebuilding{};
    }
    if (judging_) {
        return lost.empty() && lines_damaged_.empty() ? -1 : 0;
    }
    return make(target);
}

ManyRepaired ManyRepair::run() {
    const std::optional<int> surveyed = take_survey();
    if (!surveyed || *surveyed != 0) {
        return {.handled = surveyed.has_value(), .result = surveyed.value_or(0)};
    }
    const int named =
        static_cast<int>(sums_.from_recovery ? sums_.witnesses.size() : sums_.recoveries.size());
    const int target = count_ > 0 ? count_ : named;
    const int files = std::max(named, target);
    if (!keep_the_files(files)) {
        return {.handled = true, .result = -1};
    }
    look_at_recovery_files(files);
    if (!recoveries_.front().fits) {
        size_from_recovery_files(files);
        look_at_recovery_files(files);
    }
    if (!judging_) {
        print_opening();
        print_lines_before();
    }
    const bool fresh =
        named == 0 &&
        std::none_of(findings_.begin(), findings_.end(), [](const auto& f) { return f; }) &&
        std::none_of(recoveries_.begin(), recoveries_.end(),
                     [](const FoundRecovery& file) { return file.found.present; });
    if (!judging_ && fresh) {
        if (const std::optional<int> made = make_at_once(target)) {
            return {.handled = true, .result = *made};
        }
    }
    const int result = judge_and_mend(named, target);
    return {.handled = true,
            .result = result,
            .more_needed = more_needed_,
            .lost = lost_,
            .usable = usable_,
            .files = named};
}

}  // namespace

std::optional<int> recovery_count(std::string_view typed) {
    int count = 0;
    const char* end = typed.data() + typed.size();
    if (typed.empty() || typed.size() > 2 ||
        !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::from_chars(typed.data(), end, count).ptr != end || count < 1 ||
        count > kMaxRecoveryFiles) {
        return std::nullopt;
    }
    return count;
}

ManyRepaired repair_many(std::string_view typed, int count, const Run& run, bool judging) {
    ChunkForms forms(typed);
    ManyRepair repair(typed, forms, run, count, judging);
    return repair.run();
}

}  // namespace zep
