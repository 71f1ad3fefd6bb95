// What the operating system makes of names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep {

// The characters after which a path's base name begins: both slashes
// everywhere, and on Windows also the colon of a drive prefix.
std::string_view path_separators();

// Whether a name read from a chunk header must not be created here: one with
// a separator everywhere (it would leave the current directory), and on
// Windows also a drive or stream colon, a device name, or a trailing dot or
// space.
bool is_unsafe_file_name(std::string_view name);

// The command line as UTF-8 text, whatever the system hands to main.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace zep
