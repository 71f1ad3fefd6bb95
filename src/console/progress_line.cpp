#include "console/progress_line.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "console/progress_text.h"
#include "platform/io.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace zep {

ProgressLine::ProgressLine(int fd, bool rewraps) : fd_(fd), cursor_(terminal_width(fd), rewraps) {}

ProgressLine::~ProgressLine() {
    copy_finished();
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
        cursor_.track(text);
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
    const int back_to = std::min(cursor_.column(), cursor_.width() - 1);
    if (back_to > 0) {
        erase += "\x1b[" + std::to_string(back_to) + "C";
    }
    return erase;
}

void ProgressLine::draw_progress(std::int64_t done, Clock::time_point now) {
    const bool shown = progress_on_screen();
    const int width = terminal_width(fd_);
    std::string start = shown ? "\r" : "\n";
    if (width != cursor_.width()) {
        // The line drawn at the old width now takes this many rows.
        if (shown && width > 0) {
            start = clear_rows_up(rows_of_old_line(shown_cells_, width));
        }
        cursor_.resize(width);
    }
    ProgressState state;
    state.done = done;
    state.total = copy_total_;
    state.run_done = run_base_ + done;
    state.run_total = run_total_;
    state.seconds = std::chrono::duration<double>(now - copy_start_).count();
    state.chunk = chunk_number_;
    state.count = chunk_count_;
    const std::string line =
        cursor_.width() > 1 ? progress_text(state, cursor_.width()) : std::string();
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
    return cursor_.rewraps() ? std::max(1, (cells + width - 1) / width) : 1;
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
    if (width > 0 && width != cursor_.width()) {
        const int rows = rows_of_old_line(shown_cells_, width);
        cursor_.resize(width);
        erase = clear_rows_up(rows) + up_to_cursor();
    }
    (void)write_all(fd_, erase.data(), erase.size());
}

}  // namespace zep
