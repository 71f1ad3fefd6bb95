/*
 * Tells what kind of device a descriptor leads to, how wide its console window is, and switches a
 * console to reading raw keys and back. The modes to restore sit in globals, because three paths
 * use them: the RawKeyMode destructor, the console event handler through put_back_input_mode, and
 * the crash filter. A handle of INVALID_HANDLE_VALUE means there is nothing to put back.
 */
#include "platform/terminal.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <string>

#include "platform/io.h"
#include "platform/windows/console_event.h"
#include "platform/windows/console_mode.h"
#include "platform/windows/crash.h"
#include "platform/windows/io.h"
#include "platform/windows/text.h"

namespace zep {

bool is_terminal(int fd) {
    return is_console(handle_of(fd));
}

// True of NUL and serial ports too, so it does not imply is_terminal.
bool is_character_device(int fd) {
    return ::GetFileType(handle_of(fd)) == FILE_TYPE_CHAR;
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
    // Both edges are inclusive: columns 0 to 79 make 80. The window is measured, not the buffer,
    // which may be wider.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

namespace {

HANDLE g_raw_input = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;

HANDLE g_vt_output = INVALID_HANDLE_VALUE;
DWORD g_vt_mode = 0;
void (*g_crash_hook)() = nullptr;

// The hook runs last, once both modes are back.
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

void put_back_input_mode() {
    if (g_raw_input != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(g_raw_input, g_saved_mode);
    }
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

RawKeyMode::RawKeyMode(int fd) {
    const HANDLE input = handle_of(fd);
    DWORD mode = 0;
    if (!::GetConsoleMode(input, &mode)) {
        return;
    }
    // The mode is stored before the handle that marks it valid, so an event or crash in between
    // never restores a stale mode. There is one slot: a second RawKeyMode on the same console,
    // made while the first lives, would save the raw mode as the one to return to.
    g_saved_mode = mode;
    g_raw_input = input;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    ::SetConsoleMode(input, raw_input_mode(mode));
    fd_ = fd;
}

RawKeyMode::~RawKeyMode() {
    // Still negative when the constructor found no console, and then nothing was changed.
    if (fd_ < 0) {
        return;
    }
    ::SetConsoleMode(g_raw_input, g_saved_mode);
    g_raw_input = INVALID_HANDLE_VALUE;
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

}  // namespace zep
