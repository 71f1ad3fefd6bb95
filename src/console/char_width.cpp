#include "console/char_width.h"

#include <algorithm>
#include <iterator>

namespace zep {

namespace {

struct WidthRange {
    char32_t first;
    char32_t last;
    int columns;
};

// Every range of code points that does not take one column, in order.
constexpr WidthRange kWidths[] = {
#include "console/char_width_table.inc"
};

}  // namespace

int char_columns(char32_t c) {
    const auto* range =
        std::upper_bound(std::begin(kWidths), std::end(kWidths), c,
                         [](char32_t value, const WidthRange& r) { return value < r.first; });
    if (range == std::begin(kWidths)) {
        return 1;
    }
    --range;
    return c <= range->last ? range->columns : 1;
}

}  // namespace zep
