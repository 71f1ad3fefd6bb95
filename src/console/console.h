// The three standard streams as the program uses them.
//
// Standard error is unbuffered. Standard output is written out after every
// insertion when it was a character device at start-up (so a question is on
// screen before its key is read), and otherwise held in a buffer that is
// written out when full, before any insertion into standard error, before
// anything that takes time (a copy, a chunk's check, the wait for a key),
// and at the end of the run. That keeps both streams in the order they were
// produced when they share one file or console, and shows a script each
// chunk's line as that chunk starts; a question goes out only once its key
// is awaited.
#pragma once

#include <array>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/progress.h"
#include "platform/binary_file.h"

namespace zep {

class ProgressLine;

class Console {
  public:
    // Takes the descriptors without owning them; decides the flushing rule
    // and the terminal rendering from what the descriptors are right now.
    Console(int in_fd, int out_fd, int err_fd);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void out(std::string_view text);
    void out(std::int64_t number);
    void err(std::string_view text);
    void err(std::int64_t number);
    // A char would be printed as its number: out('x') is 120.
    template <typename T>
    requires std::same_as<T, char>
    void out(T) = delete;
    template <typename T>
    requires std::same_as<T, char>
    void err(T) = delete;

    // A file name that came from a chunk header. On a terminal it is read as
    // UTF-8, and every control character (C0, DEL, C1) and every byte that
    // is not part of a well-formed character is shown as '?', so that a
    // crafted name cannot send escape sequences. Elsewhere the bytes go out
    // as they are.
    void out_name(std::string_view name);
    // The same rule on standard error.
    void err_name(std::string_view name);

    // Whether standard output or error writes to the file `id`: a file the
    // run must not harm with its own messages. Learned when the console was
    // made, before the first byte of output.
    bool out_is(const FileId& id) const { return out_file_ && same_file(*out_file_, id); }
    bool err_is(const FileId& id) const { return err_file_ && same_file(*err_file_, id); }
    // Ends all writing to standard output: what it holds is dropped unwritten
    // and its descriptor goes to the null device.
    void silence_out();
    // The same for standard error; its messages go to standard output from
    // then on, unless that is silenced too.
    void silence_err();

    // Writes out whatever standard output still holds.
    void flush();
    // The error of the first write to standard output that failed, or 0.
    // Standard output is not written again after it: what follows a gap
    // would mislead.
    int out_error() const { return out_error_; }

    // Where the run's copies report: the progress line on a terminal,
    // nothing elsewhere, and nothing more once standard output has failed
    // (what follows a gap would mislead). What was printed goes out before
    // each copy, in a pipe or a log too.
    Progress& progress() { return feed_; }

    int in_fd() const { return in_fd_; }
    bool out_is_terminal() const { return out_is_terminal_; }

  private:
    void write_out(const char* data, std::size_t size);

    int in_fd_;
    int out_fd_;
    int err_fd_;
    bool flush_each_;
    bool out_is_terminal_;
    int out_error_ = 0;
    std::size_t held_ = 0;
    std::array<char, 4096> buffer_{};

    bool err_is_terminal_;
    std::optional<FileId> out_file_;
    std::optional<FileId> err_file_;
    bool out_silenced_ = false;
    bool err_to_out_ = false;
    // On a terminal only: the line, and its hook before other output.
    std::unique_ptr<ProgressLine> progress_;

    class Feed final : public Progress {
      public:
        explicit Feed(Console& con) : con_(con) {}
        void set_chunk(std::int64_t number, std::int64_t count) override;
        void set_run(std::int64_t total) override;
        void copy_started(std::int64_t total) override;
        void copy_advanced(std::int64_t done) override;
        void copy_finished() override;

      private:
        Console& con_;
    };
    Feed feed_{*this};
};

}  // namespace zep
