/*
 * Writes whole buffers to a descriptor or a handle and reads single bytes. write_all sends console
 * output through WriteConsoleW as UTF-16 and everything else through write_handle, which wraps the
 * loop in write_handle_raw. The raw form returns Windows error codes, the other two return errno
 * values, and 0 means success in all three.
 */
#include "platform/io.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/windows/io.h"
#include "platform/windows/text.h"

namespace zep {

namespace {

int error_number(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
           : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA      ? EPIPE
                                                                       : EIO;
}

}  // namespace

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, so its success alone marks a console.
    return ::GetConsoleMode(handle, &mode) != 0;
}

int write_all(int fd, const void* data, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    if (is_console(handle)) {
        // UTF-8 becomes UTF-16 for the console, so that names and the beta
        // show as themselves whatever the console's code page.
        const std::wstring wide = widen(std::string_view(static_cast<const char*>(data), size));
        // The console may take only part of the text, so the loop goes on from what it took,
        // counted in UTF-16 units. A call that takes nothing ends it, as it would otherwise never
        // finish.
        for (std::size_t done = 0; done < wide.size();) {
            DWORD n = 0;
            if (!::WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                                 &n, nullptr) ||
                n == 0) {
                return error_number(::GetLastError());
            }
            done += n;
        }
        return 0;
    }
    return write_handle(handle, data, size);
}

DWORD write_handle_raw(HANDLE handle, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD n = 0;
        // Pieces of at most 1 GiB keep the count within a DWORD.
        if (!::WriteFile(handle, p, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &n,
                         nullptr)) {
            return ::GetLastError();
        }
        if (n == 0) {
            return ERROR_WRITE_FAULT;
        }
        p += n;
        size -= n;
    }
    return 0;
}

int write_handle(HANDLE handle, const void* data, std::size_t size) {
    const DWORD error = write_handle_raw(handle, data, size);
    return error == 0 ? 0 : error_number(error);
}

int read_byte(int fd) {
    unsigned char byte;
    DWORD n = 0;
    // A read of no bytes is the end of the input and gives -1, like an error; a real byte is 0 to
    // 255.
    if (!::ReadFile(handle_of(fd), &byte, 1, &n, nullptr) || n != 1) {
        return -1;
    }
    return byte;
}

}  // namespace zep
