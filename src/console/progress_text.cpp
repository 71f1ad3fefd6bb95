/*
 * Builds the progress line as plain text from one ProgressState. progress_text formats the fields
 * in a fixed order, using amount for byte counts and percent for both shares, then joins them
 * until one no longer fits. Nothing is kept between calls.
 */
#include "console/progress_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace zep {

namespace {

// 1536 -> "1.5 KiB"
std::string amount(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Scaling stops at the last unit, so 2048 TiB reads "2048.0 TiB".
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    (void)std::snprintf(text.data(), text.size(), unit == 0 ? "%.0f %s" : "%.1f %s", bytes,
                        units[unit]);
    return text.data();
}

int percent(std::int64_t done, std::int64_t total) {
    // The cap keeps a copy that runs past its total at 100, and the division rounds down: 999 of
    // 1000 is 99.
    return total > 0 ? static_cast<int>(std::min(done, total) * 100 / total) : 100;
}

}  // namespace

std::string progress_text(const ProgressState& state, int width) {
    std::array<char, 16> share{};
    (void)std::snprintf(share.data(), share.size(), "%3d%%", percent(state.done, state.total));
    const double rate = state.seconds > 0 ? static_cast<double>(state.done) / state.seconds : 0;
    std::string chunk;
    if (state.count > 0) {
        chunk = "  chunk " + std::to_string(state.chunk) + " of " + std::to_string(state.count);
    }
    std::string run;
    if (state.count > 1 && state.run_total > 0) {
        run = " (" + std::to_string(percent(state.run_done, state.run_total)) + "% of all)";
    }
    const std::string fields[] = {
        share.data(),
        "  " + amount(static_cast<double>(state.done)),
        " of " + amount(static_cast<double>(state.total)),
        "  " + amount(rate) + "/s",
        chunk,
        run,
    };
    std::string line;
    for (const std::string& field : fields) {
        // Four columns of share just fit a width of 5; the first field that is too long ends the
        // line.
        if (static_cast<int>(line.size() + field.size()) > width - 1) {
            break;
        }
        line += field;
    }
    return line;
}

}  // namespace zep
