#include "platform/terminal.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <string>

#include "platform/cleanup_bytes.h"
#include "platform/io.h"
#include "platform/windows/console_event.h"
#include "platform/windows/console_mode.h"
#include "platform/windows/crash.h"
#include "platform/windows/io.h"
#include "platform/windows/text.h"

namespace zep {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

int error_number(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
           : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA      ? EPIPE
                                                                       : EIO;
}

}  // namespace

bool is_terminal(int fd) {
    return is_console(handle_of(fd));
}

bool is_character_device(int fd) {
    return ::GetFileType(handle_of(fd)) == FILE_TYPE_CHAR;
}

int write_all(int fd, const void* data, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    if (is_console(handle)) {
        // UTF-8 becomes UTF-16 for the console, so that names and the beta
        // show as themselves whatever the console's code page.
        const std::wstring wide = widen(std::string_view(static_cast<const char*>(data), size));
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
    if (!::ReadFile(handle_of(fd), &byte, 1, &n, nullptr) || n != 1) {
        return -1;
    }
    return byte;
}

bool terminal_rewraps() {
    // The console host and Windows Terminal both reflow.
    return true;
}

int terminal_width(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = handle_of(fd);
    DWORD mode = 0;
    // Progress moves the cursor with escape sequences; a console that cannot
    // read them gets none.
    if (!::GetConsoleMode(handle, &mode) || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 ||
        !::GetConsoleScreenBufferInfo(handle, &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

namespace {

HANDLE g_raw_input = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;
CleanupBytes g_cleanup;
// The name a console event takes away, published by the flag after it.
wchar_t g_remove_path[32768];
std::atomic<bool> g_remove_set{false};

HANDLE g_vt_output = INVALID_HANDLE_VALUE;
DWORD g_vt_mode = 0;
void (*g_crash_hook)() = nullptr;

LONG WINAPI restore_on_crash(EXCEPTION_POINTERS*) {
    if (g_raw_input != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(g_raw_input, g_saved_mode);
    }
    if (g_vt_output != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(g_vt_output, g_vt_mode);
    }
    if (g_crash_hook != nullptr) {
        g_crash_hook();
    }
    return EXCEPTION_CONTINUE_SEARCH;  // and then what a crash does
}

}  // namespace

// Ctrl-Break and closing the window end the program on another thread:
// the console's mode and the screen are put back first.
BOOL WINAPI on_console_event(DWORD) {
    int fd = -1;
    if (const std::string_view erase = g_cleanup.take(fd); !erase.empty()) {
        DWORD n = 0;
        ::WriteFile(handle_of(fd), erase.data(), static_cast<DWORD>(erase.size()), &n, nullptr);
    }
    if (g_raw_input != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(g_raw_input, g_saved_mode);
    }
    if (g_remove_set.exchange(false)) {
        ::DeleteFileW(g_remove_path);
    }
    return FALSE;  // and then the default: the process ends
}

void remember_output_mode(HANDLE output, DWORD mode) {
    g_vt_output = output;
    g_vt_mode = mode;
}

void install_crash_restore() {
    ::SetUnhandledExceptionFilter(restore_on_crash);
}

void set_crash_hook(void (*hook)()) {
    g_crash_hook = hook;
}

SignalCleanup::SignalCleanup(int fd) : fd_(fd) {
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

SignalCleanup::~SignalCleanup() {
    g_cleanup.clear();
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

void SignalCleanup::set(std::string_view bytes) {
    g_cleanup.set(fd_, bytes);
}

void SignalCleanup::clear() {
    g_cleanup.clear();
}

bool SignalCleanup::show(std::string_view drawn, std::string_view erase) {
    if (write_all(fd_, drawn.data(), drawn.size()) != 0) {
        return false;
    }
    set(erase);
    return true;
}

bool SignalCleanup::taken_away() {
    // A console's control events end the program; none stops it.
    return false;
}

RawKeyMode::RawKeyMode(int fd) {
    const HANDLE input = handle_of(fd);
    DWORD mode = 0;
    if (!::GetConsoleMode(input, &mode)) {
        return;
    }
    g_saved_mode = mode;
    g_raw_input = input;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    ::SetConsoleMode(input, raw_input_mode(mode));
    fd_ = fd;
}

RawKeyMode::~RawKeyMode() {
    if (fd_ < 0) {
        return;
    }
    ::SetConsoleMode(g_raw_input, g_saved_mode);
    g_raw_input = INVALID_HANDLE_VALUE;
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

RemoveOnSignal::RemoveOnSignal(const char* path) {
    const std::wstring wide = native_path(path);
    if (wide.size() < std::size(g_remove_path)) {
        std::copy(wide.begin(), wide.end(), g_remove_path);
        g_remove_path[wide.size()] = L'\0';
        g_remove_set.store(true);
    }
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

RemoveOnSignal::~RemoveOnSignal() {
    g_remove_set.store(false);
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

}  // namespace zep
