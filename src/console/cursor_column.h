// Where the cursor stands on a terminal, worked out from the text written to
// it: its column through wraps, tabs, backspaces and wide, combining and
// malformed characters (counted by the program's own width table), and
// through a change of the window's width.
#pragma once

#include <string_view>

namespace zep {

class CursorColumn {
  public:
    // A window `width` columns wide (0 when it does not say) that reflows
    // its lines at a new width where `rewraps`.
    CursorColumn(int width, bool rewraps) : width_(width), rewraps_(rewraps) {}

    // The cursor after `text` has gone onto the terminal.
    void track(std::string_view text);
    // The same position after the window took the width `width`: reflowed
    // with the lines on a terminal that rewraps, clamped to it elsewhere.
    void resize(int width);

    int width() const { return width_; }
    bool rewraps() const { return rewraps_; }
    // Cells written on the cursor's row; the width when a wrap is pending.
    int column() const { return column_; }

  private:
    void advance(int cells);
    void control(char c);

    int width_;
    bool rewraps_;
    int column_ = 0;
    int wrapped_rows_ = 0;  // rows the cursor's line has wrapped onto
};

}  // namespace zep
