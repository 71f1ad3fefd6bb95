#include "console/progress_line.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "console/char_width.h"
#include "console/progress_text.h"
#include "platform/io.h"
#include "platform/terminal.h"
#include "text/utf8.h"

namespace zep {

ProgressLine::ProgressLine(int fd, bool rewraps)
    : fd_(fd), rewraps_(rewraps), width_(terminal_width(fd)) {}

ProgressLine::~ProgressLine() {
    copy_finished();
}

void ProgressLine::advance(int cells) {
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

void ProgressLine::track_cursor(std::string_view text) {
    constexpr int kTab = 8;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        std::size_t length = 1;
        if (c == '\n' || c == '\r') {
            column_ = 0;
            wrapped_rows_ = 0;
        } else if (c == '\b') {
            column_ = column_ > 0 ? column_ - 1 - (width_ > 0 && column_ == width_ ? 1 : 0) : 0;
        } else if (c == '\t') {
            column_ = column_ / kTab * kTab + kTab;
            if (width_ > 0 && column_ >= width_) {
                column_ = width_ - 1;
            }
        } else if (byte >= 0x20 && byte != 0x7F) {
            length = utf8_length_at(text, at);
            if (length == 0) {
                // A byte that is not UTF-8 shows as one replacement
                // character; a stray continuation byte as nothing.
                advance((byte & 0xC0) == 0x80 ? 0 : 1);
                length = 1;
            } else {
                advance(char_columns(utf8_decode(text, at, length)));
            }
        }
        at += length;
    }
}

void ProgressLine::rewrap(int width) {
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

void ProgressLine::set_chunk(std::int64_t number, std::int64_t count) {
    chunk_number_ = number;
    chunk_count_ = count;
}

void ProgressLine::copy_started(std::int64_t total, Clock::time_point now) {
    copy_total_ = total;
    copy_start_ = now;
}

void ProgressLine::copy_advanced(std::int64_t done, Clock::time_point now) {
    using namespace std::chrono_literals;
    if (now - copy_start_ < 1s || (progress_shown_ && now - last_draw_ < 250ms)) {
        return;
    }
    draw_progress(done, now);
}

void ProgressLine::set_run(std::int64_t total) {
    run_total_ = total;
}

void ProgressLine::copy_finished() {
    // A copy that ends is counted whole: one that ended short ends the run.
    run_base_ += copy_total_;
    copy_total_ = 0;
    erase();
    cleanup_.reset();
}

void ProgressLine::before_output(std::string_view text, bool onto_this_terminal) {
    erase();
    if (onto_this_terminal) {
        track_cursor(text);
    }
}

namespace {

// Moves up `rows` rows, clearing each, from the start of the lowest.
std::string clear_rows_up(int rows) {
    std::string moves = "\r\x1b[K";
    for (int i = 1; i < rows; ++i) {
        moves += "\x1b[A\x1b[K";
    }
    return moves;
}

}  // namespace

bool ProgressLine::progress_on_screen() {
    // A signal that stopped the program took the line away.
    if (progress_shown_ && cleanup_ && cleanup_->taken_away()) {
        progress_shown_ = false;
    }
    return progress_shown_;
}

std::string ProgressLine::up_to_cursor() const {
    std::string erase = "\x1b[A";
    // Relative moves only: back up one row and forward to where the cursor
    // stood. Saving and restoring it fails on the bottom row, where the new
    // line scrolls the screen.
    const int back_to = std::min(column_, width_ - 1);
    if (back_to > 0) {
        erase += "\x1b[" + std::to_string(back_to) + "C";
    }
    return erase;
}

void ProgressLine::draw_progress(std::int64_t done, std::chrono::steady_clock::time_point now) {
    const bool shown = progress_on_screen();
    const int width = terminal_width(fd_);
    std::string start = shown ? "\r" : "\n";
    if (width != width_) {
        // The line drawn at the old width now takes this many rows.
        if (shown && width > 0) {
            start = clear_rows_up(rows_of_old_line(shown_cells_, width));
        }
        rewrap(width);
    }
    ProgressState state;
    state.done = done;
    state.total = copy_total_;
    state.run_done = run_base_ + done;
    state.run_total = run_total_;
    state.seconds = std::chrono::duration<double>(now - copy_start_).count();
    state.chunk = chunk_number_;
    state.count = chunk_count_;
    const std::string line = width_ > 1 ? progress_text(state, width_) : std::string();
    if (line.empty()) {
        // Not even the share fits.
        if (shown) {
            erase();
        }
        return;
    }
    const std::string draw = start + line + "\x1b[K";
    if (!cleanup_) {
        cleanup_ = std::make_unique<SignalCleanup>(fd_);
    }
    const std::string erase = clear_rows_up(1) + up_to_cursor();
    if (!cleanup_->show(draw, erase)) {
        return;
    }
    progress_shown_ = true;
    shown_cells_ = static_cast<int>(line.size());
    last_draw_ = now;
    erase_ = erase;
}

int ProgressLine::rows_of_old_line(int cells, int width) const {
    // Where the terminal is not known to rewrap, the rows above may hold
    // output: only the line's own row is cleared. A fragment that an unknown
    // rewrapping terminal leaves is better than a lost line.
    return rewraps_ ? std::max(1, (cells + width - 1) / width) : 1;
}

void ProgressLine::erase() {
    if (!progress_on_screen()) {
        return;
    }
    progress_shown_ = false;
    if (cleanup_) {
        cleanup_->clear();
    }
    std::string erase = erase_;
    const int width = terminal_width(fd_);
    if (width > 0 && width != width_) {
        const int rows = rows_of_old_line(shown_cells_, width);
        rewrap(width);
        erase = clear_rows_up(rows) + up_to_cursor();
    }
    (void)write_all(fd_, erase.data(), erase.size());
}

}  // namespace zep
