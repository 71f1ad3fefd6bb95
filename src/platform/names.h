// What the operating system makes of names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep {

// The characters after which a path's base name begins: both slashes
// everywhere, and on Windows also the colon of a drive prefix.
std::string_view path_separators();

// The name a file is rebuilt under. Windows drops trailing dots and spaces
// from a name, but not from a \\?\ path, where they make a name that
// ordinary programs cannot open; so on Windows they go here. Elsewhere the
// name is kept as it is.
std::string rebuilt_name(std::string_view name);

// Whether a rebuilt name must not be created here: one with a separator
// everywhere (it would leave the current directory), and on Windows also
// an empty name, a drive or stream colon, a character Windows refuses
// (< > " | ? * and control characters), or a device name (CON, NUL.TXT,
// COM1 .LOG, CONIN$ and the like), judged on the name as Windows reads it.
bool is_unsafe_file_name(std::string_view name);

// `name` as one word of a command the user can type back: as it is where
// the shell reads none of its characters, else quoted (POSIX single quotes;
// on Windows double quotes, which no file name holds).
std::string shell_word(std::string_view name);

// The command line as UTF-8 text, whatever the system hands to main.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace zep
