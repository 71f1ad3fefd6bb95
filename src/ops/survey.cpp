#include "ops/survey.h"

#include <algorithm>
#include <memory>

#include "chunk/companion_file.h"
#include "chunk/recovery.h"
#include "ops/messages.h"
#include "platform/names.h"
#include "platform/sha256.h"
#include "text/ascii.h"

namespace zep {

std::int64_t SetSurvey::count() const {
    return std::max<std::int64_t>(first.num_files, 1);
}

std::vector<std::optional<Finding>> SetSurvey::findings() const {
    std::vector<std::optional<Finding>> found;
    for (std::size_t number = 0; number < chunks.size(); ++number) {
        found.push_back(
            judge_chunk(first, chunks[number], static_cast<int>(number), sums.has_value()));
    }
    return found;
}

// How much of a file is read at a time to check it against its line.
constexpr std::size_t kHashPiece = std::size_t{256} << 10;

std::optional<Digest> digest_of(const std::string& path, FileSystem& fs) {
    const FilePtr file = fs.open_read(path.c_str(), Links::follow);
    if (!file->is_open()) {
        return std::nullopt;
    }
    Sha256 digest;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kHashPiece);
    for (;;) {
        const std::size_t got = file->read(buffer.get(), kHashPiece);
        digest.update(buffer.get(), got);
        if (got < kHashPiece) {
            break;
        }
    }
    if (file->error() != 0) {
        return std::nullopt;
    }
    return digest.finish();
}

