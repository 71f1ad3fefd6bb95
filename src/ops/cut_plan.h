// What a cut will write, worked out from two numbers before any file is
// touched.
#pragma once

#include <cstdint>

namespace zep {

struct CutPlan {
    std::int64_t siz_of_src_per_file;  // data bytes of every chunk but the last
    std::int64_t num_files;            // chunks needed; may pass the 100 a set can hold
    std::int64_t ldatasize;            // data bytes of the last chunk
    // What the header's 8-bit count holds: num_files, or 127 when more are
    // needed, so that what such a cut leaves is never pasted as a whole set.
    std::int8_t stored_count;

    // Data bytes of chunk `file_num`.
    std::int64_t data_of(std::int64_t file_num) const {
        return file_num == num_files - 1 ? ldatasize : siz_of_src_per_file;
    }
};

// `targsize` is a chunk file's size, header included (100 or more).
CutPlan plan_cut(std::int64_t srcsize, std::int64_t targsize);

}  // namespace zep
