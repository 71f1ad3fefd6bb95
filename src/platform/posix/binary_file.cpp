#include "platform/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/copy_rules.h"
#include "platform/io.h"

namespace zep {

namespace {

// Readable and writable for everyone the umask allows, like any new file.
constexpr mode_t kCreateMode = 0666;

// O_NONBLOCK so that opening a pipe or a device never waits for a peer;
// O_NOCTTY so that opening a terminal never makes it ours.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

FileId id_of(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
}

constexpr decltype(statfs::f_type) kTmpfsMagic = 0x01021994;

int as_fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool keeps_bytes(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

// Where the same fstat serves to choose the file and to describe it.
template <typename Facts>
Facts facts_of(const struct stat& st) {
    return {S_ISREG(st.st_mode), keeps_bytes(st), id_of(st)};
}

bool is_stream(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Reads and writes block as usual once the file is known to be fit.
bool make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The tail the opens share: what the descriptor reached, and blocking I/O
// again (it was opened non-blocking so that the open itself never waits).
// The error where either fails, with the descriptor closed; else 0.
int examine(int fd, struct stat& st) {
    if (::fstat(fd, &st) != 0 || !make_blocking(fd)) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return 0;
}

// An error that only says the file is of a kind the program refuses: a
// directory, or a socket (ENXIO), whose refusal is the program's own.
int system_error(int code) {
    return code == EISDIR || code == ENXIO ? 0 : code;
}

}  // namespace

std::optional<FileId> identify(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return std::nullopt;
    }
    return id_of(st);
}

std::optional<FileId> identify_stream(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !keeps_bytes(st)) {
        return std::nullopt;
    }
    return id_of(st);
}

bool is_link(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

FileKind kind_of(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return FileKind::missing;
    }
    if (S_ISREG(st.st_mode)) {
        return FileKind::file;
    }
    if (S_ISDIR(st.st_mode)) {
        return FileKind::directory;
    }
    if (S_ISFIFO(st.st_mode)) {
        return FileKind::fifo;
    }
    if (S_ISSOCK(st.st_mode)) {
        return FileKind::socket;
    }
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileKind::device : FileKind::other;
}

int rename_file(const char* from, const char* to, Replace replace) {
    if (replace == Replace::existing) {
        return ::rename(from, to) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: a second name made only where none
    // is, then the first taken away.
    if (::link(from, to) != 0) {
        return errno;
    }
    return ::unlink(from) == 0 ? 0 : errno;
}

int remove_file(const char* path) {
    return ::unlink(path) == 0 ? 0 : errno;
}

bool BinaryFile::close() {
    if (handle_ < 0) {
        return true;
    }
    const int fd = as_fd(handle_);
    handle_ = -1;
    facts_ = {};
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd) == 0 || errno == EINTR) {
        return true;
    }
    note_error(errno);
    return false;
}

bool BinaryFile::open_read(const char* path, Links links) {
    const int fd = ::open(path, O_RDONLY | kOpenFlags | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        return fail_open(system_error(errno));
    }
    struct stat st {};
    if (const int error = examine(fd, st); error != 0) {
        return fail_open(error);
    }
    if (!keeps_bytes(st)) {
        ::close(fd);
        return fail_open(0);
    }
    // Both readers go strictly forward; let the kernel read ahead.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return adopt(fd, facts_of<Facts>(st));
}

bool BinaryFile::open_create_new(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, kCreateMode);
    if (fd < 0) {
        return fail_open(system_error(errno));
    }
    struct stat st {};
    if (const int error = examine(fd, st); error != 0) {
        return fail_open(error);
    }
    return adopt(fd, facts_of<Facts>(st));
}

ReopenResult BinaryFile::open_existing(const char* path, Links links) {
    // No O_TRUNC: the identity of what was reached must be checked before a
    // single byte of it is lost.
    const int no_follow = links == Links::refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path, O_WRONLY | O_CREAT | kOpenFlags | no_follow, kCreateMode);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP && links == Links::refuse && is_link(path)) {
            fail_open(0);
            return {Reopen::link, {}};
        }
        fail_open(system_error(error));
        return {Reopen::failed, {}};
    }
    struct stat st {};
    if (const int error = examine(fd, st); error != 0) {
        fail_open(error);
        return {Reopen::failed, {}};
    }
    const FileId reached = id_of(st);
    // A pipe would take the chunk away to whoever reads it: refused for its
    // kind.
    if (is_stream(st)) {
        ::close(fd);
        fail_open(0);
        return {Reopen::failed, reached};
    }
    adopt(fd, facts_of<Facts>(st));
    return {Reopen::opened, reached};
}

std::size_t BinaryFile::read_some(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(as_fd(handle_), buffer, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            note_error(errno);
        }
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

void BinaryFile::write(const void* buffer, std::size_t size) {
    if (handle_ < 0 || failed_) {
        failed_ = true;
        return;
    }
    if (const int error = write_all(as_fd(handle_), buffer, size); error != 0) {
        note_error(error);
        failed_ = true;
    }
}

std::int64_t BinaryFile::write_position() const {
    if (handle_ < 0 || failed_) {
        return -1;
    }
    return ::lseek(as_fd(handle_), 0, SEEK_CUR);
}

std::int64_t BinaryFile::size() {
    if (handle_ < 0) {
        return -1;
    }
    const int fd = as_fd(handle_);
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0 || ::lseek(fd, here, SEEK_SET) < 0) {
        return -1;
    }
    return end;
}

std::int64_t BinaryFile::link_count() const {
    struct stat st {};
    if (handle_ < 0 || ::fstat(as_fd(handle_), &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_nlink);
}

std::int64_t BinaryFile::offset() const {
    return handle_ < 0 ? -1 : ::lseek(as_fd(handle_), 0, SEEK_CUR);
}

bool BinaryFile::seek_to(std::int64_t position) {
    if (handle_ < 0 || ::lseek(as_fd(handle_), position, SEEK_SET) != position) {
        return false;
    }
    failed_ = false;
    return true;
}

bool BinaryFile::truncate_to(std::int64_t size) {
    if (handle_ >= 0 && ::ftruncate(as_fd(handle_), size) == 0) {
        return true;
    }
    note_error(handle_ >= 0 ? errno : EBADF);
    return false;
}

CopyRule BinaryFile::copy_rule() const {
    struct statfs fs {};
    const bool tmpfs =
        handle_ >= 0 && ::fstatfs(as_fd(handle_), &fs) == 0 && fs.f_type == kTmpfsMagic;
    return measured_or_forced(tmpfs ? kTmpfs : kOtherFileSystems);
}

}  // namespace zep
