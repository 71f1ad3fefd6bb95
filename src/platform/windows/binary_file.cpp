#include "platform/binary_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/io.h"
#include "platform/windows/text.h"

namespace zep {

namespace {

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t as_value(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and the 128-bit file ID where the file system gives one, else
// the 64-bit index. A file ID of 0 means unknown and matches nothing.
std::optional<FileId> id_of(HANDLE handle) {
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        FileId id;
        id.volume = info.VolumeSerialNumber;
        std::copy_n(info.FileId.Identifier, 8, reinterpret_cast<unsigned char*>(&id.file_low));
        std::copy_n(info.FileId.Identifier + 8, 8, reinterpret_cast<unsigned char*>(&id.file_high));
        return id;
    }
    BY_HANDLE_FILE_INFORMATION basic{};
    if (!::GetFileInformationByHandle(handle, &basic)) {
        return std::nullopt;
    }
    return FileId{basic.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow,
                  0};
}

bool is_directory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_disk_file(HANDLE handle) {
    return ::GetFileType(handle) == FILE_TYPE_DISK && !is_directory(handle);
}

}  // namespace

std::optional<FileId> identify(const char* path) {
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), 0, kShare, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto id = id_of(handle);
    ::CloseHandle(handle);
    return id;
}

bool BinaryFile::close() {
    if (handle_ < 0) {
        return true;
    }
    const HANDLE handle = as_handle(handle_);
    handle_ = -1;
    return ::CloseHandle(handle) != 0;
}

bool BinaryFile::open_read(const char* path) {
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), GENERIC_READ, kShare, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE && !is_disk_file(handle)) {
        ::CloseHandle(handle);
        return adopt(-1);
    }
    return adopt(as_value(handle));
}

bool BinaryFile::open_create_new(const char* path) {
    return adopt(as_value(::CreateFileW(native_path(path).c_str(), GENERIC_WRITE, kShare, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

ReopenResult BinaryFile::open_truncate(const char* path, std::span<const FileId> protect) {
    // Opened without truncating first: the identity of what was reached must
    // be checked before a single byte of it is lost.
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), GENERIC_WRITE, kShare, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        adopt(-1);
        return {Reopen::failed, {}};
    }
    const FileId reached = id_of(handle).value_or(FileId{});
    if (std::find(protect.begin(), protect.end(), reached) != protect.end()) {
        ::CloseHandle(handle);
        adopt(-1);
        return {Reopen::protected_file, reached};
    }
    // A pipe would take the chunk away to whoever reads it; a device such as
    // NUL has no length to cut.
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_PIPE || (type == FILE_TYPE_DISK && !::SetEndOfFile(handle))) {
        ::CloseHandle(handle);
        adopt(-1);
        return {Reopen::failed, reached};
    }
    adopt(as_value(handle));
    return {Reopen::opened, reached};
}

std::size_t BinaryFile::read_some(void* buffer, std::size_t size) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD n = 0;
    return ::ReadFile(as_handle(handle_), buffer, ask, &n, nullptr) ? n : 0;
}

void BinaryFile::write(const void* buffer, std::size_t size) {
    if (handle_ < 0 || failed_ || write_handle(as_handle(handle_), buffer, size) != 0) {
        failed_ = true;
    }
}

std::int64_t BinaryFile::tell() const {
    return failed_ ? -1 : offset();
}

std::int64_t BinaryFile::size() {
    if (handle_ < 0) {
        return -1;
    }
    LARGE_INTEGER here{}, end{}, zero{};
    if (!::SetFilePointerEx(as_handle(handle_), zero, &here, FILE_CURRENT) ||
        !::SetFilePointerEx(as_handle(handle_), zero, &end, FILE_END) ||
        !::SetFilePointerEx(as_handle(handle_), here, nullptr, FILE_BEGIN)) {
        return -1;
    }
    return end.QuadPart;
}

std::optional<FileId> BinaryFile::id() const {
    return handle_ < 0 ? std::nullopt : id_of(as_handle(handle_));
}

bool BinaryFile::is_regular() const {
    return handle_ >= 0 && is_disk_file(as_handle(handle_));
}

std::int64_t BinaryFile::offset() const {
    LARGE_INTEGER here{}, zero{};
    if (handle_ < 0 || !::SetFilePointerEx(as_handle(handle_), zero, &here, FILE_CURRENT)) {
        return -1;
    }
    return here.QuadPart;
}

bool BinaryFile::seek_to(std::int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (handle_ < 0 || !::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN)) {
        return false;
    }
    failed_ = false;
    return true;
}

bool BinaryFile::truncate_to(std::int64_t size) {
    const std::int64_t here = offset();
    LARGE_INTEGER to{};
    to.QuadPart = size;
    if (here < 0 || !::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(as_handle(handle_))) {
        return false;
    }
    to.QuadPart = here;
    return ::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN) != 0;
}

SystemCopy BinaryFile::copy_from(BinaryFile&, std::int64_t) {
    return {SystemCopy::Status::unsupported, 0};
}

bool BinaryFile::prefers_system_copy() const {
    return false;
}

}  // namespace zep
