#include "console/cursor_column.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "console/char_width.h"
#include "text/utf8.h"

namespace zep {

void CursorColumn::advance(int cells) {
    if (cells == 0) {
        return;
    }
    // What does not fit on the row goes on the next, a wide character
    // whole.
    if (width_ > 0 && column_ + cells > width_) {
        ++wrapped_rows_;
        column_ = 0;
    }
    column_ += cells;
}

void CursorColumn::track(std::string_view text) {
    constexpr int kTab = 8;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = byte >= 0x20 && byte != 0x7F ? utf8_length_at(text, at) : 0;
        if (c == '\n' || c == '\r') {
            column_ = 0;
            wrapped_rows_ = 0;
        } else if (c == '\b') {
            column_ = column_ > 0 ? column_ - 1 - (width_ > 0 && column_ == width_ ? 1 : 0) : 0;
        } else if (c == '\t') {
            column_ = std::min(column_ / kTab * kTab + kTab, width_ > 0 ? width_ - 1 : INT_MAX);
        } else if (length > 0) {
            advance(char_columns(utf8_decode(text, at, length)));
        } else if (byte >= 0x20 && byte != 0x7F) {
            // A byte that is not UTF-8 shows as one replacement character;
            // a stray continuation byte as nothing.
            advance((byte & 0xC0) == 0x80 ? 0 : 1);
        }
        at += std::max<std::size_t>(length, 1);
    }
}

void CursorColumn::resize(int width) {
    if (!rewraps_) {
        // The rows stay as they were, cut at the new width, and the cursor
        // keeps its row, in the last column at most.
        width_ = width;
        if (width > 0) {
            column_ = std::min(column_, width - 1);
        }
        return;
    }
    // The terminal reflows a wrapped line to its new width, as tmux and VTE
    // do: the cells written since the line began stay, on other rows.
    const int cells = width_ > 0 ? wrapped_rows_ * width_ + column_ : column_;
    width_ = width;
    if (width <= 0 || cells == 0) {
        wrapped_rows_ = 0;
        column_ = width <= 0 ? cells : 0;
        return;
    }
    wrapped_rows_ = (cells - 1) / width;
    column_ = cells - wrapped_rows_ * width;
}

}  // namespace zep
