// A terminal screen that knows the few things ZEP writes to one: UTF-8
// characters, CR, LF, BS, TAB, and the sequences ESC [ K (erase to the end
// of the line), ESC [ n A (up) and ESC [ n C (forward); with a pending wrap
// at the last column and scrolling at the bottom row, as xterm and tmux do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep::test {

class Screen {
  public:
    Screen(int rows, int columns, int cursor_row = 0);

    void feed(std::string_view bytes);
    // The rows, each without trailing blanks, joined by '\n'; trailing
    // empty rows dropped.
    std::string text() const;
    int row() const { return row_; }
    int column() const { return column_; }

  private:
    void put(const std::string& character);
    void line_feed();
    void control(char final, int count);

    int rows_;
    int columns_;
    int row_;
    int column_ = 0;
    bool wrap_pending_ = false;
    std::vector<std::vector<std::string>> cells_;
};

}  // namespace zep::test
