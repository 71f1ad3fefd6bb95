// Rules the Windows file layer applies to what the system reports, apart so
// that they can be checked without the files that would show them.
#pragma once

#include <windows.h>

namespace zep {

// Whether a file with these attributes is a link to be refused: a symbolic
// link, a junction or any other reparse point, which the paste must never
// write through.
constexpr bool is_reparse_point(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The error a create-new open really met: Windows answers "access denied"
// where a directory holds the name, which means the name is taken.
constexpr DWORD create_new_error(DWORD error, DWORD attributes_of_name) {
    return error == ERROR_ACCESS_DENIED && attributes_of_name != INVALID_FILE_ATTRIBUTES
               ? ERROR_FILE_EXISTS
               : error;
}

}  // namespace zep
