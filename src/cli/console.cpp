/*
 * Gathers output in a buffer and writes it, like the error text, straight to file descriptors. On
 * a character device each out call is flushed at once; elsewhere text waits for a full buffer, a
 * flush, an err call or the destructor. err flushes first, so the two streams keep the order of
 * the calls.
 */
#include "cli/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace zep {

bool write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            // Interrupted before any byte was taken, so `p` and `size` still hold and the same
            // call is repeated.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next turn sends the other 6.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Also true of devices that are no terminal, such as /dev/null, so it is a wider test than isatty.
bool is_character_device(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// The view points into `digits`, which must outlive it. The longest 64-bit number takes 20
// characters with its sign, so 24 are enough.
std::string_view format(std::int64_t number, std::array<char, 24>& digits) {
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

}  // namespace

Console::Console(int in_fd, int out_fd, int err_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      err_fd_(err_fd),
      flush_each_(is_character_device(out_fd)),
      out_is_terminal_(::isatty(out_fd) == 1) {}

Console::~Console() {
    flush();
}

void Console::out(std::string_view text) {
    // Held text goes out first, which keeps it ahead of a large text that bypasses the buffer
    // below.
    if (held_ + text.size() > buffer_.size()) {
        flush();
    }
    if (text.size() >= buffer_.size()) {
        // Output errors (a closed pipe, a full disk) cannot be reported
        // anywhere better than the stream itself, so they are not checked.
        (void)write_all(out_fd_, text.data(), text.size());
    } else {
        std::memcpy(buffer_.data() + held_, text.data(), text.size());
        held_ += text.size();
    }
    if (flush_each_) {
        flush();
    }
}

void Console::out(std::int64_t number) {
    std::array<char, 24> digits;
    out(format(number, digits));
}

void Console::err(std::string_view text) {
    flush();
    (void)write_all(err_fd_, text.data(), text.size());
}

void Console::err(std::int64_t number) {
    std::array<char, 24> digits;
    err(format(number, digits));
}

void Console::out_name(std::string_view name) {
    if (!out_is_terminal_) {
        out(name);
        return;
    }
    std::array<char, 64> shown;
    std::size_t used = 0;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes, which a terminal would act on, show as '?'. Bytes from 128 up pass, so
        // UTF-8 names stay readable.
        shown[used++] = (byte < 32 || byte == 127) ? '?' : c;
        if (used == shown.size()) {
            out(std::string_view(shown.data(), used));
            used = 0;
        }
    }
    out(std::string_view(shown.data(), used));
}

void Console::flush() {
    if (held_ > 0) {
        (void)write_all(out_fd_, buffer_.data(), held_);
        held_ = 0;
    }
}

}  // namespace zep
