// Single-key answers to the program's questions.
#pragma once

#include <string_view>

#include "cli/console.h"

namespace zep {

// What ASKKEY returns when its input ends or fails before an answer: callers
// treat it as their refusing key, so ended input never replaces anything.
inline constexpr int NO_ANSWER = -1;

// Reads keys from the console's input until Enter (carriage return, 13)
// follows one of the `accepted` keys, echoing every other key followed by a
// backspace. Returns that key in the case typed, or NO_ANSWER. On a terminal
// the keys are read raw for the time of the question only.
int ASKKEY(Console& con, std::string_view accepted);

// The reading rule alone, over any descriptor.
int read_answer(int fd, Console& con, std::string_view accepted);

}  // namespace zep
