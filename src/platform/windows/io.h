// The one full-write loop of the Windows layer, for files and streams alike.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zep {

// Writes all of `size` bytes to `handle`, retrying partial writes. Returns
// 0, or the error that stopped it as an errno value (ENOSPC for a full
// disk).
int write_handle(HANDLE handle, const void* data, std::size_t size);
// The same, returning the system's own error (GetLastError), or 0.
DWORD write_handle_raw(HANDLE handle, const void* data, std::size_t size);

}  // namespace zep
