/*
 * Models a terminal as a grid of cells, so that a program's raw output can be checked as the text
 * a user would see. Bytes enter through feed, which handles the plain control codes itself and
 * passes characters to put and ESC [ sequences to control; both work on the shared cursor, the
 * pending-wrap flag and the rows. A row also records how far it was written and whether it runs on
 * into the next, and resize needs both to rebuild the lines at another width. The finished picture
 * is read back with text.
 */
#include "support/screen.h"

#include <algorithm>

#include "console/char_width.h"
#include "text/utf8.h"

namespace zep::test {

// The cursor starts in column 0. The starting row is taken as given and later indexes the rows, so
// it must lie from 0 to rows - 1.
Screen::Screen(int rows, int columns, int cursor_row)
    : rows_(rows), columns_(columns), row_(cursor_row) {
    lines_.assign(static_cast<std::size_t>(rows), blank_row());
}

Screen::Row Screen::blank_row() const {
    return Row{std::vector<std::string>(static_cast<std::size_t>(columns_), " "), 0, false};
}

// The column is left alone, so a bare LF goes straight down. On the bottom row the top row is
// dropped for good: nothing keeps what has scrolled away.
void Screen::line_feed() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    lines_.erase(lines_.begin());
    lines_.push_back(blank_row());
}

// Width is 0, 1 or 2. Filling the last column doesn't move the cursor on: with 80 columns, a
// character at column 79 leaves it at 79 with the wrap pending, and only the next character that
// takes up a column goes to the new row.
void Screen::put(const std::string& character, int width) {
    if (width == 0) {
        // A combining character joins the one before it.
        const int at = std::max(0, (wrap_pending_ ? columns_ : column_) - 1);
        lines_[static_cast<std::size_t>(row_)].cells[static_cast<std::size_t>(at)] += character;
        return;
    }
    // A wide character also wraps when just one column is left: at column 79 of 80, 79 + 2 exceeds
    // 80.
    if (wrap_pending_ || column_ + width > columns_) {
        lines_[static_cast<std::size_t>(row_)].wrapped = true;
        wrap_pending_ = false;
        column_ = 0;
        line_feed();
    }
    Row& line = lines_[static_cast<std::size_t>(row_)];
    line.cells[static_cast<std::size_t>(column_)] = character;
    if (width == 2) {
        // The empty cell marks the second half; resize and truncate recognise a wide character by
        // it.
        line.cells[static_cast<std::size_t>(column_ + 1)] = "";
    }
    // Writing over earlier cells after a CR must not shorten the row, hence the maximum.
    line.used = std::max(line.used, column_ + width);
    if (column_ + width < columns_) {
        column_ += width;
    } else {
        column_ = columns_ - 1;
        wrap_pending_ = true;
    }
}

// A sequence without a number arrives with count 0, which moves the cursor by one, as 1 does.
// Movement stops at the top row and the last column, and other final letters do no more than
// cancel a pending wrap.
void Screen::control(char final, int count) {
    wrap_pending_ = false;
    Row& line = lines_[static_cast<std::size_t>(row_)];
    switch (final) {
        case 'K':
            for (auto cell = line.cells.begin() + column_; cell != line.cells.end(); ++cell) {
                cell->assign(1, ' ');
            }
            // Erased cells no longer count as written, and the row no longer runs on, so a later
            // resize won't join it to the row below.
            line.used = std::min(line.used, column_);
            line.wrapped = false;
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

// No parsing state outlives a call, so a character or an escape sequence has to arrive whole in
// one call.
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
            // Tab stops are every eight columns: column 3 goes to 8 and column 8 to 16, while 75
            // of 80 would reach 80 and is held at 79. No cell is written.
            column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
            ++i;
        } else if (byte < 0x20 || byte == 0x7f) {
            ++i;
        } else if ((byte & 0xC0) == 0x80) {
            // A byte that continues no character: tmux shows nothing for it.
            ++i;
        } else {
            const std::size_t length = std::max<std::size_t>(1, utf8_length_at(bytes, i));
            // A lead byte that starts no well-formed character is kept as one raw byte in one
            // column.
            const int width =
                utf8_length_at(bytes, i) == 0 ? 1 : char_columns(utf8_decode(bytes, i, length));
            put(std::string(bytes.substr(i, length)), width);
            i += length;
        }
    }
}

