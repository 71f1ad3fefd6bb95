/*
 * Finds which chunk files of a set are there, picks the name for the rebuilt original, and checks
 * the chunks and the original against the digests of a companion. The lookups go through look_at,
 * which tells a missing file from one that is there without a readable header. CompanionCheck
 * feeds one worker that fills two running hashes, one for the chunk and one for the original, and
 * the code switches the worker's target as it passes from header to data to trailing bytes. For
 * each chunk the hashing comes first and chunk_matches after it; original_matches comes once the
 * data of the whole set has gone through.
 */
#include "ops/chunk_set.h"

#include <algorithm>
#include <memory>

#include "chunk/recovery.h"
#include "ops/replace.h"
#include "platform/names.h"
#include "text/ascii.h"

namespace zep {

namespace {}  // namespace

FoundFile look_at(const std::string& path, FileSystem& fs) {
    const FilePtr file = fs.open_read(path.c_str(), Links::follow);
    FoundFile found;
    if (!file->is_open()) {
        return found;
    }
    found.present = true;
    found.size = file->size();
    // A file that opens but holds no readable header stays present with an empty header, so
    // callers can tell a foreign file from a missing one.
    HEADER_FOR_CHOP header;
    if (read_header(*file, header)) {
        found.header = header;
    }
    return found;
}

namespace {

// Whether chunk 00 under `name` is there, and belongs to the typed original.
bool of_the_typed_set(const FoundFile& chunk, std::string_view typed_base) {
    return chunk.header && cut_stores(typed_base, chunk.header->name());
}

}  // namespace

// Leaves both forms numbered 0 and returns a reference into `forms`, which must outlive the
// result.
const ChunkName& first_form(ChunkForms& forms, std::string_view typed_base, FileSystem& fs) {
    forms.current.MAKENAME(0);
    forms.bytes.MAKENAME(0);
    if (!forms.differ()) {
        return forms.current;
    }
    const FoundFile old = look_at(forms.bytes.str(), fs);
    if (!old.present) {
        return forms.current;
    }
    // The bytes form wins in two cases: the current name has no file, or only the bytes file has a
    // header that fits the typed name. When both fit, or neither does, the current form is kept.
    const FoundFile now = look_at(forms.current.str(), fs);
    return !now.present || (of_the_typed_set(old, typed_base) && !of_the_typed_set(now, typed_base))
               ? forms.bytes
               : forms.current;
}

bool output_is_a_chunk(RunFiles& files, ChunkForms forms) {
    return forms.any_name([&](const ChunkName& chunk) {
        return files.refuse_as_stream(chunk.str(), RunFile::chunk);
    });
}

void keep_the_set(RunFiles& files, ChunkForms forms, const SetCompanion* sums, FileSystem& fs) {
    forms.any_name([&](const ChunkName& chunk) {
        if (const auto id = fs.identify(chunk.c_str())) {
            files.keep(*id, RunFile::chunk);
        }
        return false;
    });
    if (const auto id = sums != nullptr ? fs.identify(sums->path.c_str()) : std::nullopt) {
        files.keep(*id, RunFile::companion);
    }
}

// Gaps and files without a readable header are passed over: with 01 missing and 02 sound, the
// header of 02 is returned. `name` is a copy, so the caller's keeps its number.
std::optional<HEADER_FOR_CHOP> stand_in_for_chunk_zero(ChunkName name, FileSystem& fs) {
    for (int number = 1; number < kMaxChunks; ++number) {
        name.MAKENAME(number);
        if (const FoundFile chunk = look_at(name.str(), fs); chunk.header) {
            return chunk.header;
        }
    }
    return std::nullopt;
}

bool names_a_chunk(std::string_view name, ChunkForms forms) {
    return forms.any_name(
        [&](const ChunkName& chunk) { return same_ignoring_ascii_case(name, chunk.base()); });
}

RebuiltName choose_rebuilt_name(std::string_view typed_base, std::string_view stored) {
    // The typed name is taken only when it is longer than the stored one and its cut gives that
    // stored name. At equal length the header's own spelling is used.
    const bool typed = typed_base.size() > stored.size() && cut_stores(typed_base, stored);
    return {rebuilt_name(typed ? typed_base : stored), typed,
            typed ? NameFrom::command_line : NameFrom::header};
}

// The companion names the set only where a cut of its name for the
// original stores the header's, so that name is the original's whatever
// was typed.
RebuiltName choose_rebuilt_name(std::string_view stored, const SetCompanion& sums) {
    const bool longer = sums.original_name.size() > stored.size();
    return {rebuilt_name(longer ? std::string_view(sums.original_name) : stored), longer,
            NameFrom::header};
}

// The header's bytes count for the chunk alone, as they are no part of the original. The worker is
// left feeding both hashes, ready for the data that follows.
void hash_header(HashWorker& worker, Sha256& chunk, Sha256& original,
                 const HEADER_FOR_CHOP& header) {
    const HeaderBytes bytes = header.encode();
    worker.into(&chunk);
    worker.take({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    worker.into(&chunk, &original);
}

void CompanionCheck::start_chunk(const HEADER_FOR_CHOP& header) {
    hash_header(worker, chunk_hash, original_hash, header);
}

// Whatever follows the data belongs to the chunk's digest but not to the original's, so the file
// must stand at the end of the data when this is called.
void CompanionCheck::finish_chunk(File& file, TransferBuffer& array) {
    worker.into(&chunk_hash);
    hash_from(file, -1, array);
}

HashedChunk CompanionCheck::hash_chunk(OpenFile& file, TransferBuffer& array, Progress* progress) {
    HashedChunk found;
    if (progress != nullptr) {
        progress->copy_started(std::max<std::int64_t>(file.size(), 0));
    }
    worker.into(&chunk_hash);
    HeaderBytes raw{};
    const std::size_t got = file.read(raw.data(), raw.size());
    worker.take({reinterpret_cast<const char*>(raw.data()), got});
    found.size = static_cast<std::int64_t>(got);
    found.has_header = got == raw.size();
    if (found.has_header) {
        found.header = HEADER_FOR_CHOP::decode(raw);
        worker.into(&chunk_hash, &original_hash);
        // target_size counts the header too: HEADER_SIZE + 1000 sends 1000 bytes to both hashes.
        // The floor of 0 matters, because a negative count means "to the end" in hash_from and
        // would put trailing bytes into the original's hash.
        found.size +=
            hash_from(file, std::max<std::int64_t>(found.header.target_size - HEADER_SIZE, 0),
                      array, progress, found.size);
        worker.into(&chunk_hash);
        found.size += hash_from(file, -1, array, progress, found.size);
    }
    if (progress != nullptr) {
        progress->copy_finished();
    }
    return found;
}

bool CompanionCheck::chunk_matches(int number) {
    // The digest may be taken only after the worker has dealt with all it was handed.
    worker.wait();
    const Digest digest = chunk_hash.finish();
    const std::optional<Digest>& expected = sums.chunk(number);
    line_damaged = false;
    if (expected && *expected == digest) {
        return true;
    }
    // A digest that differs from its line, or has no line, still passes if the companion vouches
    // for it otherwise; line_damaged then tells the caller that the line is at fault, not the
    // chunk.
    line_damaged = sums.vouches(number, digest);
    return line_damaged;
}

// The original's hash runs on across chunks, so they must have been hashed in ascending order for
// this to match.
bool CompanionCheck::original_matches() {
    worker.wait();
    return original_hash.finish() == sums.original;
}

// Reads `count` bytes, or to the end when it is negative, and returns how many came. `before` is
// what the caller has already read, so that progress carries on from there.
std::int64_t CompanionCheck::hash_from(File& file, std::int64_t count, TransferBuffer& array,
                                       Progress* progress, std::int64_t before) {
    std::int64_t total = 0;
    while (count < 0 || total < count) {
        const std::size_t ask =
            count < 0
                ? array.size()
                : static_cast<std::size_t>(std::min<std::int64_t>(count - total, kLargestRequest));
        const std::size_t got = file.read(array.data(), ask);
        worker.take({array.data(), got});
        total += static_cast<std::int64_t>(got);
        if (progress != nullptr) {
            progress->copy_advanced(before + total);
        }
        // A short read ends the loop, whether the file ended or the read failed: asked for 10 with
        // 4 left, it returns 4.
        if (got < ask) {
            break;
        }
    }
    return total;
}

void print_set_opening(const SetStart& start, const HEADER_FOR_CHOP& first, Console& con) {
    print_main_lines(con, start.origfile.name, start.origfile.from);
    // The name the header holds is shown as well, since it differs from the one printed above.
    if (start.origfile.long_name) {
        con.out(kLongNameStoredText);
        con.out_name(first.name());
    }
    if (!start.unusable.empty()) {
        con.out(kNotCheckedText);
        con.out(start.unusable);
    }
}

void print_mismatch(Console& con, std::string_view name, NameFrom from) {
    con.err(kMismatchText);
    err_name(con, name, from);
}

}  // namespace zep
