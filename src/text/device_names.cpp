/*
 * Cuts a name down to what stands before its first dot, without trailing spaces and in ASCII upper
 * case, and compares that with the fixed devices and the numbered ports.
 */
#include "text/device_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/ascii.h"

namespace zep {

bool is_windows_device_name(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    // For an empty or all-space stem, npos + 1 wraps to 0 and everything is erased.
    stem.erase(stem.find_last_not_of(' ') + 1);
    std::transform(stem.begin(), stem.end(), stem.begin(), ascii_upper);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) {
        return true;
    }
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) {
        return false;
    }
    const std::string_view port = std::string_view(stem).substr(3);
    // A digit, or a superscript 1, 2 or 3 in UTF-8.
    return (port.size() == 1 && port[0] >= '0' && port[0] <= '9') || port == "\u00B9" ||
           port == "\u00B2" || port == "\u00B3";
}

}  // namespace zep
