#include "console/key_prompt.h"

#include <utility>

#include "platform/io.h"
#include "platform/terminal.h"

namespace zep {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr char kBackspace = 8;

bool is_accepted(int key, std::string_view accepted) {
    return key > 0 && key < 0x100 &&
           accepted.find(static_cast<char>(key)) != std::string_view::npos;
}

// A key is echoed and then backspaced over, so that the cursor stays on
// the answer's cell. A control byte or one outside ASCII takes no cell on a
// terminal, where the backspace would walk left over the question: it still
// counts as a key for the answer, and is echoed as nothing.
void echo(Console& con, int key) {
    if (key < 0x20 || key > 0x7E) {
        return;
    }
    const char shown[] = {static_cast<char>(key), kBackspace};
    con.out(std::string_view(shown, sizeof shown));
}

constexpr int kEscape = 0x1B;
// What a whole escape sequence counts as: one key, never accepted, never
// echoed.
constexpr int kSequenceKey = 0x100;

bool is_c0(int byte) {
    return byte >= 0 && byte < 0x20;
}

bool in_range(int byte, int low, int high) {
    return byte >= low && byte <= high;
}

// Keys from a terminal. The cursor and function keys send escape sequences
// whose last byte is often a letter (Up is ESC [ A): taken byte by byte, Up
// then Enter would answer "replace all". So a sequence is read whole, with
// no timeout: a C0 byte or an ESC ends it and stays a key of its own (CR is
// still Enter), and so a lone ESC followed by a letter is Alt+letter.
class TerminalKeys {
  public:
    explicit TerminalKeys(int fd) : fd_(fd) {}

    // The next key, kSequenceKey, or -1 at the end of the input.
    int next() {
        const int byte = take();
        return byte == kEscape ? sequence() : byte;
    }

  private:
    int take() {
        if (pending_ != kNone) {
            return std::exchange(pending_, kNone);
        }
        return read_byte(fd_);
    }

    // Ends the sequence on `byte`: a C0 byte or ESC (and the end of the
    // input) is left for the next key, any other byte belongs to it.
    int end_on(int byte) {
        if (byte < 0 || is_c0(byte)) {
            pending_ = byte;
        }
        return kSequenceKey;
    }

    int sequence() {
        const int first = take();
        if (first == '[') {
            return control_sequence();
        }
        if (first == 'O') {
            return end_on(take());  // SS3: one byte
        }
        return end_on(first);
    }

    int control_sequence() {
        int byte = take();
        if (byte == '[') {
            return end_on(take());  // the Linux console's function keys
        }
        while (in_range(byte, 0x30, 0x3F)) {
            byte = take();
        }
        while (in_range(byte, 0x20, 0x2F)) {
            byte = take();
        }
        return end_on(byte);
    }

    static constexpr int kNone = -2;

    int fd_;
    int pending_ = kNone;  // a byte that ended a sequence, or the input's end
};

int read_keys(int fd, Console& con, std::string_view accepted) {
    TerminalKeys keys(fd);
    // No accepted key is ever 0, so 0 stands for "nothing yet".
    int ans1 = 0;
    int ans2 = 0;
    while (ans1 != kCarriageReturn || !is_accepted(ans2, accepted)) {
        ans2 = ans1;
        // The question must be visible before the wait, wherever output goes.
        con.flush();
        ans1 = keys.next();
        if (ans1 < 0) {
            return kNoAnswer;
        }
        if (ans1 != kCarriageReturn && ans1 != kSequenceKey) {
            echo(con, ans1);
        }
    }
    return ans2;
}

int read_lines(int fd, Console& con, std::string_view accepted) {
    constexpr int kNothing = -2;  // no key yet on this line
    int last = kNothing;
    for (;;) {
        con.flush();
        const int key = read_byte(fd);
        if (key < 0) {
            return kNoAnswer;
        }
        if (key == kCarriageReturn || key == kLineFeed) {
            // An empty line, or the line feed of a CR LF: nothing to answer.
            if (last == kNothing) {
                continue;
            }
            // Re-reading after a refused line would never end on `yes n |`.
            return is_accepted(last, accepted) ? last : kNoAnswer;
        }
        echo(con, key);
        last = key;
    }
}

}  // namespace

int read_answer(int fd, Console& con, std::string_view accepted, AnswerRule rule) {
    return rule == AnswerRule::keys ? read_keys(fd, con, accepted) : read_lines(fd, con, accepted);
}

int ASKKEY(Console& con, std::string_view accepted) {
    const int fd = con.in_fd();
    if (!is_terminal(fd)) {
        return read_answer(fd, con, accepted, AnswerRule::lines);
    }
    RawKeyMode raw(fd);
    return read_answer(fd, con, accepted, AnswerRule::keys);
}

}  // namespace zep
