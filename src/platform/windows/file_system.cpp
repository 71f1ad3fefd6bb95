// The error words of platform/file_system.h: GetLastError()'s.
#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "platform/windows/text.h"

namespace zep {

std::string error_text(int code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer, so LocalFree must release it. Inserts are ignored because
    // no arguments are passed for them. On failure the size is 0 and the message stays empty.
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", size);
    ::LocalFree(text);
    // System messages end in a full stop and a line break, which would spoil a sentence built
    // around them.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' ')) {
        message.pop_back();
    }
    // A code without a message, say 12345, reads "error 12345".
    return message.empty() ? "error " + std::to_string(code) : narrow(message);
}

bool is_missing(int code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool is_name_taken(int code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

}  // namespace zep
