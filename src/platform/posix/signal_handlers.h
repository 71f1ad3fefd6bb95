// The signal handlers (signals.cpp) as the raw terminal of a question
// (RawKeyMode, terminal.cpp) needs them: while a terminal is raw, the
// handlers put its saved mode back before the process ends or stops, and
// take it raw again when it goes on.
#pragma once

#include <termios.h>

namespace zep {

// The handlers are in place while anyone needs them.
void need_handlers();
void release_handlers();

// The terminal `fd` is raw (`raw`) from now on, and `saved` is its mode
// before.
void hold_raw_terminal(int fd, const struct termios& saved, const struct termios& raw);
void release_raw_terminal();
const struct termios& saved_terminal_mode();

}  // namespace zep
