// Single-key answers to the program's questions.
#pragma once

#include <string_view>

#include "console/console.h"

namespace zep {

// What ASKKEY returns when its input ends or fails before an answer, or when
// a line from a pipe or file ends on a key that is not accepted: callers
// treat it as their refusing key, so such input never replaces anything.
inline constexpr int kNoAnswer = -1;

// How keys become an answer.
enum class AnswerRule {
    // At a terminal: the answer is the last key before Enter (13), and
    // Enter is ignored until that key is accepted; a line feed is a key.
    keys,
    // From a pipe or a file, where nobody sees the echo to try again: each
    // line (ended by a line feed or a carriage return) is one answer, empty
    // lines are skipped, and a line that does not end on an accepted key
    // is a refusal.
    lines,
};

// Reads keys from the console's input, echoing every key that is not a line
// end followed by a backspace, until an answer is given. Returns the accepted
// key in the case typed, or kNoAnswer. On a terminal the keys are read raw
// for the time of the question only; elsewhere the lines rule applies.
int ASKKEY(Console& con, std::string_view accepted);

// The reading rule alone, over any descriptor.
int read_answer(int fd, Console& con, std::string_view accepted, AnswerRule rule);

}  // namespace zep
