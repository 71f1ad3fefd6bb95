// One survey of a set, for the paste, its check before a replace, the test
// and the repair: which set the files on disk are, decided once and by one
// rule, so that none of them reads a damaged chunk 00 as a set of its own.
//
// The typed name locates the files (their directory and prefix). The
// companion beside them is the set's where anything agrees with it: its
// original is the typed base name (in any ASCII case), a header there
// stores what a cut of its original stores, or chunk 00 or the recovery
// file matches its line. Then it defines the set: its count, the
// original's full name, every chunk's digest. Without one, chunk 00's
// header defines the set, and chunk 00 is never blamed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "chunk/recovery.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/replace.h"
#include "ops/run.h"
#include "ops/set_walk.h"
#include "platform/file_system.h"

namespace zep {

// What defines the set.
enum class DefinedBy {
    companion,   // the companion beside it, which is the set's
    recovery,    // the recovery file's trailer, which verifies itself: the
                 // companion is lost or not the set's
    chunk_zero,  // chunk 00's header: there is no companion of this set
    nothing,     // neither: chunk 00 is missing or too short for a header
};

struct SetSurvey {
    explicit SetSurvey(const ChunkForms& forms) : name(forms.current) {}

    DefinedBy by = DefinedBy::nothing;
    ChunkName name;  // chunk 00's name, in the form the set is read under
    // The set as defined: the stored name, the count and chunk 00's size,
    // as chunk 00's header would hold them.
    HEADER_FOR_CHOP first;
    std::optional<SetCompanion> sums;  // where the companion is the set's
    std::string companion_path;
    std::string unusable;  // a companion there that is not the set's
    RebuiltName origfile;
    // The original the headers name where the typed name confirmed a
    // companion that chunk 00's header contradicts; empty otherwise.
    std::string headers_original;
    std::string recovery_path;
    FoundFile recovery;
    // The recovery file's trailer, where it has one (not verified), and
    // its length without it: chunk 00's, where it is this set's.
    std::optional<RecoveryTrailer> trailer;
    std::int64_t recovery_length = 0;
    std::vector<FoundFile> chunks;  // by number, as many as the set has (at most 100)

    std::int64_t count() const;
    // The verdict on every chunk by its header and length alone.
    std::vector<std::optional<Finding>> findings() const;
};

enum class Surveyed {
    done,
    refused,  // standard output or error is the companion (message printed)
};

// The digest of every byte of the file at `path`, links followed; nothing
// where it cannot be read.
std::optional<Digest> digest_of(const std::string& path, FileSystem& fs);

// Surveys the set `typed` names, its forms `forms`.
Surveyed survey_set(std::string_view typed, ChunkForms& forms, RunFiles& files, FileSystem& fs,
                    SetSurvey& survey);

// A recovery file as found at `path`: its trailer where it has one (not
// verified), and its length without it.
struct SeenRecovery {
    std::string path;
    FoundFile found = {};
    std::optional<RecoveryTrailer> trailer = {};
    std::int64_t length = 0;
};

// Recovery file `index` at `path`, as found.
SeenRecovery look_at_recovery_file(std::string path, int index, FileSystem& fs);
// Where recovery file `index` of the surveyed set is.
std::string recovery_path_of(const SetSurvey& survey, int index);

// What one of the set's recovery files is to the set, for the test to say:
// a file that cannot help the set it travels with must not go unnoticed.
enum class RecoveryState {
    none,        // none is there, and none is named
    up_to_date,  // it matches its line and fits the set
    missing,     // the companion names one that is not there
    damaged,     // it does not match its line
    stale,       // no line names it, or it is of another cut of the set
};

RecoveryState recovery_state(const SetSurvey& survey, int index, FileSystem& fs);

// Whether a recovery file named `base` would have the original's name, as
// the companion gives it or as typed: a paste would rebuild the original
// over it, or it over the original.
bool is_originals_name(std::string_view base, std::string_view original, std::string_view typed);

// Whether `found`, a recovery file no line of the companion names, has the
// header of recovery file `index` of the set's original: one an earlier cut
// of it left (STALE), not another set's.
bool is_earlier_cut(const FoundFile& found, const HEADER_FOR_CHOP& first, int index);

// Why ZEP r may not write recovery file `index` at `path`, where a file is
// there: nothing where it may (a file a run of r wrote for the set: an
// ordinary file of one name, not one of the run's own, that the companion
// names (`named`) or whose header has the number of its index), else the
// reason ZEP r gives. The test's hint that ZEP r writes a file anew and
// the repair's writes both follow it.
std::optional<std::string_view> recovery_refusal(const std::string& path, int index, bool named,
                                                 const RunFiles& files, FileSystem& fs);

// Where `typed` names a directory that holds no chunk 00 (`missing`) and the
// current directory holds one, a reason line with the command that finds
// them there: a cut writes its chunks into the current directory, and
// `ZEP t ../src/x.iso` after `ZEP c ../src/x.iso` looks in ../src.
void point_to_the_chunks_here(std::string_view typed, std::string_view command,
                              const ChunkName& missing, const Run& run);

// The reason line for a chunk 00 whose header names another original than
// the companion the typed name confirms.
void tell_headers_original(const SetSurvey& survey, Console& con);

}  // namespace zep
