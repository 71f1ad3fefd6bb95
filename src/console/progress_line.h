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

#include "console/cursor_column.h"
#include "console/progress.h"

namespace zep {

class SignalCleanup;

// The drawer: it draws the line below the cursor, takes it away again, and
// owns the clean-up that a signal ending or stopping the program writes.
class ProgressLine final : public Progress {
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
    void set_chunk(std::int64_t number, std::int64_t count) override;
    void set_run(std::int64_t total) override;
    void copy_started(std::int64_t total) override { copy_started(total, Clock::now()); }
    void copy_advanced(std::int64_t done) override { copy_advanced(done, Clock::now()); }
    void copy_finished() override;
    // The same at a given time, for the tests.
    void copy_started(std::int64_t total, Clock::time_point now);
    void copy_advanced(std::int64_t done, Clock::time_point now);

  private:
    // The rows to clear, from the cursor's row up, for a line of `cells`
    // drawn before the width changed to `width`.
    int rows_of_old_line(int cells, int width) const;
    void draw_progress(std::int64_t done, Clock::time_point now);
    // From the start of the progress line back to where the cursor stood
    // before it.
    std::string up_to_cursor() const;
    bool progress_on_screen();

    int fd_;
    CursorColumn cursor_;
    std::int64_t chunk_number_ = 0;
    std::int64_t chunk_count_ = 0;
    int shown_cells_ = 0;  // the progress line's length
    std::int64_t copy_total_ = 0;
    std::int64_t run_total_ = 0;
    std::int64_t run_base_ = 0;  // bytes of the run's copies that have ended
    Clock::time_point copy_start_{};
    Clock::time_point last_draw_{};
    bool progress_shown_ = false;
    std::string erase_;  // what takes the progress line away again
    std::unique_ptr<SignalCleanup> cleanup_;
};

}  // namespace zep