namespace {

// The form the set is read under: the one chunk 00 is found under, or,
// where chunk 00 is lost under both, the one whose companion is there.
ChunkName choose_form(ChunkForms& forms, std::string_view typed_base, FileSystem& fs) {
    ChunkName chosen = first_form(forms, typed_base, fs);
    if (forms.differ() && !fs.identify(forms.current.c_str()) &&
        !fs.identify(forms.bytes.c_str())) {
        const auto companion_of = [](const ChunkName& form) {
            return std::string(form.directory()) + companion_name(form.base());
        };
        if (!fs.identify(companion_of(forms.current).c_str()) &&
            fs.identify(companion_of(forms.bytes).c_str())) {
            chosen = forms.bytes;
        }
    }
    return chosen;
}

// What a cut of `original` stores as the header's name.
std::string stored_name(std::string_view original) {
    HEADER_FOR_CHOP header;
    header.set_name(original);
    return std::string(header.name());
}

// The headers a survey can take the set's stored name from: chunk 00's,
// the recovery file's, then every other chunk's.
std::vector<const HEADER_FOR_CHOP*> headers_of(const SetSurvey& survey) {
    std::vector<const HEADER_FOR_CHOP*> headers;
    for (std::size_t number = 0; number < survey.chunks.size(); ++number) {
        if (survey.chunks[number].header) {
            headers.push_back(&*survey.chunks[number].header);
        }
        if (number == 0 && survey.recovery.header &&
            survey.recovery.header->file_num == kRecoveryNumber) {
            headers.push_back(&*survey.recovery.header);
        }
    }
    return headers;
}

// Whether the companion `sums` is the set's: something on disk or typed
// agrees with it, and the typed name is not another full name that a cut
// stores alike. `headers_agree` says whether a header stores its name.
bool companion_is_the_sets(const SetSurvey& survey, const SetCompanion& sums,
                           std::string_view typed_base, bool headers_agree, FileSystem& fs) {
    const std::string_view original =
        std::string_view(sums.original_name).substr(base_offset(sums.original_name));
    if (same_ignoring_ascii_case(typed_base, original)) {
        return true;
    }
    const std::string stored = stored_name(original);
    if (typed_base.size() > stored.size() && cut_stores_in_any_case(typed_base, stored)) {
        // holiday-video-2.mp4 typed beside holiday-video-1.mp4's companion.
        return false;
    }
    if (headers_agree) {
        return true;
    }
    if (survey.chunks.front().present) {
        const std::optional<Digest> zero = digest_of(survey.name.str(), fs);
        if (zero && sums.chunk(0) && *zero == *sums.chunk(0)) {
            return true;
        }
    }
    if (survey.recovery.present && sums.recovery) {
        const std::optional<Digest> recovery = digest_of(survey.recovery_path, fs);
        return recovery && *recovery == *sums.recovery;
    }
    return false;
}

// Chunk 00's size in the set: its own header's where the header is chunk
// 00's (not another chunk's under its name) and its length bears it out,
// else the first recovery file's length less its trailer, else a
// middle chunk's that its length bears out, else the length of a recovery
// file without a trailer (one an earlier version wrote, or one whose
// length changed: a lengthened file's trailer no longer ends it), else
// whatever header there is.
std::int32_t chunk_size(const SetSurvey& survey) {
    const FoundFile& zero = survey.chunks.front();
    if (zero.header && zero.header->file_num == 0 && zero.size == zero.header->target_size) {
        return zero.header->target_size;
    }
    const HEADER_FOR_CHOP& first = survey.first;
    const bool recovery = survey.recovery.header &&
                          is_recovery_of(*survey.recovery.header, first.name(), first.num_files) &&
                          survey.recovery_length <= INT32_MAX;
    if (recovery && survey.trailer) {
        return static_cast<std::int32_t>(survey.recovery_length);
    }
    for (std::size_t number = 1; number + 1 < survey.chunks.size(); ++number) {
        const FoundFile& chunk = survey.chunks[number];
        if (chunk.header && chunk.size == chunk.header->target_size &&
            chunk.header->name() == first.name() && chunk.header->num_files == first.num_files &&
            chunk.header->file_num == static_cast<int>(number)) {
            return chunk.header->target_size;
        }
    }
    if (recovery) {
        return static_cast<std::int32_t>(survey.recovery_length);
    }
    if (zero.header) {
        return zero.header->target_size;
    }
    for (const FoundFile& chunk : survey.chunks) {
        if (chunk.header) {
            return chunk.header->target_size;
        }
    }
    return first.target_size;
}

void look_at_chunks(SetSurvey& survey, std::int64_t count, FileSystem& fs) {
    ChunkName name = survey.name;
    survey.chunks.resize(1);
    for (int number = 1; number < std::min<std::int64_t>(count, kMaxChunks); ++number) {
        name.MAKENAME(number);
        survey.chunks.push_back(look_at(name.str(), fs));
    }
}

// The recovery file at `survey.recovery_path`, where the survey keeps it.
void look_at_recovery(SetSurvey& survey, FileSystem& fs) {
    SeenRecovery seen = look_at_recovery_file(survey.recovery_path, 0, fs);
    survey.recovery = seen.found;
    survey.trailer = std::move(seen.trailer);
    survey.recovery_length = seen.length;
}

// The digest of the whole recovery file at `path`, `size` bytes long, where
// its trailer's digest of all before it holds; nothing otherwise.
std::optional<Digest> verified_file(const std::string& path, std::int64_t size, FileSystem& fs) {
    const FilePtr file = fs.open_read(path.c_str(), Links::follow);
    if (!file->is_open() || file->size() != size) {
        return std::nullopt;
    }
    Sha256 whole;
    Sha256 before;
    const std::int64_t self_at = size - static_cast<std::int64_t>(Digest{}.size());
    Digest stored{};
    std::int64_t at = 0;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kHashPiece);
    for (;;) {
        const std::size_t got = file->read(buffer.get(), kHashPiece);
        whole.update(buffer.get(), got);
        const auto kept = static_cast<std::size_t>(
            std::clamp<std::int64_t>(self_at - at, 0, static_cast<std::int64_t>(got)));
        before.update(buffer.get(), kept);
        for (std::size_t k = kept; k < got; ++k) {
            const std::int64_t in_digest = at + static_cast<std::int64_t>(k) - self_at;
            if (in_digest >= 0 && in_digest < static_cast<std::int64_t>(stored.size())) {
                stored[static_cast<std::size_t>(in_digest)] = static_cast<unsigned char>(buffer[k]);
            }
        }
        at += static_cast<std::int64_t>(got);
        if (got < kHashPiece) {
            break;
        }
    }
    if (file->error() != 0 || at != size || stored != before.finish()) {
        return std::nullopt;
    }
    return whole.finish();
}

