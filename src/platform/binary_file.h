// A binary file over one system file, closed by its destructor.
//
// The rules callers rely on: a failed open leaves the file closed and
// failed; a later successful open clears the failure. Writing to a file that
// is closed or failed stores nothing, and a write the file system refuses
// (an error, no room, a size limit) leaves the file failed. `tell` answers -1
// for a closed or failed output, so that such faults surface at the next
// position check instead of passing silently. There is no user-space write
// buffer: what `tell` reports is where the file really stands.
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

namespace zep {

// What identifies a file regardless of the name it was reached by: the
// volume, and the file's number on it. A file number of 0 is unknown (some
// network file systems report it) and matches nothing, so that it can never
// cause a false refusal.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t file_low = 0;
    std::uint64_t file_high = 0;
    // The system did not say which volume (wine, for a standard stream it
    // was handed): the file number alone decides, which can only err
    // towards a refusal.
    bool any_volume = false;

    bool known() const { return file_low != 0 || file_high != 0; }
};

// Whether two identities are one file. Not an operator==: two unknown
// identities are equal values, but never the same file.
inline bool same_file(const FileId& a, const FileId& b) {
    return a.known() && (a.volume == b.volume || a.any_volume || b.any_volume) &&
           a.file_low == b.file_low && a.file_high == b.file_high;
}

// Whether `id` is one of `ids`.
inline bool any_same_file(std::span<const FileId> ids, const FileId& id) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](const FileId& other) { return same_file(other, id); });
}

// The identity of whatever `path` names now (following symbolic links).
std::optional<FileId> identify(const char* path);
// The identity of what descriptor `fd` writes to, where that is an ordinary
// file or a block device: what a run could harm by writing its messages
// there. Nothing for terminals, pipes and other devices.
std::optional<FileId> identify_stream(int fd);
// Whether `path` itself is a symbolic link (or, on Windows, any reparse
// point), whatever it leads to.
bool is_link(const char* path);

// System error codes as BinaryFile::error() gives them: errno, or
// GetLastError() on Windows; 0 for none.
//
// The system's own words for `code`: strerror's in the C locale, or
// FormatMessage's without its line end and full stop.
std::string error_text(int code);
// Whether `code` says only that the file is not there.
bool is_missing(int code);
// Whether `code` says that a create-new open found the name taken.
bool is_name_taken(int code);

// How a reopen of an existing name ended.
enum class Reopen {
    opened,
    failed,
    link,  // the name is a link, and links were not to be followed
};

// Whether a reopen may write through a symbolic link at the name.
enum class Links { follow, refuse };

struct ReopenResult {
    Reopen status;
    FileId reached;  // what the name led to, when it was opened at all
};

// How the copy is best asked of a file's system, measured per file system
// (the README's Performance section, bench/sweep.sh): the size of each read
// and write, and whether the system's own copy (copy_file_range) is used.
struct CopyRule {
    std::int64_t request;
    bool system_copy;
};
// How a copy inside the system ended.
struct SystemCopy {
    enum class Status {
        copied,
        unsupported,  // the system cannot do it for these files: copy by hand
        failed,       // an error on either side: the outcome is not known
    };
    Status status;
    std::int64_t bytes;
};

class BinaryFile {
  public:
    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens an existing ordinary file or block device for reading; never
    // creates one. Anything else (a directory, a pipe, a terminal) fails.
    bool open_read(const char* path);
    // Creates a new, empty file; fails, creating and changing nothing, when
    // any file or directory of that name exists.
    bool open_create_new(const char* path);
    // Opens for writing without cutting anything, creating the file when it
    // is missing, and says what the name reached: the caller decides by that
    // identity whether the file may be replaced, then cuts it (truncate_to)
    // or closes it untouched. A pipe or socket is refused for its kind, and
    // with Links::refuse, a link at the name.
    ReopenResult open_existing(const char* path, Links links = Links::follow);
    // Closes the file; false when the system reports that data written to
    // it was lost (a delayed write error), so an output must check it.
    bool close();

    bool is_open() const { return handle_ >= 0; }
    bool failed() const { return failed_; }
    // The first system error of the failed operation (see error_text), kept
    // until an open succeeds; 0 when none failed, or when the file was
    // refused for its kind (a directory, a pipe, a terminal) by the program
    // rather than by the system.
    int error() const { return error_; }

    // Reads up to `size` bytes, as many as the file holds; a read error
    // counts as the end of the input and fails the file.
    std::size_t read(void* buffer, std::size_t size);
    // Stores all of `size` bytes or fails the file.
    void write(const void* buffer, std::size_t size);
    // Position of an output in bytes from its start, or -1 (see above).
    std::int64_t tell() const;
    // Size of an input, learned by seeking to its end and back to where it
    // stood; -1 when the file cannot be sought.
    std::int64_t size();
    std::optional<FileId> id() const;
    bool is_regular() const;
    // An ordinary file or a block device: a file whose bytes stay.
    bool holds_bytes() const;

    // For a copy that must leave exactly what a slower one would have left:
    // where the file stands, failed or not (-1 when it is closed or cannot
    // be sought); moving to an absolute position, which clears an input's
    // end and failure as a reread would need; cutting an output to a size.
    std::int64_t offset() const;
    bool seek_to(std::int64_t position);
    bool truncate_to(std::int64_t size);
    // Ends the use of a file whose preparation failed: it is closed and
    // failed, keeping its error, so that it stores nothing more.
    void give_up();

    // Copies up to `count` bytes from where `in` stands to where this file
    // stands, inside the system and without a buffer, moving both. Fewer
    // bytes than asked are no fault; 0 means the input has ended.
    SystemCopy copy_from(BinaryFile& in, std::int64_t count);
    // How a copy into this file is best made.
    CopyRule copy_rule() const;

  private:
    bool adopt(std::intptr_t handle);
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
};

}  // namespace zep
