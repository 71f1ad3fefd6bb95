// A file in memory that stands in for a system file, with faults keyed by
// absolute byte positions of the file: a fault happens at the same byte
// whichever way, and in however many requests, the copy gets there, so that
// two ways of copying can be held to one outcome. Its bytes may belong to a
// file of the in-memory file system, which every open of it shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zep::test {

// System error numbers the fake reports unless told otherwise; any nonzero
// values would do.
inline constexpr int kFakeReadError = 5;
inline constexpr int kFakeWriteError = 28;
inline constexpr int kFakeTruncateError = 1;

// What a name of the in-memory file system can be.
enum class FakeKind { regular, directory, fifo, block_device, character_device };

// One file, whatever names and opens reach it.
struct FakeNode {
    std::string bytes;
    FakeKind kind = FakeKind::regular;
    int links = 1;
    std::uint64_t serial = 0;  // its number on the fake volume
};

// The volume every fake file is on: no real one has that number.
inline constexpr std::uint64_t kFakeVolume = 0xFA4E00000000FA4EULL;

struct FakeFaults {
    // A read that reaches this byte gives the bytes before it and fails.
    std::optional<std::int64_t> read_fails_at;
    int read_error = kFakeReadError;
    // A write that reaches this byte fails, having stored the bytes before
    // it (`write_takes_part`) or nothing of that write.
    std::optional<std::int64_t> write_fails_at;
    bool write_takes_part = true;
    int write_error = kFakeWriteError;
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

class FakeFile final : public OpenFile {
  public:
    // A file of its own, open.
    explicit FakeFile(std::string bytes = {}, FakeFaults faults = {});
    // An open of `node`; `on_close` says the error its close reports, or 0.
    FakeFile(std::shared_ptr<FakeNode> node, FakeFaults faults, std::function<int()> on_close);
    // An open that failed with `code`: closed, and failed.
    static FilePtr failed_open(int code);

    std::size_t read(void* buffer, std::size_t size) override;
    void write(const void* buffer, std::size_t size) override;
    std::int64_t write_position() const override { return failed_ || !open_ ? -1 : position_; }
    std::int64_t offset() const override { return position_; }
    bool seek_to(std::int64_t position) override;
    bool truncate_to(std::int64_t size) override;
    bool failed() const override { return failed_; }
    int error() const override { return error_; }
    std::optional<FileId> id() const override;
    bool is_regular() const override { return faults_.regular && node_->kind == FakeKind::regular; }
    bool holds_bytes() const override {
        return is_regular() || node_->kind == FakeKind::block_device;
    }
    CopyRule copy_rule() const override;
    bool is_open() const override { return open_; }
    std::int64_t size() override;
    std::int64_t link_count() const override { return node_->links; }
    bool close() override;
    void give_up() override;

    // Faults from now on (the file's preparation may need a seek).
    void set_faults(const FakeFaults& faults) { faults_ = faults; }

    // The file's bytes now.
    const std::string& bytes() const { return node_->bytes; }
    // Whether any byte was read more than once.
    bool read_twice() const { return read_twice_; }
    // How many write requests the file was given.
    int writes() const { return writes_; }

    // How the copy is to ask this file: the request size.
    std::int64_t request = 1 << 19;

  private:
    void note(int code);
    void store(const char* data, std::size_t size);

    std::shared_ptr<FakeNode> node_;
    FakeFaults faults_;
    std::function<int()> on_close_;
    bool open_ = true;
    std::int64_t position_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool read_twice_ = false;
    std::vector<bool> read_;
    int writes_ = 0;
};

// A number no other fake file has.
std::uint64_t next_fake_serial();

}  // namespace zep::test
