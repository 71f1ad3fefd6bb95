/*
 * Carries out the file queries and BinaryFile on Win32 handles, with paths turned into wide
 * strings by native_path. An open first gathers facts from the handle itself, then either adopts
 * it or closes it and reports through fail_open. Reads, writes and seeks work on the stored
 * handle_, where a negative value means that nothing is open. A write error sets failed_, after
 * which further writes do nothing; a successful seek_to clears it.
 */
#include "platform/binary_file.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

#include "platform/copy_rules.h"
#include "platform/names.h"
#include "platform/windows/file_rules.h"
#include "platform/windows/io.h"
#include "platform/windows/text.h"
#include "text/device_names.h"

namespace zep {

namespace {

std::intptr_t as_value(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// Others may read, write, rename or delete the file while it is open here. Without the write
// share, opening for reading a file that is already open for writing would fail.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and the 128-bit file ID where the file system gives one, else
// the 64-bit index. A file ID of 0 means unknown and matches nothing.
std::optional<FileId> id_of(HANDLE handle) {
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        FileId id;
        id.volume = info.VolumeSerialNumber;
        // The 16 identifier bytes are split in two: bytes 0 to 7 go to file_low, bytes 8 to 15 to
        // file_high.
        std::copy_n(info.FileId.Identifier, 8, reinterpret_cast<unsigned char*>(&id.file_low));
        std::copy_n(info.FileId.Identifier + 8, 8, reinterpret_cast<unsigned char*>(&id.file_high));
        return id;
    }
    BY_HANDLE_FILE_INFORMATION basic{};
    if (!::GetFileInformationByHandle(handle, &basic)) {
        return std::nullopt;
    }
    // A high part of 1 and a low part of 2 give 4294967298. The cast comes before the shift
    // because a 32-bit DWORD cannot be shifted by 32 bits.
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
    // A directory's handle also reports the disk type, so it has to be ruled out separately.
    return ::GetFileType(handle) == FILE_TYPE_DISK && !is_directory(handle);
}

// What an open handle is, asked once. Only disk files hold bytes here.
template <typename Facts>
Facts facts_of(HANDLE handle) {
    const bool disk = is_disk_file(handle);
    return {disk, disk, id_of(handle)};
}

DWORD attributes_of(const char* path) {
    return ::GetFileAttributesW(native_path(path).c_str());
}

// What a failed open says: nothing for a directory, which is refused for
// its kind rather than by the system; the system's error otherwise.
int open_error(DWORD error, DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too: without the first test a
    // missing path would pass for a directory and its error would be lost.
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return directory ? 0 : static_cast<int>(error);
}

}  // namespace

std::optional<FileId> identify_stream(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE || !is_disk_file(handle)) {
        return std::nullopt;
    }
    auto id = id_of(handle);
    // Only a stream's id gets this mark; identify returns its id as it came, even with a volume of
    // 0.
    if (id && id->volume == 0) {
        id->any_volume = true;
    }
    return id;
}

bool is_link(const char* path) {
    return is_reparse_point(attributes_of(path));
}

FileKind kind_of(const char* path) {
    const std::string_view name(path);
    const std::size_t separator = name.find_last_of(path_separators());
    // The last part of the path is tested before the disk is asked, since Windows takes a name
    // such as NUL for the device even behind a directory.
    if (is_windows_device_name(
            name.substr(separator == std::string_view::npos ? 0 : separator + 1))) {
        return FileKind::device;
    }
    const DWORD attributes = attributes_of(path);
    // Whatever keeps the attributes from being read counts as missing here, a refused access
    // included.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FileKind::missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::file;
}

std::optional<FileId> identify(const char* path) {
    // No access rights are asked for, which is enough to query the id. Backup semantics let
    // directories be opened as well, and a link is followed, so the id is its target's.
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), 0, kShare, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto id = id_of(handle);
    ::CloseHandle(handle);
    return id;
}

int rename_file(const char* from, const char* to, Replace replace) {
    // Without the replace flag an existing target makes the call fail. Copying is not allowed
    // either, so a file is never moved to another volume by a copy.
    return ::MoveFileExW(native_path(from).c_str(), native_path(to).c_str(),
                         replace == Replace::existing ? MOVEFILE_REPLACE_EXISTING : 0)
               ? 0
               : static_cast<int>(::GetLastError());
}

int remove_file(const char* path) {
    return ::DeleteFileW(native_path(path).c_str()) ? 0 : static_cast<int>(::GetLastError());
}

bool BinaryFile::close() {
    if (handle_ < 0) {
        return true;
    }
    const HANDLE handle = as_handle(handle_);
    // The members are cleared before the handle is closed, so the object counts as closed even
    // when CloseHandle fails, and a second close() returns true without touching the old handle.
    handle_ = -1;
    facts_ = {};
    if (::CloseHandle(handle) != 0) {
        return true;
    }
    note_error(static_cast<int>(::GetLastError()));
    return false;
}

bool BinaryFile::open_read(const char* path, Links links) {
    const DWORD flags =
        FILE_FLAG_SEQUENTIAL_SCAN | (links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), GENERIC_READ, kShare, nullptr,
                                        OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Saved at once, because attributes_of makes a system call of its own that may overwrite
        // the last error.
        const DWORD error = ::GetLastError();
        return fail_open(open_error(error, attributes_of(path)));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The link test asks the open handle, not the path, so a name exchanged after the open cannot
    // change the answer.
    const bool link = links == Links::refuse && ::GetFileInformationByHandle(handle, &info) &&
                      is_reparse_point(info.dwFileAttributes);
    const Facts facts = facts_of<Facts>(handle);
    if (link || !facts.regular) {
        ::CloseHandle(handle);
        return fail_open(0);
    }
    return adopt(as_value(handle), facts);
}

