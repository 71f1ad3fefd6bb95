/*
 * The POSIX side of the name rules: names and arguments keep their bytes, and only separators and
 * shell quoting need a decision.
 */
#include "platform/names.h"

#include <algorithm>

namespace zep {

std::string_view path_separators() {
    return "\\/";
}

std::string rebuilt_name(std::string_view name) {
    return std::string(name);
}

// A backslash is refused although POSIX allows it; an empty name passes.
bool is_unsafe_file_name(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

std::string shell_word(std::string_view name) {
    const auto plain = [](unsigned char c) {
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') ||
               std::string_view("_./+,:@%=-").find(static_cast<char>(c)) != std::string_view::npos;
    };
    // An empty name must become '', or the word would vanish from the command.
    if (!name.empty() && std::all_of(name.begin(), name.end(), plain)) {
        return std::string(name);
    }
    std::string word = "'";
    for (const char c : name) {
        // Nothing escapes inside single quotes, so close, add \' and reopen: it's becomes
        // 'it'\''s'.
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace zep