// The set as its companion defines it.
void define_by_companion(SetSurvey& survey, SetCompanion sums, bool headers_agree) {
    const std::string_view original = sums.original_name;
    survey.first = HEADER_FOR_CHOP{};
    survey.first.set_name(stored_name(original.substr(base_offset(original))));
    // The stored name as the headers have it: one that has it byte for byte
    // first, so that a single header with a letter's case changed (chunk
    // 00's, say) is the damaged one, not the one every other is judged by.
    const std::vector<const HEADER_FOR_CHOP*> headers = headers_of(survey);
    const auto stores = [&](bool any_case) {
        return std::find_if(headers.begin(), headers.end(), [&](const HEADER_FOR_CHOP* header) {
            const std::string_view base = original.substr(base_offset(original));
            return any_case ? cut_stores_in_any_case(base, header->name())
                            : cut_stores(base, header->name());
        });
    };
    auto stored = stores(false);
    if (stored == headers.end()) {
        stored = stores(true);
    }
    if (stored != headers.end()) {
        survey.first.filename = as_cut(**stored).filename;
    }
    survey.first.num_files = static_cast<std::int8_t>(sums.chunks.size());
    survey.first.file_num = 0;
    survey.first.target_size = chunk_size(survey);
    const FoundFile& zero = survey.chunks.front();
    if (!headers_agree && zero.header &&
        !cut_stores_in_any_case(original.substr(base_offset(original)), zero.header->name())) {
        survey.headers_original = std::string(zero.header->name());
    }
    if (survey.trailer && survey.trailer->chunks.size() == sums.chunks.size() &&
        survey.trailer->original == sums.original) {
        sums.vouched = survey.trailer->chunks;
    }
    survey.origfile = choose_rebuilt_name(survey.first.name(), sums);
    survey.sums = std::move(sums);
    survey.by = DefinedBy::companion;
}

// Whether a chunk after 00 has a header of the set the recovery file
// `rec` is of.
bool names_a_later_chunk(const SetSurvey& survey, const HEADER_FOR_CHOP& rec, FileSystem& fs) {
    ChunkName name = survey.name;
    for (int number = 1; number < std::min<int>(rec.num_files, kMaxChunks); ++number) {
        name.MAKENAME(number);
        const FoundFile chunk = look_at(name.str(), fs);
        if (chunk.header && chunk.header->name() == rec.name() &&
            chunk.header->num_files == rec.num_files) {
            return true;
        }
    }
    return false;
}

// The names of the lines a companion made from a recovery file holds: the
// chunks under `name`'s form, then PREFIX.REC's where it has one.
void name_lines(SetCompanion& sums, ChunkName name, bool with_recovery) {
    std::vector<CompanionLine>& lines = sums.lines;
    const std::size_t chunks = lines.size() - (with_recovery ? 2 : 1);
    for (std::size_t number = 0; number < chunks; ++number) {
        name.MAKENAME(static_cast<int>(number));
        lines[number].name = std::string(name.base());
    }
    if (with_recovery) {
        name.MAKENAME(0);
        lines[lines.size() - 2].name = recovery_name(name.base());
    }
}

// Whether the recovery file `rec`, `length` bytes long without its trailer,
// is of the set chunk 00 (else the typed name, or a later chunk) is of, and
// not an earlier cut's.
bool recovery_is_the_sets(const SetSurvey& survey, const HEADER_FOR_CHOP& rec, std::int64_t length,
                          std::string_view typed_base, FileSystem& fs) {
    const FoundFile& zero = survey.chunks.front();
    if (zero.header && zero.header->name() == rec.name()) {
        // A whole chunk 00 of another size: the file is an earlier cut's.
        return zero.size != zero.header->target_size || zero.header->target_size == length;
    }
    return cut_stores_in_any_case(typed_base, rec.name()) || names_a_later_chunk(survey, rec, fs);
}

// The recovery file whose trailer stands in for a lost companion: one that
// verifies itself and is of the set, and its digest.
struct Definer {
    int index = 0;
    SeenRecovery seen;
    Digest whole{};
};

