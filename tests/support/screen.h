// A terminal screen that knows the few things ZEP writes to one: UTF-8
// characters (wide ones in two columns, combining ones in none, by the
// program's own width table), CR, LF, BS, TAB, and the sequences ESC [ K
// (erase to the end of the line), ESC [ n A (up) and ESC [ n C (forward);
// with a pending wrap at the last column and scrolling at the bottom row, as
// xterm and tmux do, and tmux's reflow of wrapped lines when the width
// changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep::test {

class Screen {
  public:
    Screen(int rows, int columns, int cursor_row = 0);

    void feed(std::string_view bytes);
    // The window takes a new width: lines that wrapped are joined and
    // wrapped again at the new width, the cursor staying on its character.
    void resize(int columns);
    // The same, as xterm, the Linux console and GNU screen take it: every
    // row stays, cut at the new width, and the cursor keeps its row.
    void truncate(int columns);
    // The rows, each without trailing blanks, joined by '\n'; trailing
    // empty rows dropped.
    std::string text() const;
    int row() const { return row_; }
    int column() const { return column_; }

  private:
    struct Row {
        std::vector<std::string> cells;  // "" for the second half of a wide character
        int used = 0;                    // cells written, up to the last one that was
        bool wrapped = false;            // it goes on in the next row
    };

    Row blank_row() const;
    void put(const std::string& character, int width);
    void line_feed();
    void control(char final, int count);

    int rows_;
    int columns_;
    int row_;
    int column_ = 0;
    bool wrap_pending_ = false;
    std::vector<Row> lines_;
};

}  // namespace zep::test
