/*
 * Keeps standard output, standard error and the progress line in order when they share a screen.
 * Output gathers in a buffer and reaches its descriptor through write_out, which takes the
 * progress line down first and stops for good after a failed write. Error text empties that buffer
 * before going out itself, or joins standard output once silence_err has redirected it. Copies
 * report through Feed, which does nothing without a progress line.
 */
#include "console/console.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "console/progress_line.h"
#include "platform/io.h"
#include "platform/startup.h"
#include "platform/terminal.h"
#include "text/utf8.h"

namespace zep {

namespace {

// The view points into `digits`, which must outlive it. The longest value, -9223372036854775808,
// takes 20 characters, so the conversion always fits.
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
      out_is_terminal_(is_terminal(out_fd)),
      err_is_terminal_(is_terminal(err_fd)),
      out_file_(identify_stream(out_fd)),
      err_file_(identify_stream(err_fd)) {
    if (out_is_terminal_) {
        progress_ = std::make_unique<ProgressLine>(out_fd, terminal_rewraps());
    }
}

// An error met in this last flush can't be read through out_error() any more; a caller that needs
// it flushes first.
Console::~Console() {
    feed_.copy_finished();
    flush();
}

void Console::out(std::string_view text) {
    // With 4000 bytes held, 200 more don't fit in 4096: the 4000 go out and the 200 start the
    // buffer afresh. A text of 4096 or more finds the buffer empty by then, so writing it directly
    // keeps the order.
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
    if (err_to_out_) {
        out(text);
        flush();
        return;
    }
    flush();
    // The flush above leaves the progress line up when nothing was held, so it is taken down here
    // as well.
    if (progress_) {
        progress_->before_output(text, err_is_terminal_);
    }
    // Standard error is the last resort: a failure there has nowhere to go.
    (void)write_all(err_fd_, text.data(), text.size());
}

void Console::err(std::int64_t number) {
    std::array<char, 24> digits;
    err(format(number, digits));
}

namespace {

// Every control character (C0, DEL, C1) and every byte that is not part of
// a well-formed UTF-8 character as '?'.
std::string terminal_safe(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8_length_at(name, at);
        const auto lead = static_cast<unsigned char>(name[at]);
        const bool c0_or_del = length == 1 && (lead < 32 || lead == 127);
        // U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 =
            length == 2 && lead == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0;
        // ESC [ 2 J comes out as "?[2J", and the pair C2 9B as a single '?'. A malformed byte has
        // length 0 and is stepped over singly, so the loop always advances.
        if (length == 0 || c0_or_del || c1) {
            shown += '?';
            at += length == 0 ? 1 : length;
        } else {
            shown.append(name, at, length);
            at += length;
        }
    }
    return shown;
}

}  // namespace

void Console::out_name(std::string_view name) {
    if (out_is_terminal_) {
        out(terminal_safe(name));
    } else {
        out(name);
    }
}

void Console::err_name(std::string_view name) {
    // Judged by the stream the message really lands on, which is standard output after a
    // redirection.
    if (err_to_out_ ? out_is_terminal_ : err_is_terminal_) {
        err(terminal_safe(name));
    } else {
        err(name);
    }
}

void Console::silence_out() {
    held_ = 0;
    // Destroying the line erases it from the screen, so this must precede pointing the descriptor
    // at the null device.
    progress_.reset();
    (void)point_at_null(out_fd_);
    out_silenced_ = true;
    out_is_terminal_ = false;
    flush_each_ = false;
    out_file_.reset();
    err_to_out_ = false;
}

void Console::silence_err() {
    (void)point_at_null(err_fd_);
    err_is_terminal_ = false;
    err_file_.reset();
    err_to_out_ = !out_silenced_;
}

void Console::flush() {
    if (held_ > 0) {
        write_out(buffer_.data(), held_);
        // Emptied even if the write failed, so out() always has room to copy into.
        held_ = 0;
    }
}

void Console::write_out(const char* data, std::size_t size) {
    if (out_error_ != 0) {
        return;
    }
    if (progress_) {
        progress_->before_output(std::string_view(data, size), true);
    }
    out_error_ = write_all(out_fd_, data, size);
}

void Console::Feed::set_chunk(std::int64_t number, std::int64_t count) {
    if (con_.progress_) {
        con_.progress_->set_chunk(number, count);
    }
}

void Console::Feed::set_run(std::int64_t total) {
    if (con_.progress_) {
        con_.progress_->set_run(total);
    }
}

void Console::Feed::copy_started(std::int64_t total) {
    // What was printed shows before the copy it announces takes its time,
    // in a pipe or a log too.
    con_.flush();
    if (con_.progress_) {
        con_.progress_->copy_started(total);
    }
}

void Console::Feed::copy_advanced(std::int64_t done) {
    if (con_.progress_ && con_.out_error_ == 0) {
        con_.progress_->copy_advanced(done);
    }
}

// Not held back by an output error, unlike copy_advanced: a line already drawn must still be
// erased.
void Console::Feed::copy_finished() {
    if (con_.progress_) {
        con_.progress_->copy_finished();
    }
}

}  // namespace zep