// PREFIX.REC where it will do, else the first other recovery file that
// does: a recipient may have lost any of them with the companion.
std::optional<Definer> find_definer(const SetSurvey& survey, std::string_view typed_base,
                                    FileSystem& fs) {
    for (int k = 0; k < kMaxRecoveryFiles; ++k) {
        SeenRecovery seen = k == 0 ? SeenRecovery{.path = survey.recovery_path,
                                                  .found = survey.recovery,
                                                  .trailer = survey.trailer,
                                                  .length = survey.recovery_length}
                                   : look_at_recovery_file(recovery_path_of(survey, k), k, fs);
        if (!seen.trailer || !seen.found.header || seen.trailer->index != k ||
            !recovery_is_the_sets(survey, as_cut(*seen.found.header), seen.length, typed_base,
                                  fs)) {
            continue;
        }
        if (const std::optional<Digest> whole = verified_file(seen.path, seen.found.size, fs)) {
            return Definer{.index = k, .seen = std::move(seen), .whole = *whole};
        }
    }
    return std::nullopt;
}

// The companion the trailer stands in for: its lines as a cut and a run of r
// would have written them, the original's under the typed name where a cut
// of it stores the header's.
SetCompanion companion_from_trailer(const SetSurvey& survey, const Definer& definer,
                                    std::string_view typed_base) {
    const RecoveryTrailer& trailer = *definer.seen.trailer;
    const std::string_view stored = definer.seen.found.header->name();
    SetCompanion sums;
    sums.path = survey.companion_path;
    if (definer.index == 0) {
        sums.recovery = definer.whole;
    }
    sums.original = trailer.original;
    const bool typed = typed_base.size() > stored.size() && cut_stores(typed_base, stored);
    sums.original_name = std::string(typed ? typed_base : stored);
    sums.vouched = trailer.chunks;
    sums.from_recovery = true;
    for (const Digest& digest : trailer.chunks) {
        sums.chunks.emplace_back(digest);
        sums.lines.push_back({digest, ""});
    }
    if (sums.recovery) {
        sums.lines.push_back({*sums.recovery, ""});
    }
    sums.lines.push_back({sums.original, sums.original_name});
    name_lines(sums, survey.name, sums.recovery.has_value());
    return sums;
}

// The set's recovery files, up to the count the definer's trailer gives:
// each a witness where it verifies itself and its trailer holds what the
// definer's does, for its own index.
void add_witnesses(SetCompanion& sums, const SetSurvey& survey, const Definer& definer,
                   const HEADER_FOR_CHOP& rec, FileSystem& fs) {
    const RecoveryTrailer& first = *definer.seen.trailer;
    sums.witnesses.clear();
    for (int k = 0; k < std::min(first.count, kMaxRecoveryFiles); ++k) {
        if (k == definer.index) {
            sums.witnesses.emplace_back(definer.whole);
            continue;
        }
        const std::string path = recovery_path_of(survey, k);
        const SeenRecovery seen = look_at_recovery_file(path, k, fs);
        const bool alike =
            seen.trailer && seen.trailer->index == k && seen.trailer->count == first.count &&
            seen.trailer->chunks == first.chunks && seen.trailer->original == first.original &&
            seen.found.header && is_recovery_of(*seen.found.header, rec.name(), rec.num_files, k) &&
            seen.length == definer.seen.length;
        sums.witnesses.push_back(alike ? verified_file(path, seen.found.size, fs) : std::nullopt);
    }
}

// The set as a recovery file's trailer defines it, where no companion of
// the set is there.
bool define_by_recovery(SetSurvey& survey, std::string_view typed_base, FileSystem& fs) {
    const std::optional<Definer> definer = find_definer(survey, typed_base, fs);
    if (!definer) {
        return false;
    }
    const HEADER_FOR_CHOP rec = as_cut(*definer->seen.found.header);
    SetCompanion sums = companion_from_trailer(survey, *definer, typed_base);
    look_at_chunks(survey, static_cast<std::int64_t>(sums.chunks.size()), fs);
    survey.first = rec;
    survey.first.num_files = static_cast<std::int8_t>(sums.chunks.size());
    add_witnesses(sums, survey, *definer, survey.first, fs);
    survey.first.file_num = 0;
    survey.first.target_size = chunk_size(survey);
    if (definer->index != 0) {
        // Chunk 00's size is the definer's length where chunk 00 does not
        // bear out its own: every recovery file of a set is as long.
        const FoundFile& zero = survey.chunks.front();
        const bool zero_holds =
            zero.header && zero.header->file_num == 0 && zero.size == zero.header->target_size;
        if (!zero_holds && definer->seen.length <= INT32_MAX) {
            survey.first.target_size = static_cast<std::int32_t>(definer->seen.length);
        }
    }
    survey.origfile = choose_rebuilt_name(survey.first.name(), sums);
    survey.sums = std::move(sums);
    survey.by = DefinedBy::recovery;
    return true;
}

