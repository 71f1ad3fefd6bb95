#include "support/screen.h"

#include <algorithm>

namespace zep::test {

Screen::Screen(int rows, int columns, int cursor_row)
    : rows_(rows),
      columns_(columns),
      row_(cursor_row),
      cells_(static_cast<std::size_t>(rows),
             std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

void Screen::line_feed() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void Screen::put(const std::string& character) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        column_ = 0;
        line_feed();
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = character;
    if (column_ + 1 < columns_) {
        ++column_;
    } else {
        wrap_pending_ = true;
    }
}

void Screen::control(char final, int count) {
    wrap_pending_ = false;
    auto& line = cells_[static_cast<std::size_t>(row_)];
    switch (final) {
        case 'K':
            for (auto cell = line.begin() + column_; cell != line.end(); ++cell) {
                cell->assign(1, ' ');
            }
            break;
        case 'A':
            row_ = std::max(0, row_ - std::max(count, 1));
            break;
        case 'C':
            column_ = std::min(columns_ - 1, column_ + std::max(count, 1));
            break;
        default:
            break;
    }
}

void Screen::feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            int count = 0;
            while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') {
                count = count * 10 + (bytes[j] - '0');
                ++j;
            }
            if (j < bytes.size()) {
                control(bytes[j], count);
            }
            i = j + 1;
        } else if (byte == '\r') {
            wrap_pending_ = false;
            column_ = 0;
            ++i;
        } else if (byte == '\n') {
            wrap_pending_ = false;
            line_feed();
            ++i;
        } else if (byte == '\b') {
            column_ = wrap_pending_ ? columns_ - 2 : std::max(0, column_ - 1);
            wrap_pending_ = false;
            ++i;
        } else if (byte == '\t') {
            column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
            ++i;
        } else if (byte < 0x20 || byte == 0x7f) {
            ++i;
        } else {
            std::size_t length = 1;
            while (i + length < bytes.size() &&
                   (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
            put(std::string(bytes.substr(i, length)));
            i += length;
        }
    }
}

std::string Screen::text() const {
    std::vector<std::string> lines;
    for (const auto& cells : cells_) {
        std::string line;
        for (const auto& c : cells) {
            line += c;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    std::string joined;
    for (const auto& line : lines) {
        joined += line;
        joined += '\n';
    }
    return joined;
}

}  // namespace zep::test
