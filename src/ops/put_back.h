// Chunks of a set found under each other's names (a renaming slip, or a
// mail client's), each known by its header and its digest: the repair puts
// them back under their own names before it counts what is lost, as par2
// finds its files by their content.
#pragma once

#include <vector>

#include "chunk/chunk_name.h"
#include "ops/run.h"
#include "ops/survey.h"

namespace zep {

// A chunk found under the name of another number.
struct Misplaced {
    int found_at = 0;  // the number whose name it has
    int number = 0;    // its own
};

// The chunks of the set `survey` defines that are under another number's
// name: a header of the set that fits its own number, and the digest its
// own number's line gives. Only those whose own name is free, or is held
// by another of them that goes back too; one for each own name.
std::vector<Misplaced> find_misplaced(const SetSurvey& survey, FileSystem& fs);

// The numbers of `bad` (lost or damaged, in order) once `moves` are made:
// a misplaced chunk's name is lost where no other goes back under it.
std::vector<int> lost_after(const std::vector<int>& bad, const std::vector<Misplaced>& moves);

// Each chunk of `moves` renamed to its own name, in `name`'s form, never in
// place of a file; a cycle goes through a passing name. Every rename is
// held so that a signal undoes them all, and all are undone where one
// fails. 0 with a line for each printed, or -1 with the message printed.
int put_back(const ChunkName& name, const std::vector<Misplaced>& moves, const Run& run);

}  // namespace zep