// Whether the file system reaches a file of the set by its typed name and
// by its own name alike: it ignores case. Nothing where no file is there.
std::optional<bool> reached_alike(const SetSurvey& survey, ChunkName own, FileSystem& fs) {
    const auto in = [](const ChunkName& name, const std::string& base) {
        return std::string(name.directory()) + base;
    };
    std::vector<std::pair<std::string, std::string>> pairs = {
        {survey.companion_path, in(own, companion_name(own.base()))},
        {survey.recovery_path, in(own, recovery_name(own.base()))}};
    ChunkName typed = survey.name;
    for (int number = 0; number < survey.count() && number < kMaxChunks; ++number) {
        typed.MAKENAME(number);
        own.MAKENAME(number);
        pairs.emplace_back(typed.str(), own.str());
    }
    for (const auto& [as_typed, as_own] : pairs) {
        if (const std::optional<FileId> reached = fs.identify(as_typed.c_str())) {
            const std::optional<FileId> again = fs.identify(as_own.c_str());
            return again && same_file(*reached, *again);
        }
    }
    return std::nullopt;
}

// Where the file system ignores letter case, the set's files take the form
// of the set's own names (they derive from the original's stored name, as
// the cut made them), not that of a name typed in another case: a set
// repaired on Windows must paste on Linux. Only where a file of the set is
// reached by both names alike, so that a file system that keeps case
// finds the files under the names that found them.
void take_the_sets_case(SetSurvey& survey, const ChunkForms& forms, FileSystem& fs) {
    const NameRule rule = forms.differ() && survey.name.str() == forms.bytes.str()
                              ? NameRule::six_bytes
                              : NameRule::whole_characters;
    ChunkName own = ChunkName::in_path(
        std::string(survey.name.directory()) + std::string(survey.first.name()), rule);
    own.MAKENAME(0);
    if (own.base() == survey.name.base() ||
        !same_ignoring_ascii_case(own.base(), survey.name.base()) ||
        reached_alike(survey, own, fs) != true) {
        return;
    }
    survey.name = own;
    survey.recovery_path = std::string(own.directory()) + recovery_name(own.base());
    survey.companion_path = std::string(own.directory()) + companion_name(own.base());
    if (survey.sums) {
        survey.sums->path = survey.companion_path;
        if (survey.sums->from_recovery) {
            name_lines(*survey.sums, own, survey.sums->recovery.has_value());
        }
    }
}

// Whether the companion read beside the set is the set's, once the chunks
// it names are looked at.
bool companion_agrees(const SetSurvey& survey, const SetCompanion& sums,
                      std::string_view typed_base, bool& headers_agree, FileSystem& fs) {
    const std::string_view original =
        std::string_view(sums.original_name).substr(base_offset(sums.original_name));
    const std::vector<const HEADER_FOR_CHOP*> headers = headers_of(survey);
    headers_agree = std::any_of(headers.begin(), headers.end(), [&](const HEADER_FOR_CHOP* header) {
        return cut_stores_in_any_case(original, header->name());
    });
    // A count that no header gives is the companion's own damage: the
    // chunks all saying otherwise outvote it.
    const bool count_given =
        std::any_of(headers.begin(), headers.end(), [&](const HEADER_FOR_CHOP* header) {
            return static_cast<std::size_t>(header->num_files) == sums.chunks.size();
        });
    return count_given && companion_is_the_sets(survey, sums, typed_base, headers_agree, fs);
}

