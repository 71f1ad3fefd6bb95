// What the copy, the header I/O and the operations need of an open file,
// as one interface: the system's file implements it (binary_file.h), and
// the tests put a fake in its place to make any fault happen at any byte.
//
// The rules every implementation keeps: a write stores all of its bytes or
// fails the file, keeping what the system took; a read gives as many bytes
// as the file holds, and its end or an error fails the file; `write_position` is -1
// for a failed or closed output, so that a fault shows at the next position
// check; `seek_to` clears a failure, as a reread needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

// How the copy is best asked of a file's system, measured per file system
// (bench/sweep.sh, bench/checksums.sh): the size of each read and write,
// and how many request buffers the copy and the hashing threads share.
struct CopyRule {
    std::int64_t request;
    std::int64_t slots = 2;
};

class File {
  public:
    File() = default;
    virtual ~File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads up to `size` bytes, as many as the file holds.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
    // Stores all of `size` bytes or fails the file.
    virtual void write(const void* buffer, std::size_t size) = 0;
    // Position of an output in bytes from its start, or -1 once it failed.
    virtual std::int64_t write_position() const = 0;
    // Where the file stands, failed or not; -1 when it cannot be sought.
    virtual std::int64_t offset() const = 0;
    // Moves to an absolute position and clears the file's end and failure.
    virtual bool seek_to(std::int64_t position) = 0;
    // Cuts an output to `size` bytes, leaving its position where it was.
    virtual bool truncate_to(std::int64_t size) = 0;
    virtual bool failed() const = 0;
    // The first system error of the failed operation, or 0 (see error_text).
    virtual int error() const = 0;
    virtual std::optional<FileId> id() const = 0;
    virtual bool is_regular() const = 0;
    // An ordinary file or a block device: a file whose bytes stay.
    virtual bool holds_bytes() const = 0;
    // How a copy into this file is best made.
    virtual CopyRule copy_rule() const = 0;
};

}  // namespace zep
