#include "console/cursor_column.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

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

namespace {

// The cells the printable character at `at` takes, and its bytes.
std::pair<int, std::size_t> printable(std::string_view text, std::size_t at) {
    if (const std::size_t length = utf8_length_at(text, at); length > 0) {
        return {char_columns(utf8_decode(text, at, length)), length};
    }
    // A byte that is not UTF-8 shows as one replacement character; a stray
    // continuation byte as nothing.
    return {(static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ? 0 : 1, 1};
}

}  // namespace

void CursorColumn::control(char c) {
    constexpr int kTab = 8;
    switch (c) {
        case '\n':
        case '\r':
            column_ = 0;
            wrapped_rows_ = 0;
            break;
        case '\b':
            column_ = column_ > 0 ? column_ - 1 - (width_ > 0 && column_ == width_ ? 1 : 0) : 0;
            break;
        case '\t':
            column_ = std::min(column_ / kTab * kTab + kTab, width_ > 0 ? width_ - 1 : INT_MAX);
            break;
        default:
            break;  // other control bytes move nothing
    }
}

void CursorColumn::track(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            control(text[at]);
            ++at;
            continue;
        }
        const auto [cells, length] = printable(text, at);
        advance(cells);
        at += length;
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
