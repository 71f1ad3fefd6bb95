// The progress line of a long copy on a terminal, and what it needs to
// take itself away again: the cursor's column through everything written to
// that terminal, the window's width at each redraw, and a clean-up for the
// signals that end or stop the program.
//
// Once the copy has lasted a second, a line below the current one shows
// the share done, the bytes, the total, the rate and the chunk, a few times
// a second, in whole fields that fit one column less than the window. It is
// erased before anything else is written, when the copy ends, and when a
// signal ends the program, so that the screen is what it would be without
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zep {

class SignalCleanup;

class ProgressLine {
  public:
    // On the terminal `fd`, which standard output writes to; `rewraps` when
    // it is known to reflow its lines at a new width (see terminal_rewraps).
    ProgressLine(int fd, bool rewraps);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Before other output: the line goes, and text that goes onto this
    // terminal moves the cursor.
    void before_output(std::string_view text, bool onto_this_terminal);
    void erase();

    using Clock = std::chrono::steady_clock;
    void set_chunk(std::int64_t number, std::int64_t count);
    // The bytes the whole run copies, for its share beside the chunk's; it
    // may grow once the last chunk's size is known.
    void set_run(std::int64_t total);
    void copy_started(std::int64_t total, Clock::time_point now = Clock::now());
    void copy_advanced(std::int64_t done, Clock::time_point now = Clock::now());
    void copy_finished();

  private:
    // Keeps track of the cursor's column through text written to the terminal,
    // counting each character's columns.
    void track_cursor(std::string_view text);
    void advance(int cells);
    // The same position after the window took the width `width`: reflowed
    // with the lines on a terminal that rewraps, clamped to it elsewhere.
    void rewrap(int width);
    // The rows to clear, from the cursor's row up, for a line of `cells`
    // drawn before the width changed to `width`.
    int rows_of_old_line(int cells, int width) const;
    void draw_progress(std::int64_t done, std::chrono::steady_clock::time_point now);
    // From the start of the progress line back to where the cursor stood
    // before it.
    std::string up_to_cursor() const;
    bool progress_on_screen();

    int fd_;
    bool rewraps_;
    int width_ = 0;         // the terminal's columns, 0 when unknown
    int column_ = 0;        // cells written on the cursor's row; width_ when a wrap is pending
    int wrapped_rows_ = 0;  // rows the cursor's line has wrapped onto
    std::int64_t chunk_number_ = 0;
    std::int64_t chunk_count_ = 0;
    int shown_cells_ = 0;  // the progress line's length
    std::int64_t copy_total_ = 0;
    std::int64_t run_total_ = 0;
    std::int64_t run_base_ = 0;  // bytes of the run's copies that have ended
    std::chrono::steady_clock::time_point copy_start_{};
    std::chrono::steady_clock::time_point last_draw_{};
    bool progress_shown_ = false;
    std::string erase_;  // what takes the progress line away again
    std::unique_ptr<SignalCleanup> cleanup_;
};

}  // namespace zep
