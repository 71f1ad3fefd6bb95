/*
 * Both slash and backslash count as separators here, though POSIX itself splits paths only at the
 * slash; names and arguments pass through unchanged.
 */
#include "platform/names.h"

namespace zep {

std::string_view path_separators() {
    return "\\/";
}

std::string rebuilt_name(std::string_view name) {
    return std::string(name);
}

bool is_unsafe_file_name(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace zep
