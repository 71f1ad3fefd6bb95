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

char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[at]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return c;
}

}  // namespace zep
