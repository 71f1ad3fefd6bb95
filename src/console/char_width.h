// How many columns a character takes on a terminal, by a table of the
// program's own (Unicode 15.0), the same on every system: wcwidth answers
// -1 in the C locale, and mingw has none.
#pragma once

#include <cstddef>
#include <string_view>

namespace zep {

// 2 for East Asian Wide and Fullwidth characters, 0 for combining marks,
// format characters and the Hangul jamo U+1160-11FF, 1 for everything else.
int char_columns(char32_t c);

}  // namespace zep
