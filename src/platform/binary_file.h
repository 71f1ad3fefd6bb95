// A binary file over one system file, closed by its destructor.
//
// The rules callers rely on: a failed open leaves the file closed and
// failed; a later successful open clears the failure. Writing to a file that
// is closed or failed stores nothing, and a write the file system refuses
// (an error, no room, a size limit) leaves the file failed. `write_position` answers -1
// for a closed or failed output, so that such faults surface at the next
// position check instead of passing silently. There is no user-space write
// buffer: what `write_position` reports is where the file really stands.
//
// Nothing here ever waits: every open is non-blocking, and only files that
// hold bytes (ordinary files and block devices) are opened for reading.
// Pipes and sockets are refused as outputs too; other devices such as
// /dev/null may be written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file_system.h"

namespace zep {

// The identity of whatever `path` names now (following symbolic links).
std::optional<FileId> identify(const char* path);
// The identity of what descriptor `fd` writes to, where that is an ordinary
// file or a block device: what a run could harm by writing its messages
// there. Nothing for terminals, pipes and other devices.
std::optional<FileId> identify_stream(int fd);
// Whether `path` itself is a symbolic link (or, on Windows, any reparse
// point), whatever it leads to.
bool is_link(const char* path);
// What `path` reaches now, following links (FileSystem::kind_of).
FileKind kind_of(const char* path);
// Gives the file at `from` the name `to` (FileSystem::rename_file). 0, or
// the system's error.
int rename_file(const char* from, const char* to, Replace replace);
// Takes the name `path` away. 0, or the system's error.
int remove_file(const char* path);

class BinaryFile final : public OpenFile {
  public:
    BinaryFile() = default;
    ~BinaryFile() override;

    // Opens an existing ordinary file or block device for reading; never
    // creates one. Anything else (a directory, a pipe, a terminal) fails,
    // and so, with Links::refuse, does a link at the name.
    bool open_read(const char* path, Links links = Links::follow);
    // Creates a new, empty file; fails, creating and changing nothing, when
    // any file or directory of that name exists.
    bool open_create_new(const char* path);
    // Opens for writing without cutting anything, creating the file when it
    // is missing, and says what the name reached: the caller decides by that
    // identity whether the file may be replaced, then cuts it (truncate_to)
    // or closes it untouched. A pipe or socket is refused for its kind, and
    // with Links::refuse, a link at the name.
    ReopenResult open_existing(const char* path, Links links = Links::follow);
    bool close() override;

    bool is_open() const override { return handle_ >= 0; }
    // The error is kept until an open succeeds; it is 0 when the file was
    // refused for its kind (a directory, a pipe, a terminal) by the program
    // rather than by the system.
    bool failed() const override { return failed_; }
    int error() const override { return error_; }

    // A read error counts as the end of the input.
    std::size_t read(void* buffer, std::size_t size) override;
    void write(const void* buffer, std::size_t size) override;
    std::int64_t write_position() const override;
    std::int64_t size() override;
    std::optional<FileId> id() const override { return facts_.id; }
    std::int64_t link_count() const override;
    bool is_regular() const override { return facts_.regular; }
    bool holds_bytes() const override { return facts_.holds_bytes; }
    std::int64_t offset() const override;
    bool seek_to(std::int64_t position) override;
    bool truncate_to(std::int64_t size) override;
    void give_up() override;

    // The request size for the file system the file is on (copy_rules.h),
    // asked of the system once.
    CopyRule copy_rule() const override;

  private:
    // What a file is, learned once, when it is opened: its kind and its
    // identity cannot change while it is open.
    struct Facts {
        bool regular = false;
        bool holds_bytes = false;  // an ordinary file or a block device
        std::optional<FileId> id;
    };

    bool adopt(std::intptr_t handle, const Facts& facts);
    // Leaves the file closed and failed with `code` as its error.
    bool fail_open(int code);
    // Keeps the first error of the operation under way.
    void note_error(int code);
    // One read request: the bytes it gave, or 0 at the end or on an error.
    std::size_t read_some(void* buffer, std::size_t size);

    // A descriptor, or the system's handle where files are not numbered.
    std::intptr_t handle_ = -1;
    bool failed_ = false;
    int error_ = 0;
    Facts facts_;
};

}  // namespace zep
