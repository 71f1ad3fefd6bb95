#include "platform/names.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/windows/text.h"

namespace zep {

std::string_view path_separators() {
    return "\\/:";
}

bool is_unsafe_file_name(std::string_view name) {
    if (name.find_first_of("/\\:") != std::string_view::npos) {
        return true;
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return true;
    }
    // A device answers to its name with any extension: NUL.TXT is NUL.
    std::string stem(name.substr(0, name.find('.')));
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(narrow(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

}  // namespace zep
