// The little of UTF-8 that the program needs: where a character ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace zep {

// Length (1 to 4) of the well-formed UTF-8 character that starts at `at` in
// `text`, or 0 when the bytes there are not one: a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, or a value beyond
// U+10FFFF.
std::size_t utf8_length_at(std::string_view text, std::size_t at);

}  // namespace zep
