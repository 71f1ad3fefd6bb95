#include "platform/names.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>

#include "platform/windows/text.h"

namespace zep {

std::string_view path_separators() {
    return "\\/:";
}

std::string rebuilt_name(std::string_view name) {
    // Both bytes are ASCII, so this is the same in UTF-8 and code page 437.
    const std::size_t keep = name.find_last_not_of(". ");
    return std::string(name.substr(0, keep == std::string_view::npos ? 0 : keep + 1));
}

namespace {

wchar_t ascii_upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// A device answers to its name alone, with spaces after it, or with any
// extension: "NUL", "nul .txt" and "COM².log" are all devices.
bool is_device_name(std::wstring_view name) {
    std::wstring stem(name.substr(0, name.find(L'.')));
    stem.erase(stem.find_last_not_of(L' ') + 1);
    std::transform(stem.begin(), stem.end(), stem.begin(), ascii_upper);
    static constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN",    L"AUX",
                                                                  L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) {
        return true;
    }
    // COM0-COM9 and LPT0-LPT9, and with the superscript digits 1, 2 and 3.
    static constexpr std::wstring_view kPortDigits = L"0123456789\u00B9\u00B2\u00B3";
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
           kPortDigits.find(stem[3]) != std::wstring_view::npos;
}

}  // namespace

bool is_unsafe_file_name(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
        return true;
    }
    const std::wstring wide = widen(name);
    const bool refused_character = std::any_of(wide.begin(), wide.end(), [](wchar_t c) {
        return c < 0x20 || std::wstring_view(L"<>\"|?*:").find(c) != std::wstring_view::npos;
    });
    return refused_character || is_device_name(wide);
}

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