// The set as chunk 00's header defines it, where nothing else can.
void define_by_chunk_zero(SetSurvey& survey, std::string_view typed_base, FileSystem& fs) {
    survey.chunks.resize(1);
    const std::optional<HEADER_FOR_CHOP> zero = survey.chunks.front().header;
    if (!zero) {
        survey.by = DefinedBy::nothing;
        return;
    }
    survey.by = DefinedBy::chunk_zero;
    survey.first = *zero;
    look_at_chunks(survey, survey.count(), fs);
    survey.origfile = choose_rebuilt_name(typed_base, survey.first.name());
}

}  // namespace

Surveyed survey_set(std::string_view typed, ChunkForms& forms, RunFiles& files, FileSystem& fs,
                    SetSurvey& survey) {
    const std::string_view typed_base = typed.substr(base_offset(typed));
    survey.name = choose_form(forms, typed_base, fs);
    survey.name.MAKENAME(0);
    survey.recovery_path = std::string(survey.name.directory()) + recovery_name(survey.name.base());
    look_at_recovery(survey, fs);
    survey.chunks.assign(1, look_at(survey.name.str(), fs));
    FoundCompanion companion;
    if (kChecksums) {
        companion = read_companion(survey.name.str(), survey.name.base(), files, fs);
    }
    survey.companion_path = companion.sums.path;
    if (companion.is == CompanionState::refused) {
        return Surveyed::refused;
    }
    if (companion.is == CompanionState::used) {
        look_at_chunks(survey, static_cast<std::int64_t>(companion.sums.chunks.size()), fs);
        bool headers_agree = false;
        if (companion_agrees(survey, companion.sums, typed_base, headers_agree, fs)) {
            define_by_companion(survey, std::move(companion.sums), headers_agree);
            take_the_sets_case(survey, forms, fs);
            return Surveyed::done;
        }
        survey.unusable = companion.sums.path;
    } else {
        // A companion lost or damaged past reading: the recovery file
        // stands in for it.
        if (companion.is == CompanionState::unusable) {
            survey.unusable = companion.sums.path;
        }
        if (kChecksums && define_by_recovery(survey, typed_base, fs)) {
            take_the_sets_case(survey, forms, fs);
            return Surveyed::done;
        }
    }
    define_by_chunk_zero(survey, typed_base, fs);
    return Surveyed::done;
}

SeenRecovery look_at_recovery_file(std::string path, int index, FileSystem& fs) {
    SeenRecovery seen{.path = std::move(path)};
    seen.found = look_at(seen.path, fs);
    seen.length = seen.found.size;
    const std::optional<HEADER_FOR_CHOP>& header = seen.found.header;
    if (!header || header->file_num != kRecoveryNumber + index || header->num_files < 1 ||
        header->num_files > kMaxChunks) {
        return seen;
    }
    const std::int64_t length = trailer_size(header->num_files);
    if (seen.found.size < HEADER_SIZE + length) {
        return seen;
    }
    const FilePtr file = fs.open_read(seen.path.c_str(), Links::follow);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (!file->is_open() || !file->seek_to(seen.found.size - length) ||
        file->read(bytes.data(), bytes.size()) != bytes.size()) {
        return seen;
    }
    seen.trailer = decode_trailer(bytes, header->num_files);
    if (seen.trailer) {
        seen.length = seen.found.size - length;
    }
    return seen;
}

namespace {

// Whether `trailer` is of the set the companion names: as many chunks, and
// the same original. A file that matches its line is then the one ZEP r
// wrote for this companion, and a chunk's line it disagrees with is the
// companion's damage, which the test tells of that chunk and the repair
// mends by this file.
bool holds_the_sets(const RecoveryTrailer& trailer, const SetCompanion& sums) {
    return trailer.chunks.size() == sums.chunks.size() && trailer.original == sums.original;
}

}  // namespace

