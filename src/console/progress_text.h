// What the progress line says, from the numbers alone: a pure function, so
// that every width and every field is tested as plain text.
#pragma once

#include <cstdint>
#include <string>

namespace zep {

struct ProgressState {
    std::int64_t done = 0;       // bytes of this chunk's copy done
    std::int64_t total = 0;      // bytes this chunk's copy moves
    std::int64_t run_done = 0;   // bytes of the whole run done, this chunk's included
    std::int64_t run_total = 0;  // bytes the whole run moves; 0 where unknown
    double seconds = 0;          // since this chunk's copy began
    std::int64_t chunk = 0;      // this chunk, counted from 1; 0 for none
    std::int64_t count = 0;      // chunks in the set
};

// " 42%  42.0 MiB of 100.0 MiB  21.0 MiB/s  chunk 3 of 10 (24% of all)":
// whole fields from the left, as many as fit in one column less than
// `width`, so that the line never wraps; empty where not even the share
// fits.
std::string progress_text(const ProgressState& state, int width);

}  // namespace zep
