#include "platform/startup.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>

#include "platform/windows/crash.h"
#include "platform/windows/io.h"

namespace zep {

namespace {

HANDLE g_console_output = INVALID_HANDLE_VALUE;
DWORD g_console_mode = 0;

void restore_console_output() {
    ::SetConsoleMode(g_console_output, g_console_mode);
}

}  // namespace

bool prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) == -1 || ::_get_osfhandle(fd) == -2) {
            // The lowest free number is this one, since those below are open.
            const int null = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (null != fd && (null < 0 || ::_dup2(null, fd) != 0)) {
                return false;
            }
        }
        // Bytes stay bytes: "\n" is written as it is, as on Linux.
        ::_setmode(fd, _O_BINARY);
    }
    // Escape sequences for the progress line, for this run only.
    const HANDLE output = handle_of(1);
    DWORD mode = 0;
    if (::GetConsoleMode(output, &mode)) {
        g_console_output = output;
        g_console_mode = mode;
        remember_output_mode(output, mode);
        if (::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            (void)std::atexit(restore_console_output);
        }
    }
    install_crash_restore();
    return true;
}

bool point_at_null(int fd) {
    const int null = ::_open("NUL", _O_WRONLY | _O_BINARY);
    if (null < 0) {
        return false;
    }
    const bool moved = ::_dup2(null, fd) == 0;
    ::_close(null);
    return moved;
}

std::string_view where_to_read_more() {
    return "More: README.TXT, beside ZEP.EXE";
}

}  // namespace zep
