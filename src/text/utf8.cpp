#include "text/utf8.h"

#include <algorithm>
#include <iterator>

namespace zep {

namespace {

// The well-formed byte sequences of Unicode (its table 3-7): for each range
// of lead bytes, the length and the range of the second byte, which is
// narrower where it would otherwise allow overlong forms, surrogates or
// values past U+10FFFF. Later bytes are always 80..BF.
struct LeadRange {
    unsigned first, last;
    std::size_t length;
    unsigned second_low, second_high;
};

constexpr LeadRange kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

unsigned byte_at(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

}  // namespace

std::size_t utf8_length_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const unsigned lead = byte_at(text, at);
    if (lead < 0x80) {
        return 1;
    }
    const auto* range = std::find_if(std::begin(kLeads), std::end(kLeads), [&](const LeadRange& r) {
        return lead >= r.first && lead <= r.last;
    });
    if (range == std::end(kLeads) || text.size() - at < range->length) {
        return 0;
    }
    const unsigned second = byte_at(text, at + 1);
    if (second < range->second_low || second > range->second_high) {
        return 0;
    }
    for (std::size_t i = 2; i < range->length; ++i) {
        if ((byte_at(text, at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return range->length;
}

char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[at]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return c;
}

std::size_t utf8_fit(std::string_view text, std::size_t room) {
    if (text.size() <= room) {
        return text.size();
    }
    // A character that crosses the cut starts at most three bytes before it.
    for (std::size_t back = 1; back <= 3 && back <= room; ++back) {
        const std::size_t start = room - back;
        if (start + utf8_length_at(text, start) > room) {
            return start;
        }
    }
    return room;
}

}  // namespace zep
