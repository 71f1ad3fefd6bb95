// The console's control events (Ctrl-Break, closing the window) end the
// program on another thread: the handler erases what the screen must not
// keep, puts a question's input mode back, takes away the files under
// passing names and undoes the renames held first.
#include "platform/signals.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>

#include "platform/cleanup_bytes.h"
#include "platform/io.h"
#include "platform/windows/console_event.h"
#include "platform/windows/console_mode.h"
#include "platform/windows/io.h"
#include "platform/windows/text.h"

namespace zep {

namespace {

CleanupBytes g_cleanup;
// The name a console event takes away, published by the flag after it.
wchar_t g_remove_path[kRemovedOnSignal][32768];
std::atomic<bool> g_remove_set[kRemovedOnSignal];
bool g_slot_used[kRemovedOnSignal];

// The renames a console event undoes: entry i is published by the count,
// raised after its names; the count is lowered only once it is undone.
wchar_t g_renamed_from[kRenamesHeld][4096];
wchar_t g_renamed_to[kRenamesHeld][4096];
std::atomic<int> g_renames_held{0};

// Held by a SignalsWait; the handler, on its own thread, takes it first.
SRWLOCK g_wait = SRWLOCK_INIT;

int undo_held_renames() {
    int first_error = 0;
    for (int at = g_renames_held.load(); at-- > 0;) {
        // Without MOVEFILE_REPLACE_EXISTING: only into a free name.
        if (::MoveFileExW(g_renamed_to[at], g_renamed_from[at], 0) == 0) {
            const auto error = static_cast<int>(::GetLastError());
            // Not there: never made, or undone before.
            if (error != ERROR_FILE_NOT_FOUND && first_error == 0) {
                first_error = error;
            }
        }
        g_renames_held.store(at);
    }
    return first_error;
}

}  // namespace

// Ctrl-Break and closing the window end the program on another thread:
// the console's mode and the screen are put back first.
BOOL WINAPI on_console_event(DWORD) {
    ::AcquireSRWLockExclusive(&g_wait);
    int fd = -1;
    if (const std::string_view erase = g_cleanup.take(fd); !erase.empty()) {
        DWORD n = 0;
        ::WriteFile(handle_of(fd), erase.data(), static_cast<DWORD>(erase.size()), &n, nullptr);
    }
    put_back_input_mode();
    for (int slot = 0; slot < kRemovedOnSignal; ++slot) {
        if (g_remove_set[slot].exchange(false)) {
            ::DeleteFileW(g_remove_path[slot]);
        }
    }
    (void)undo_held_renames();
    ::ReleaseSRWLockExclusive(&g_wait);
    return FALSE;  // and then the default: the process ends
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

RemoveOnSignal::RemoveOnSignal(const char* path) {
    const std::wstring wide = native_path(path);
    for (int slot = 0; slot < kRemovedOnSignal; ++slot) {
        if (!g_slot_used[slot] && wide.size() < std::size(g_remove_path[slot])) {
            g_slot_used[slot] = true;
            std::copy(wide.begin(), wide.end(), g_remove_path[slot]);
            g_remove_path[slot][wide.size()] = L'\0';
            g_remove_set[slot].store(true);
            slot_ = slot;
            break;
        }
    }
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

RemoveOnSignal::~RemoveOnSignal() {
    if (slot_ >= 0) {
        g_remove_set[slot_].store(false);
        g_slot_used[slot_] = false;
    }
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

SignalsWait::SignalsWait() {
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    ::AcquireSRWLockExclusive(&g_wait);
}

SignalsWait::~SignalsWait() {
    ::ReleaseSRWLockExclusive(&g_wait);
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

RenamesUndoneOnSignal::RenamesUndoneOnSignal() {
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

RenamesUndoneOnSignal::~RenamesUndoneOnSignal() {
    g_renames_held.store(0);
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

bool RenamesUndoneOnSignal::hold(const char* from, const char* to) {
    const int at = g_renames_held.load();
    const std::wstring wide_from = native_path(from);
    const std::wstring wide_to = native_path(to);
    if (at >= kRenamesHeld || wide_from.size() >= std::size(g_renamed_from[at]) ||
        wide_to.size() >= std::size(g_renamed_to[at])) {
        return false;
    }
    std::copy(wide_from.begin(), wide_from.end(), g_renamed_from[at]);
    g_renamed_from[at][wide_from.size()] = L'\0';
    std::copy(wide_to.begin(), wide_to.end(), g_renamed_to[at]);
    g_renamed_to[at][wide_to.size()] = L'\0';
    g_renames_held.store(at + 1);
    return true;
}

int RenamesUndoneOnSignal::undo() {
    return undo_held_renames();
}

}  // namespace zep
