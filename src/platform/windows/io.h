// The one full-write loop of the Windows layer, for files and streams alike,
// and the handles behind descriptors (platform/io.h, here in io.cpp).
#pragma once

#include <windows.h>

#include <io.h>

#include <cstddef>
#include <cstdint>

namespace zep {

// The system's handle behind a descriptor or a stored handle value: the C
// runtime and this layer keep handles as integers, so the cast is the API's.
inline HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);  // NOLINT(performance-no-int-to-ptr)
}
inline HANDLE handle_of(int fd) {
    return as_handle(::_get_osfhandle(fd));
}

// Whether `handle` is a console, which is written in UTF-16.
bool is_console(HANDLE handle);

// Writes all of `size` bytes to `handle`, retrying partial writes. Returns
// 0, or the error that stopped it as an errno value (ENOSPC for a full
// disk).
int write_handle(HANDLE handle, const void* data, std::size_t size);
// The same, returning the system's own error (GetLastError), or 0.
DWORD write_handle_raw(HANDLE handle, const void* data, std::size_t size);

}  // namespace zep
