// A file in memory that stands in for a system file, with faults keyed by
// absolute byte positions of the file: a fault happens at the same byte
// whichever way, and in however many requests, the copy gets there, so that
// two ways of copying can be held to one outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace zep::test {

// System error numbers the fake reports; any nonzero values would do.
inline constexpr int kFakeReadError = 5;
inline constexpr int kFakeWriteError = 28;
inline constexpr int kFakeTruncateError = 1;

struct FakeFaults {
    // A read that reaches this byte gives the bytes before it and fails.
    std::optional<std::int64_t> read_fails_at;
    // A write that reaches this byte fails, having stored the bytes before
    // it (`write_takes_part`) or nothing of that write.
    std::optional<std::int64_t> write_fails_at;
    bool write_takes_part = true;
    // Each write that crosses this byte leaves the position `moved_by`
    // further on, as another writer of the file would.
    std::optional<std::int64_t> position_moves_at;
    std::int64_t moved_by = 1;
    bool truncate_fails = false;
    bool seek_fails = false;
    // The file's kind: not ordinary is a device that takes what it is
    // written.
    bool regular = true;
};

class FakeFile final : public File {
  public:
    explicit FakeFile(std::string bytes = {}, FakeFaults faults = {});

    std::size_t read(void* buffer, std::size_t size) override;
    void write(const void* buffer, std::size_t size) override;
    std::int64_t write_position() const override { return failed_ ? -1 : position_; }
    std::int64_t offset() const override { return position_; }
    bool seek_to(std::int64_t position) override;
    bool truncate_to(std::int64_t size) override;
    bool failed() const override { return failed_; }
    int error() const override { return error_; }
    std::optional<FileId> id() const override;
    bool is_regular() const override { return faults_.regular; }
    bool holds_bytes() const override { return faults_.regular; }
    CopyRule copy_rule() const override;

    // Faults from now on (the file's preparation may need a seek).
    void set_faults(const FakeFaults& faults) { faults_ = faults; }

    // The file's bytes now.
    const std::string& bytes() const { return bytes_; }
    // Whether any byte was read more than once.
    bool read_twice() const { return read_twice_; }
    // How many write requests the file was given.
    int writes() const { return writes_; }

    // How the copy is to ask this file: the request size.
    std::int64_t request = 1 << 19;

  private:
    void note(int code);
    void store(const char* data, std::size_t size);

    std::string bytes_;
    FakeFaults faults_;
    std::int64_t position_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool read_twice_ = false;
    std::vector<bool> read_;
    int writes_ = 0;
    std::uint64_t serial_;
};

}  // namespace zep::test
