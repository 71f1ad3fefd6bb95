// The little of UTF-8 that the program needs: where a character ends, what
// it is, and how much of a text fits without cutting one.
#pragma once

#include <cstddef>
#include <string_view>

namespace zep {

// Length (1 to 4) of the well-formed UTF-8 character that starts at `at` in
// `text`, or 0 when the bytes there are not one: a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, or a value beyond
// U+10FFFF.
std::size_t utf8_length_at(std::string_view text, std::size_t at);

// The code point of the well-formed UTF-8 character of `length` bytes that
// starts at `at` (see utf8_length_at).
char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length);

// How many of the first `room` bytes of `text` can be kept without cutting
// a well-formed UTF-8 character in two: `room`, or fewer where one would
// cross it; all of a shorter text. Bytes that are not UTF-8 are cut where
// they fall.
std::size_t utf8_fit(std::string_view text, std::size_t room);

}  // namespace zep
