// Letters compared the way file names and size suffixes are here: ASCII
// case ignored, every other byte as it is, whatever the locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace zep {

inline bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace zep
