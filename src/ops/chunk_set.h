// Reading a chunk set as the paste does, shared by the paste and the test:
// the two forms of its chunk names, the form chunk 00 is found under, the
// name the original is rebuilt under, and the hashes of a set checked
// against its companion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/console.h"
#include "console/progress.h"
#include "ops/companion.h"
#include "ops/messages.h"
#include "platform/sha256.h"
#include "transfer/copy_blocks.h"
#include "transfer/hash_worker.h"

namespace zep {

// The set's chunk names in the path's directory, under this version's
// rule and under the byte rule of earlier versions. The two differ only
// where six bytes would split a UTF-8 character.
struct ChunkForms {
    ChunkName current;
    ChunkName bytes;

    explicit ChunkForms(std::string_view path)
        : current(ChunkName::in_path(path, NameRule::whole_characters)),
          bytes(ChunkName::in_path(path, NameRule::six_bytes)) {}

    bool differ() const { return current.str() != bytes.str(); }

    // Whether `found` holds for any of the set's names 00-99, each name
    // once: the old form only where it differs.
    template <typename Predicate>
    bool any_name(Predicate found) {
        for (ChunkName* form : {&current, &bytes}) {
            if (form == &bytes && !differ()) {
                break;
            }
            for (int k = 0; k < kMaxChunks; ++k) {
                form->MAKENAME(k);
                if (found(*form)) {
                    return true;
                }
            }
        }
        return false;
    }
};

// A file's header and length as found by name; no header where it is
// missing or too short for one. Every look at a set's file is this one.
struct FoundFile {
    bool present = false;
    std::optional<HEADER_FOR_CHOP> header;
    std::int64_t size = 0;
};

FoundFile look_at(const std::string& path, FileSystem& fs);

// The form chunk 00 is read under: the old one only where it alone is
// there, or where both are and only its header belongs to the typed
// original. Everything else, a missing chunk included, takes the current.
const ChunkName& first_form(ChunkForms& forms, std::string_view typed_base, FileSystem& fs);

// Whether standard output or error is a chunk of the set, under either
// form of its names: the messages would go into a chunk still to be read.
// Refuses with the message when it is.
bool output_is_a_chunk(RunFiles& files, ChunkForms forms);

// Every chunk name 00-99 of the set in both forms, not only those below
// the first header's count, and the companion (`sums`, may be null), as
// files the run keeps: a file written over any of them would be read back
// as part of its own set.
void keep_the_set(RunFiles& files, ChunkForms forms, const SetCompanion* sums, FileSystem& fs);

// Chunk 00 is missing: the header of the lowest-numbered chunk present,
// which stands in for its own where a companion can say what the set is.
std::optional<HEADER_FOR_CHOP> stand_in_for_chunk_zero(ChunkName name, FileSystem& fs);

// Whether `name` is one of the set's own chunk names 00-99, in either form
// and in any case (Windows ignores it, and a copy of the set may go there):
// a rebuilt file of that name would be read back as a chunk of its own set.
bool names_a_chunk(std::string_view name, ChunkForms forms);

// The name the file is rebuilt under. A long name is stored shortened, so
// the full one is taken from where it is known: the companion's line for
// the original, or else the user's own base name where the header holds
// what a cut of it stores; otherwise the header's.
struct RebuiltName {
    std::string name;
    bool long_name = false;  // longer than the header's: "Long name stored as"
    NameFrom from = NameFrom::header;
};

RebuiltName choose_rebuilt_name(std::string_view typed_base, std::string_view stored);
// With a companion that names the set, its own name for the original.
RebuiltName choose_rebuilt_name(std::string_view stored, const SetCompanion& sums);

// A chunk's header into the chunk's digest, as its file begins; the bytes
// handed to `worker` next go into both `chunk` and `original`. The cut and
// the paste hash a chunk alike.
void hash_header(HashWorker& worker, Sha256& chunk, Sha256& original,
                 const HEADER_FOR_CHOP& header);

// What hashing one chunk file found in it.
struct HashedChunk {
    bool has_header = false;  // it holds 19 bytes
    HEADER_FOR_CHOP header;
    std::int64_t size = 0;  // its whole length
};

// A set checked against its companion: the hashes of the chunk being read
// and of the original, made beside the copy by one worker.
struct CompanionCheck {
    explicit CompanionCheck(SetCompanion set) : sums(std::move(set)) {}

    SetCompanion sums;
    Sha256 chunk_hash;
    Sha256 original_hash;
    // Last: it is gone, its last bytes hashed, before the digests it feeds.
    HashWorker worker;

    // The header as read, into the chunk's hash; then the copy's bytes go
    // into both (pass `&worker` to the copy).
    void start_chunk(const HEADER_FOR_CHOP& header);
    // The rest of the chunk file after the copy, which the paste ignores.
    void finish_chunk(File& file, TransferBuffer& array);
    // A whole chunk file read from its start: its header, its data part
    // (into the original's hash too) and anything after it; reported to
    // `progress` as one copy where one is given.
    HashedChunk hash_chunk(OpenFile& file, TransferBuffer& array, Progress* progress = nullptr);
    // Whether the chunk file named with `number`, hashed to its end, is
    // the one the companion names, or the one the recovery file vouches
    // for against a damaged line (`line_damaged` then says so).
    bool chunk_matches(int number);
    bool line_damaged = false;
    bool original_matches();

  private:
    // Hashes the next `count` bytes of `file` (all that is left when
    // negative), and says how many it found.
    std::int64_t hash_from(File& file, std::int64_t count, TransferBuffer& array,
                           Progress* progress = nullptr, std::int64_t before = 0);
};

// How a set begins, once it is surveyed: what its companion says, and the
// name it is rebuilt under.
struct SetStart {
    std::optional<CompanionCheck> hashes;  // where the companion names the set
    RebuiltName origfile;
    std::string unusable;  // a companion there that names something else
};

// The opening lines of a paste and of a test: "Main file", "Sizeof HEADER",
// "Long name stored as" and "CHECKSUMS NOT CHECKED", where each applies.
void print_set_opening(const SetStart& start, const HEADER_FOR_CHOP& first, Console& con);

// "\nCHECKSUM MISMATCH:\t" and the name, on standard error.
void print_mismatch(Console& con, std::string_view name, NameFrom from);

}  // namespace zep
