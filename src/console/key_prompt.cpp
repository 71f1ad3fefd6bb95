#include "console/key_prompt.h"

#include "platform/terminal.h"

namespace zep {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr char kBackspace = 8;

bool is_accepted(int key, std::string_view accepted) {
    return key != NO_ANSWER && accepted.find(static_cast<char>(key)) != std::string_view::npos;
}

void echo(Console& con, int key) {
    const char shown[] = {static_cast<char>(key), kBackspace};
    con.out(std::string_view(shown, sizeof shown));
}

int read_keys(int fd, Console& con, std::string_view accepted) {
    // No accepted key is ever 0, so 0 stands for "nothing yet".
    int ans1 = 0;
    int ans2 = 0;
    while (ans1 != kCarriageReturn || !is_accepted(ans2, accepted)) {
        ans2 = ans1;
        // The question must be visible before the wait, wherever output goes.
        con.flush();
        ans1 = read_byte(fd);
        if (ans1 < 0) {
            return NO_ANSWER;
        }
        if (ans1 != kCarriageReturn) {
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
            return NO_ANSWER;
        }
        if (key == kCarriageReturn || key == kLineFeed) {
            // An empty line, or the line feed of a CR LF: nothing to answer.
            if (last == kNothing) {
                continue;
            }
            // Re-reading after a refused line would never end on `yes n |`.
            return is_accepted(last, accepted) ? last : NO_ANSWER;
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