RecoveryState recovery_state(const SetSurvey& survey, int index, FileSystem& fs) {
    if (!survey.sums || survey.sums->from_recovery) {
        return RecoveryState::none;
    }
    const auto at = static_cast<std::size_t>(index);
    const std::optional<Digest> line = at < survey.sums->recoveries.size()
                                           ? std::optional<Digest>(survey.sums->recoveries[at])
                                           : std::nullopt;
    const SeenRecovery seen =
        index == 0 ? SeenRecovery{.path = survey.recovery_path,
                                  .found = survey.recovery,
                                  .trailer = survey.trailer,
                                  .length = survey.recovery_length}
                   : look_at_recovery_file(recovery_path_of(survey, index), index, fs);
    if (!seen.found.present) {
        return line ? RecoveryState::missing : RecoveryState::none;
    }
    if (!line) {
        return RecoveryState::stale;
    }
    const std::optional<Digest> digest = digest_of(seen.path, fs);
    if (!digest || *digest != *line) {
        return RecoveryState::damaged;
    }
    const HEADER_FOR_CHOP& first = survey.first;
    const bool fits = seen.found.header &&
                      is_recovery_of(*seen.found.header, first.name(), first.num_files, index) &&
                      seen.length == first.target_size;
    // Files after the first were never written without a trailer.
    if (!seen.trailer) {
        return fits && index == 0 ? RecoveryState::up_to_date : RecoveryState::stale;
    }
    return fits && holds_the_sets(*seen.trailer, *survey.sums) ? RecoveryState::up_to_date
                                                               : RecoveryState::stale;
}
bool is_originals_name(std::string_view base, std::string_view original, std::string_view typed) {
    return same_ignoring_ascii_case(base, original.substr(base_offset(original))) ||
           same_ignoring_ascii_case(base, typed.substr(base_offset(typed)));
}

bool is_earlier_cut(const FoundFile& found, const HEADER_FOR_CHOP& first, int index) {
    return found.header && found.header->name() == first.name() &&
           found.header->file_num == kRecoveryNumber + index;
}

std::optional<std::string_view> recovery_refusal(const std::string& path, int index, bool named,
                                                 const RunFiles& files, FileSystem& fs) {
    if (fs.is_link(path.c_str())) {
        return "a link, not a file";
    }
    if (!fs.identify(path.c_str())) {
        return std::nullopt;
    }
    const FilePtr file = fs.open_read(path.c_str(), Links::refuse);
    const auto id = file->is_open() ? file->id() : std::nullopt;
    if (!id || !file->is_regular()) {
        return "not an ordinary file";
    }
    if (file->link_count() != 1) {
        return "has a second link";
    }
    if (files.must_keep(*id)) {
        return "one of the run's own files";
    }
    // The number alone: a damaged name in the header is what a rewrite
    // mends. Where the companion names the file a run of r wrote it, and
    // any recovery file's number will do (100 and up: every number a
    // signed byte holds from there is one), so that a damaged number is
    // mended too; a file with none (a user's notes put there) stays.
    HEADER_FOR_CHOP header;
    const bool numbered =
        read_header(*file, header) &&
        (named ? header.file_num >= kRecoveryNumber : header.file_num == kRecoveryNumber + index);
    if (!numbered) {
        return "not a recovery file of this set";
    }
    return std::nullopt;
}

std::string recovery_path_of(const SetSurvey& survey, int index) {
    return std::string(survey.name.directory()) + recovery_name(survey.name.base(), index);
}

void point_to_the_chunks_here(std::string_view typed, std::string_view command,
                              const ChunkName& missing, const Run& run) {
    const std::size_t base_at = base_offset(typed);
    if (base_at == 0 || run.fs.identify(missing.c_str())) {
        return;
    }
    const std::string_view base = typed.substr(base_at);
    ChunkForms here(base);
    here.current.MAKENAME(0);
    here.bytes.MAKENAME(0);
    if (!run.fs.identify(here.current.c_str()) && !run.fs.identify(here.bytes.c_str())) {
        return;
    }
    print_limit(run.con, missing.str(),
                "the chunks are in the current directory: ZEP " + std::string(command) + " " +
                    shell_word(base));
}

void tell_headers_original(const SetSurvey& survey, Console& con) {
    if (survey.headers_original.empty()) {
        return;
    }
    con.err("\nZEP: ");
    con.err(survey.name.str());
    con.err(": a chunk of ");
    con.err_name(survey.headers_original);
}

}  // namespace zep
