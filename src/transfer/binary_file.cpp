#include "transfer/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zep {

namespace {

// Readable and writable for everyone the umask allows, like any new file.
constexpr mode_t kCreateMode = 0666;

}  // namespace

std::optional<FileId> identify(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return std::nullopt;
    }
    return FileId{st.st_dev, st.st_ino};
}

BinaryFile::~BinaryFile() {
    close();
}

void BinaryFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool BinaryFile::adopt(int fd) {
    close();
    fd_ = fd;
    failed_ = fd < 0;
    return !failed_;
}

bool BinaryFile::open_read(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Both readers go strictly forward; let the kernel read ahead.
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return adopt(fd);
}

bool BinaryFile::open_create_new(const char* path) {
    return adopt(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode));
}

bool BinaryFile::open_truncate(const char* path, std::span<const FileId> protect,
                               bool* hit_protected) {
    if (hit_protected != nullptr) {
        *hit_protected = false;
    }
    // Open without O_TRUNC first: the identity of what was reached must be
    // checked before a single byte of it is lost.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, kCreateMode);
    if (fd < 0) {
        return adopt(-1);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return adopt(-1);
    }
    const FileId reached{st.st_dev, st.st_ino};
    if (std::find(protect.begin(), protect.end(), reached) != protect.end()) {
        ::close(fd);
        if (hit_protected != nullptr) {
            *hit_protected = true;
        }
        return adopt(-1);
    }
    // Devices such as /dev/null cannot be truncated, and O_TRUNC ignores
    // them as well; only ordinary files have a length to cut.
    if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return adopt(-1);
    }
    return adopt(fd);
}

std::size_t BinaryFile::read(void* buffer, std::size_t size) {
    if (fd_ < 0 || failed_) {
        return 0;
    }
    char* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd_, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            break;
        }
        if (n == 0) {
            failed_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void BinaryFile::write(const void* buffer, std::size_t size) {
    if (fd_ < 0 || failed_) {
        failed_ = true;
        return;
    }
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed_ = true;
            return;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::int64_t BinaryFile::tell() const {
    if (fd_ < 0 || failed_) {
        return -1;
    }
    return ::lseek(fd_, 0, SEEK_CUR);
}

std::int64_t BinaryFile::size() {
    struct stat st {};
    // A directory can be opened and sought, but it has no bytes to give.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        return -1;
    }
    off_t here = ::lseek(fd_, 0, SEEK_CUR);
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (here < 0 || end < 0 || ::lseek(fd_, here, SEEK_SET) < 0) {
        return -1;
    }
    return end;
}

std::optional<FileId> BinaryFile::id() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return std::nullopt;
    }
    return FileId{st.st_dev, st.st_ino};
}

}  // namespace zep
