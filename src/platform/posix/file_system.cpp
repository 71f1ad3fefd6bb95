// The error words of platform/file_system.h: errno's.
#include "platform/file_system.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace zep {

std::string error_text(int code) {
    // The program never leaves the C locale, so these are the C texts.
    return std::strerror(code);
}

bool is_missing(int code) {
    return code == ENOENT;
}

bool is_name_taken(int code) {
    return code == EEXIST;
}

}  // namespace zep
