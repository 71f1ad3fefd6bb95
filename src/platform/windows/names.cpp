/*
 * Judges and tidies file names by Windows' rules, quotes them for a command line, and fetches the
 * program's arguments. Names are tested as the wide text widen makes of them, so bytes that are
 * not UTF-8 count as the characters they turn into. Nothing here touches the disk or keeps state
 * between calls.
 */
#include "platform/names.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "platform/windows/text.h"
#include "text/device_names.h"

namespace zep {

std::string_view path_separators() {
    return "\\/:";
}

std::string rebuilt_name(std::string_view name) {
    // Both bytes are ASCII, so this is the same in UTF-8 and code page 437.
    const std::size_t keep = name.find_last_not_of(". ");
    // "A.TXT. ." keeps its first five characters, "A.TXT"; a name of dots and spaces alone comes
    // back empty.
    return std::string(name.substr(0, keep == std::string_view::npos ? 0 : keep + 1));
}

bool is_unsafe_file_name(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
        return true;
    }
    const std::wstring wide = widen(name);
    const bool refused_character = std::any_of(wide.begin(), wide.end(), [](wchar_t c) {
        return is_refused_by_windows(static_cast<char32_t>(c));
    });
    // Judged on the name as Windows reads it: a DOS header's COM\xFD is COM².
    return refused_character || is_windows_device_name(narrow(wide));
}

// An empty name is quoted as well: bare, it would vanish from the command line.
std::string shell_word(std::string_view name) {
    const auto plain = [](unsigned char c) {
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') ||
               std::string_view("_.\\:+-").find(static_cast<char>(c)) != std::string_view::npos;
    };
    if (!name.empty() && std::all_of(name.begin(), name.end(), plain)) {
        return std::string(name);
    }
    std::string word(1, '"');
    word.append(name);
    word.push_back('"');
    return word;
}

// The wide command line is split afresh because argv has already passed through a narrow code
// page, which can lose characters; argv serves only when the split fails.
std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        args.push_back(narrow(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

}  // namespace zep
