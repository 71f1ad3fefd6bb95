// The console input mode for single keys, apart so that its bits can be
// checked without a console.
#pragma once

#include <windows.h>

namespace zep {

// No line input, echo or processed input: Ctrl-C is a key and Enter is 13.
// No virtual-terminal input either, so the cursor and function keys arrive
// as no character at all instead of escape sequences ending in letters that
// a question accepts.
constexpr DWORD raw_input_mode(DWORD mode) {
    return mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

// Puts back the input mode a question's raw keys replaced, where one is
// raw now (terminal.cpp); the console event's handler calls it.
void put_back_input_mode();

}  // namespace zep
