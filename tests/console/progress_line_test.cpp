// The progress line alone, on a pseudo-terminal, against the screen model:
// whatever it draws and however the window changes, erasing it leaves the
// screen that the same text leaves without it.
#include "console/progress_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/run_zep.h"
#include "support/screen.h"

namespace zep {
namespace {

using namespace std::chrono_literals;

class Terminal {
  public:
    explicit Terminal(unsigned short columns) {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = columns;
        EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    }
    ~Terminal() {
        ::close(master_);
        ::close(slave_);
    }
    int fd() const { return slave_; }
    void resize(unsigned short columns) const {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = columns;
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    // Everything the terminal received so far.
    std::string read() {
        std::string got;
        char buf[4096];
        struct pollfd ready = {master_, POLLIN, 0};
        while (::poll(&ready, 1, 50) > 0) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
};

// Writes `text` as the console would: the line's hook first.
void write(ProgressLine& line, const Terminal& terminal, const std::string& text) {
    line.before_output(text, true);
    ASSERT_EQ(::write(terminal.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct LineCase {
    const char* name;
    unsigned short columns;
    unsigned short resized;  // 0: the window keeps its width
    std::string before;      // what stands on the line the copy starts from
    bool rewraps = true;     // the terminal reflows its lines at a new width
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressLineOnScreen : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineOnScreen, LeavesTheScreenAsItWasWithoutIt) {
    const LineCase& c = GetParam();
    Terminal terminal(c.columns);
    ProgressLine line(terminal.fd(), c.rewraps);
    // The terminal turns "\n" into "\r\n", as a user's does.
    const std::string start = "\nMain file:\tBIG.IMG\n" + c.before;
    const std::string after = "\nnext line";
    write(line, terminal, start);
    const auto t0 = ProgressLine::Clock::now();
    line.set_chunk(1, 2);
    line.copy_started(100 << 20, t0);
    line.copy_advanced(40 << 20, t0 + 2s);
    const std::string drawn = terminal.read();
    EXPECT_NE(drawn.find('%'), std::string::npos) << "nothing was drawn";
    std::string resize_at;
    if (c.resized != 0) {
        terminal.resize(c.resized);
        line.copy_advanced(60 << 20, t0 + 3s);
        resize_at = terminal.read();
    }
    line.erase();
    const std::string erased = terminal.read();
    write(line, terminal, after);
    const std::string rest = terminal.read();

    test::Screen with(24, c.columns), without(24, c.columns);
    with.feed(drawn);
    without.feed(test::on_terminal(start));
    if (c.resized != 0 && c.rewraps) {
        with.resize(c.resized);
        without.resize(c.resized);
    }
    if (c.resized != 0 && !c.rewraps) {
        with.truncate(c.resized);
        without.truncate(c.resized);
    }
    if (c.resized != 0) {
        with.feed(resize_at);
    }
    with.feed(erased);
    // The cursor is back where the text left it.
    EXPECT_EQ(with.column(), without.column());
    with.feed(rest);
    without.feed(test::on_terminal(after));
    EXPECT_EQ(with.text().find('%'), std::string::npos) << with.text();
    EXPECT_TRUE(without.text().ends_with(with.text().substr(with.text().find("next line"))))
        << with.text();
    // Where the rows stay as they are, the screen is the same throughout:
    // no row above the line was taken for one of its own.
    if (!c.rewraps) {
        EXPECT_EQ(with.text(), without.text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLineOnScreen,
    ::testing::Values(
        LineCase{"Plain", 80, 0, "OUTFILENAME:\tBIG00000.ZEP\tTARGETSIZE:\t100000000"},
        LineCase{"WrappedChunkLine", 30, 0, "OUTFILENAME:\tBIG00000.ZEP\tTARGETSIZE:\t100000000"},
        LineCase{"EndsOnTheLastColumn", 20, 0, std::string(40, 'x')},
        LineCase{"WideCharacters", 80, 0, "OUTFILENAME:\t\xE6\x96\x87\xE4\xBB\xB6/BIG00000.ZEP"},
        LineCase{"WideCharacterAtTheEdge", 21, 0, std::string(19, 'x') + "\xE6\x96\x87"},
        LineCase{"CombiningCharacters", 40, 0,
                 "e\xCC\x81"
                 "e\xCC\x81"
                 "e\xCC\x81 done"},
        // Bytes that continue no character take no cell, as in tmux.
        LineCase{"StrayContinuationBytes", 80, 0,
                 "OUTFILENAME:\tBIG\x80\x81\x82\x83\x84\x85\x86"
                 "00.ZEP"},
        LineCase{"NarrowedTo20", 80, 20, "OUTFILENAME:\tBIG00000.ZEP\tTARGETSIZE:\t100000000"},
        LineCase{"NarrowedTo10", 80, 10, "OUTFILENAME:\tBIG00000.ZEP"},
        LineCase{"Widened", 30, 80, "OUTFILENAME:\tBIG00000.ZEP"},
        // xterm, the Linux console and GNU screen cut their rows at a new
        // width: the rows above the line hold output, not the line.
        LineCase{"NarrowedTo20WhereRowsStay", 80, 20,
                 "OUTFILENAME:\tBIG00000.ZEP\tTARGETSIZE:\t100000000", false},
        LineCase{"NarrowedTo10WhereRowsStay", 80, 10, "OUTFILENAME:\tBIG00000.ZEP", false},
        LineCase{"WidenedWhereRowsStay", 30, 80, "OUTFILENAME:\tBIG00000.ZEP", false}),
    [](const auto& row) { return std::string(row.param.name); });

// The run's share counts every copy that has ended, the one under way
// added; the text itself is the pure function's, tested as a table.
TEST(ProgressLine, DrawsTheRunsShareAcrossChunks) {
    Terminal terminal(100);
    ProgressLine line(terminal.fd(), true);
    const auto t0 = ProgressLine::Clock::now();
    line.set_run(200 << 20);
    line.set_chunk(1, 2);
    line.copy_started(100 << 20, t0);
    line.copy_advanced(100 << 20, t0 + 2s);
    line.copy_finished();
    line.set_chunk(2, 2);
    line.copy_started(100 << 20, t0 + 2s);
    line.copy_advanced(50 << 20, t0 + 4s);
    const std::string drawn = terminal.read();
    EXPECT_NE(
        drawn.find(" 50%  50.0 MiB of 100.0 MiB  25.0 MiB/s  chunk 2 of 2 (75% of all)\x1b[K"),
        std::string::npos)
        << drawn;
}

}  // namespace
}  // namespace zep