// Works in three steps: rows are joined into logical lines, these are laid out again at the new
// width, and the result is fitted to the unchanged number of rows. Ten columns holding a line of
// 12 characters, as 10 + 2, become 5 + 5 + 2 at width 5.
void Screen::resize(int columns) {
    // Each logical line as its cells, and where in it the cursor stands.
    struct Logical {
        std::vector<std::string> cells;
        bool has_cursor = false;
        int cursor = 0;
    };
    std::vector<Logical> logical;
    bool continuing = false;
    for (int r = 0; r < rows_; ++r) {
        const Row& line = lines_[static_cast<std::size_t>(r)];
        if (!continuing) {
            logical.emplace_back();
        }
        Logical& current = logical.back();
        if (r == row_) {
            current.has_cursor = true;
            // The cursor becomes an offset into the logical line. A pending wrap counts as one
            // past the last column, so that it can be recognised again after the layout.
            current.cursor =
                static_cast<int>(current.cells.size()) + (wrap_pending_ ? columns_ : column_);
        }
        // A row that runs on gives its full width, which keeps the offsets in step; a last row
        // gives only what was written, so its blank tail doesn't wrap.
        const int keep = line.wrapped ? columns_ : line.used;
        current.cells.insert(current.cells.end(), line.cells.begin(), line.cells.begin() + keep);
        continuing = line.wrapped;
    }
    columns_ = columns;
    std::vector<Row> rows;
    int cursor_row = 0;
    int cursor_column = 0;
    bool pending = false;
    for (const Logical& line : logical) {
        const int first = static_cast<int>(rows.size());
        rows.push_back(blank_row());
        int column = 0;
        for (std::size_t i = 0; i < line.cells.size(); ++i) {
            const bool wide = i + 1 < line.cells.size() && line.cells[i + 1].empty();
            if (line.cells[i].empty()) {
                continue;
            }
            // A wide character moves to the next row whole, never split between two.
            if (column + (wide ? 2 : 1) > columns) {
                rows.back().wrapped = true;
                rows.push_back(blank_row());
                column = 0;
            }
            rows.back().cells[static_cast<std::size_t>(column)] = line.cells[i];
            if (wide) {
                rows.back().cells[static_cast<std::size_t>(column + 1)] = "";
            }
            column += wide ? 2 : 1;
            rows.back().used = column;
        }
        if (line.has_cursor) {
            const int at = std::min(line.cursor, std::max(0, static_cast<int>(line.cells.size())));
            // At width 5, offset 12 is row 2, column 2 of the line. Offset 10 fills a row exactly,
            // so it is row 1, column 4 with the wrap pending, not the start of row 2.
            cursor_row = first + (at > 0 && at % columns == 0 ? at / columns - 1 : at / columns);
            cursor_column = at > 0 && at % columns == 0 ? columns - 1 : at % columns;
            pending = at > 0 && at % columns == 0;
            if (line.cursor > static_cast<int>(line.cells.size())) {
                // A cursor standing beyond the text keeps its distance from it, up to the last
                // column: 3 cells and offset 7 give column 7 at width 20, but 4 at width 5.
                cursor_column = std::min(columns - 1, cursor_column + line.cursor - at);
            }
        }
    }
    // The cursor stays on its row of the window, as in tmux: the rows a
    // narrower width adds above it scroll away at the top.
    if (const int added = cursor_row - row_; added > 0) {
        rows.erase(rows.begin(), rows.begin() + std::min(added, static_cast<int>(rows.size())));
        cursor_row -= added;
    }
    // The rows below the cursor that hold nothing go first when there are
    // still too many; then the top ones scroll away.
    while (static_cast<int>(rows.size()) > rows_ &&
           static_cast<int>(rows.size()) - 1 > cursor_row && rows.back().used == 0) {
        rows.pop_back();
    }
    while (static_cast<int>(rows.size()) > rows_) {
        rows.erase(rows.begin());
        --cursor_row;
    }
    while (static_cast<int>(rows.size()) < rows_) {
        rows.push_back(blank_row());
    }
    lines_ = std::move(rows);
    row_ = cursor_row;
    column_ = cursor_column;
    wrap_pending_ = pending;
}

void Screen::truncate(int columns) {
    for (Row& line : lines_) {
        // Half a wide character is no character.
        const auto cut = static_cast<std::size_t>(columns);
        // An empty cell just past the cut means its first half is the last cell kept, so that one
        // is blanked. A larger width reaches only the resize below, which pads with blanks.
        if (cut < line.cells.size() && line.cells[cut].empty() && cut > 0) {
            line.cells[cut - 1].assign(1, ' ');
        }
        line.cells.resize(cut, " ");
        line.used = std::min(line.used, columns);
    }
    columns_ = columns;
    column_ = std::min(column_, columns - 1);
    wrap_pending_ = false;
}

std::string Screen::text() const {
    std::vector<std::string> lines;
    for (const Row& row : lines_) {
        std::string line;
        for (const auto& c : row.cells) {
            line += c;
        }
        // For an all-blank row the search gives npos, and npos + 1 is 0, so the whole row is
        // erased. Blanks the program wrote at the end of a row go too.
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
