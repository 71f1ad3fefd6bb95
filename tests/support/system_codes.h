// The system's own error codes for the faults the tests make happen, so that
// a fake reports what the real system would and the reason lines read as
// they do there.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace zep::test::codes {

#if defined(_WIN32)
inline constexpr int kMissing = ERROR_FILE_NOT_FOUND;
inline constexpr int kNameTaken = ERROR_FILE_EXISTS;
// Windows refuses a reparse point for what it is, without a system error.
inline constexpr int kLinkRefused = 0;
inline constexpr int kNoSpace = ERROR_DISK_FULL;
inline constexpr int kIo = ERROR_IO_DEVICE;
inline constexpr int kTooManyOpen = ERROR_TOO_MANY_OPEN_FILES;
inline constexpr int kDenied = ERROR_ACCESS_DENIED;
inline constexpr int kReadOnly = ERROR_WRITE_PROTECT;
#else
inline constexpr int kMissing = ENOENT;
inline constexpr int kNameTaken = EEXIST;
inline constexpr int kLinkRefused = ELOOP;
inline constexpr int kNoSpace = ENOSPC;
inline constexpr int kIo = EIO;
inline constexpr int kTooManyOpen = EMFILE;
inline constexpr int kDenied = EACCES;
inline constexpr int kReadOnly = EROFS;
#endif

}  // namespace zep::test::codes
