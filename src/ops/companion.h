// The companion file as the operations use it: the cut writes one beside
// every set it completes, the paste and the test check a set by it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunk/companion_file.h"
#include "console/console.h"
#include "ops/replace.h"

#ifndef ZEP_CHECKSUMS
#define ZEP_CHECKSUMS 1
#endif

namespace zep {

// Off only in the bench build that measures the copy without hashing.
inline constexpr bool kChecksums = ZEP_CHECKSUMS != 0;

inline constexpr std::string_view kNotWrittenText = "\nCHECKSUMS NOT WRITTEN:\t";
inline constexpr std::string_view kNotCheckedText = "\nCHECKSUMS NOT CHECKED:\t";
inline constexpr std::string_view kMismatchText = "\nCHECKSUM MISMATCH:\t";

// Writes `lines` into the companion `name` in the current directory, whole
// under a passing name and then renamed: a new file, or in place of one
// that a cut wrote for the set whose chunk names start with `prefix`. Any
// other file of that name (a link, a file with more names, one the run
// must keep, one not in the format) is left alone, and so is a name
// Windows keeps for a device, or a passing name a killed run left; the cut
// then says CHECKSUMS NOT WRITTEN on standard output, and still succeeds.
void write_companion(const std::string& name, std::span<const CompanionLine> lines,
                     std::string_view prefix, const RunFiles& protect, const Run& run);

// Whether `name` is an ordinary file of one name that holds no companion's
// lines for the set whose chunk names start with `prefix` (a user's notes,
// say): a file no cut of the set wrote, which the repair leaves alone as
// the cut does.
bool is_other_file(const std::string& name, std::string_view prefix, FileSystem& fs);
// What the repair says of such a file at the companion's name, left alone:
// CHECKSUMS NOT WRITTEN, and why on standard error.
void say_other_file_kept(const std::string& name, Console& con);

// The set's companion at `path` written anew with `lines`, whole under a
// passing name and renamed over it, as the repair writes it: false, with
// CHECKSUMS NOT WRITTEN and the reason on standard error, where it cannot be.
bool rewrite_companion(const std::string& path, std::span<const CompanionLine> lines,
                       FileSystem& fs, Console& con);

// Whether `lines` are the lines a companion of the set whose chunk names
// start with `prefix` holds, names only: chunks, then perhaps its recovery
// files in order from PREFIX.REC, then the original, which any name may be.
bool names_a_set(const std::vector<CompanionLine>& lines, std::string_view prefix);

// What a set's companion says, once it is known to name the set.
struct SetCompanion {
    std::string path;
    std::vector<CompanionLine> lines;           // as they stand in it
    std::vector<std::optional<Digest>> chunks;  // by chunk number
    std::optional<Digest> recovery;             // the first recovery file's, where it has that line
    std::vector<Digest> recoveries;             // every recovery file's, in order
    Digest original{};
    std::string original_name;
    // The chunks' digests as the set's recovery file holds them, where it
    // is of this set (its digest of the original is this one's): a chunk
    // it vouches for is good though its line differs, and the line is what
    // is damaged.
    std::vector<Digest> vouched;
    // Made from the recovery file, where no companion of the set is there.
    bool from_recovery = false;
    // Where made from the recovery file: by index, up to the count its
    // trailer gives, the digest of each recovery file that verifies itself
    // and holds what the first one holds, standing in for its line.
    std::vector<std::optional<Digest>> witnesses;

    const std::optional<Digest>& chunk(int number) const;
    bool vouches(int number, const Digest& digest) const {
        return number >= 0 && static_cast<std::size_t>(number) < vouched.size() &&
               vouched[static_cast<std::size_t>(number)] == digest;
    }
};

enum class CompanionState {
    absent,    // no file: the set is read as it always was
    refused,   // standard output or error is the companion (message printed)
    unusable,  // there, but not in the format or not naming this set
    used,
};

struct FoundCompanion {
    CompanionState is = CompanionState::absent;
    SetCompanion sums;
};

// Looks for the companion beside chunk 00 (`chunk_path`, whose base name
// is `chunk_base`). It is used only where it names chunks 00 to n - 1,
// perhaps the recovery file, and an original, each once; whose set it is,
// the survey of the set decides (ops/survey.h).
FoundCompanion read_companion(const std::string& chunk_path, std::string_view chunk_base,
                              RunFiles& files, FileSystem& fs);
// The same for a look that only names the set, whatever the run's streams
// reach: nothing where there is no companion in the form.
std::optional<SetCompanion> peek_companion(const std::string& chunk_path,
                                           std::string_view chunk_base, FileSystem& fs);

}  // namespace zep
