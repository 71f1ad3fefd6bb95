// Names and text between the program's UTF-8 and Windows' UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// UTF-16 of `text`; bytes that are not UTF-8 (a name from a DOS-era
// header) are taken one by one as code page 437.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The name to hand to the file API: past MAX_PATH, made absolute, with
// backslashes and the \\?\ prefix that lifts the limit.
std::wstring native_path(const char* path);

}  // namespace zep
