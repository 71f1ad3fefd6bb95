// Letters compared the way file names and size suffixes are here: ASCII
// case ignored, every other byte as it is, whatever the locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace zep {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

}  // namespace zep