bool BinaryFile::open_create_new(const char* path) {
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), GENERIC_WRITE, kShare, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return fail_open(static_cast<int>(create_new_error(error, attributes_of(path))));
    }
    return adopt(as_value(handle), facts_of<Facts>(handle));
}

ReopenResult BinaryFile::open_existing(const char* path, Links links) {
    // Not truncated: the identity of what was reached must be checked before
    // a single byte of it is lost. A reparse point is opened as itself where
    // links are refused, so that it can be seen.
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // OPEN_ALWAYS creates the file where the name is free and otherwise opens it with its contents
    // intact.
    const HANDLE handle = ::CreateFileW(native_path(path).c_str(), GENERIC_WRITE, kShare, nullptr,
                                        OPEN_ALWAYS, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = attributes_of(path);
        // A junction or a directory link cannot be opened this way without backup semantics, so
        // here the attributes of the name must tell that it is a link.
        if (links == Links::refuse && is_reparse_point(attributes)) {
            fail_open(0);
            return {Reopen::link, {}};
        }
        fail_open(open_error(error, attributes));
        return {Reopen::failed, {}};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (links == Links::refuse && ::GetFileInformationByHandle(handle, &info) &&
        is_reparse_point(info.dwFileAttributes)) {
        ::CloseHandle(handle);
        fail_open(0);
        return {Reopen::link, {}};
    }
    const Facts facts = facts_of<Facts>(handle);
    // An id that could not be read becomes the all-zero FileId, which matches nothing.
    const FileId reached = facts.id.value_or(FileId{});
    // A pipe would take the chunk away to whoever reads it: refused for its
    // kind.
    if (::GetFileType(handle) == FILE_TYPE_PIPE) {
        ::CloseHandle(handle);
        fail_open(0);
        return {Reopen::failed, reached};
    }
    // Devices other than pipes are adopted too, although open_read would refuse them.
    adopt(as_value(handle), facts);
    return {Reopen::opened, reached};
}

std::size_t BinaryFile::read_some(void* buffer, std::size_t size) {
    // ReadFile takes a 32-bit count: uncapped, a request of exactly 4 GiB would be cast to 0. A
    // larger request is cut to 1 GiB, so the caller must expect fewer bytes than it asked for.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(as_handle(handle_), buffer, ask, &n, nullptr)) {
        // Both the end of the file and an error return 0; only an error is noted.
        if (const DWORD error = ::GetLastError(); error != ERROR_HANDLE_EOF) {
            note_error(static_cast<int>(error));
        }
        return 0;
    }
    return n;
}

void BinaryFile::write(const void* buffer, std::size_t size) {
    // After one failed write the later ones are skipped, so no bytes land behind a gap. Writing
    // with nothing open counts as a failure too.
    if (handle_ < 0 || failed_) {
        failed_ = true;
        return;
    }
    if (const DWORD error = write_handle_raw(as_handle(handle_), buffer, size); error != 0) {
        note_error(static_cast<int>(error));
        failed_ = true;
    }
}

std::int64_t BinaryFile::write_position() const {
    return failed_ ? -1 : offset();
}

std::int64_t BinaryFile::size() {
    if (handle_ < 0) {
        return -1;
    }
    LARGE_INTEGER here{}, end{}, zero{};
    // The position is read, moved to the end and put back: at 100 in a file of 5000 bytes this
    // returns 5000 and the next read still starts at 100.
    if (!::SetFilePointerEx(as_handle(handle_), zero, &here, FILE_CURRENT) ||
        !::SetFilePointerEx(as_handle(handle_), zero, &end, FILE_END) ||
        !::SetFilePointerEx(as_handle(handle_), here, nullptr, FILE_BEGIN)) {
        return -1;
    }
    return end.QuadPart;
}

std::int64_t BinaryFile::link_count() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle_ < 0 || !::GetFileInformationByHandle(as_handle(handle_), &info)) {
        return 0;
    }
    return info.nNumberOfLinks;
}

std::int64_t BinaryFile::offset() const {
    LARGE_INTEGER here{}, zero{};
    // A move by zero from the current position changes nothing and reports where the file stands.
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
    // A new position makes the file writable again after a failed write.
    failed_ = false;
    return true;
}

bool BinaryFile::truncate_to(std::int64_t size) {
    const std::int64_t here = offset();
    LARGE_INTEGER to{};
    to.QuadPart = size;
    // SetEndOfFile cuts at the file pointer, so the pointer goes to the new size first and returns
    // afterwards. Cut to 100 while standing at 300, the file ends at 100 and the pointer is again
    // at 300, past the end.
    if (here < 0 || !::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(as_handle(handle_))) {
        note_error(here < 0 ? ERROR_INVALID_HANDLE : static_cast<int>(::GetLastError()));
        return false;
    }
    to.QuadPart = here;
    return ::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN) != 0;
}

CopyRule BinaryFile::copy_rule() const {
    // NTFS was not measured; it gets what file systems not measured get.
    return measured_or_forced(kOtherFileSystems);
}

}  // namespace zep
