/*
 * Divides the source size by the data room of a chunk, rounding up, and leaves the last chunk the
 * remainder.
 */
#include "ops/cut_plan.h"

#include <algorithm>

#include "chunk/header.h"

namespace zep {

CutPlan plan_cut(std::int64_t srcsize, std::int64_t targsize) {
    CutPlan plan{};
    plan.siz_of_src_per_file = targsize - HEADER_SIZE;
    plan.num_files = (srcsize + plan.siz_of_src_per_file - 1) / plan.siz_of_src_per_file;
    // 200 bytes at size 100: 81 per chunk, 3 chunks, 38 left.
    plan.ldatasize = srcsize - (plan.num_files - 1) * plan.siz_of_src_per_file;
    plan.stored_count = static_cast<std::int8_t>(std::min<std::int64_t>(plan.num_files, INT8_MAX));
    return plan;
}

}  // namespace zep
