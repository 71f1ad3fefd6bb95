#include "console/console.h"

#include <charconv>
#include <cstring>
#include <string>

#include "console/utf8.h"
#include "platform/terminal.h"

namespace zep {

namespace {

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
      out_is_terminal_(is_terminal(out_fd)) {}

Console::~Console() {
    flush();
}

void Console::out(std::string_view text) {
    if (held_ + text.size() > buffer_.size()) {
        flush();
    }
    if (text.size() >= buffer_.size()) {
        write_out(text.data(), text.size());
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
    // Standard error is the last resort: a failure there has nowhere to go.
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
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8_length_at(name, at);
        const auto lead = static_cast<unsigned char>(name[at]);
        const bool c0_or_del = length == 1 && (lead < 32 || lead == 127);
        // U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 =
            length == 2 && lead == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0;
        if (length == 0 || c0_or_del || c1) {
            shown += '?';
            at += length == 0 ? 1 : length;
        } else {
            shown.append(name, at, length);
            at += length;
        }
    }
    out(shown);
}

void Console::flush() {
    if (held_ > 0) {
        write_out(buffer_.data(), held_);
        held_ = 0;
    }
}

void Console::write_out(const char* data, std::size_t size) {
    if (out_error_ != 0) {
        return;
    }
    out_error_ = write_all(out_fd_, data, size);
}

}  // namespace zep
