/*
 * Plays reads, writes, seeks and truncations against bytes held in a shared node, each open with
 * its own position and failure state. Reads and writes compare their byte range with the fault
 * positions, so a fault splits a request at the byte it names. A failure sticks: reads give
 * nothing and writes store nothing until a seek clears it, while the first nonzero error code
 * stays on record.
 */
#include "support/fake_file.h"

#include <algorithm>
#include <atomic>

namespace zep::test {

std::uint64_t next_fake_serial() {
    // Far above the file numbers of the captures beside them, which wine
    // may compare by number alone.
    static std::atomic<std::uint64_t> serial{1ULL << 48};
    return ++serial;
}

namespace {

// Whether the bytes [from, from + size) hold `at`.
bool reaches(const std::optional<std::int64_t>& at, std::int64_t from, std::int64_t size) {
    // Half-open: from 10 with size 4 covers bytes 10 to 13, and 14 belongs to the next request. An
    // empty range reaches nothing.
    return at && *at >= from && *at < from + size;
}

}  // namespace

FakeFile::FakeFile(std::string bytes, FakeFaults faults)
    : FakeFile(std::make_shared<FakeNode>(
                   FakeNode{std::move(bytes), FakeKind::regular, 1, next_fake_serial()}),
               faults, {}) {}

// `node` must not be null: `read_` takes its size from it, and can do so because `node_` is
// declared, and so set, first.
FakeFile::FakeFile(std::shared_ptr<FakeNode> node, FakeFaults faults, std::function<int()> on_close)
    : node_(std::move(node)),
      faults_(faults),
      on_close_(std::move(on_close)),
      read_(node_->bytes.size(), false) {}

FilePtr FakeFile::failed_open(int code) {
    auto file = std::make_unique<FakeFile>();
    file->open_ = false;
    file->failed_ = true;
    file->error_ = code;
    return file;
}

std::int64_t FakeFile::size() {
    return open_ ? static_cast<std::int64_t>(node_->bytes.size()) : -1;
}

bool FakeFile::close() {
    if (!open_) {
        return true;
    }
    open_ = false;
    // Asked on the first close only; the file counts as closed whatever code comes back.
    if (const int code = on_close_ ? on_close_() : 0; code != 0) {
        note(code);
        return false;
    }
    return true;
}

void FakeFile::give_up() {
    open_ = false;
    failed_ = true;
}

void FakeFile::note(int code) {
    failed_ = true;
    // The first code is the cause; later ones must not hide it.
    if (error_ == 0) {
        error_ = code;
    }
}

std::size_t FakeFile::read(void* buffer, std::size_t size) {
    if (failed_ || !open_) {
        return 0;
    }
    const std::string& bytes = node_->bytes;
    // The node may have grown since, by this open's writes or another's.
    if (read_.size() < bytes.size()) {
        read_.resize(bytes.size(), false);
    }
    const auto end = static_cast<std::int64_t>(bytes.size());
    // At position 8 of 10 bytes, a request for 4 gives 2 and, being short, marks the end below.
    std::int64_t count =
        std::clamp<std::int64_t>(end - position_, 0, static_cast<std::int64_t>(size));
    bool error = false;
    // With position 0, count 10 and the fault at 4, bytes 0 to 3 are given and then the read
    // fails. A fault at or past the end is not met.
    if (reaches(faults_.read_fails_at, position_, count)) {
        count = *faults_.read_fails_at - position_;
        error = true;
    }
    for (std::int64_t k = position_; k < position_ + count; ++k) {
        const auto at = static_cast<std::size_t>(k);
        read_twice_ = read_twice_ || read_[at];
        read_[at] = true;
    }
    std::copy_n(bytes.data() + position_, count, static_cast<char*>(buffer));
    position_ += count;
    if (error) {
        note(faults_.read_error);
    } else if (static_cast<std::size_t>(count) < size) {
        failed_ = true;  // the end
    }
    return static_cast<std::size_t>(count);
}

void FakeFile::store(const char* data, std::size_t size) {
    std::string& bytes = node_->bytes;
    const auto from = static_cast<std::size_t>(position_);
    // A position beyond the end leaves a gap of zero bytes.
    if (bytes.size() < from + size) {
        bytes.resize(from + size, '\0');
    }
    std::copy_n(data, size, bytes.begin() + static_cast<std::ptrdiff_t>(from));
    const std::int64_t before = position_;
    position_ += static_cast<std::int64_t>(size);
    // Measured from where the write began: 4 bytes stored at 10 with the fault at 12 and
    // `moved_by` 1 end at 15, not 14.
    if (reaches(faults_.position_moves_at, before, static_cast<std::int64_t>(size))) {
        position_ += faults_.moved_by;
    }
}

void FakeFile::write(const void* buffer, std::size_t size) {
    // Counted before the checks, so a refused request counts too.
    ++writes_;
    if (failed_ || !open_) {
        failed_ = true;
        return;
    }
    const auto* data = static_cast<const char*>(buffer);
    // With position 10, size 8 and the fault at 13, three bytes are stored, or none without
    // `write_takes_part`.
    if (reaches(faults_.write_fails_at, position_, static_cast<std::int64_t>(size))) {
        if (faults_.write_takes_part) {
            store(data, static_cast<std::size_t>(*faults_.write_fails_at - position_));
        }
        note(faults_.write_error);
        return;
    }
    store(data, size);
}

bool FakeFile::seek_to(std::int64_t position) {
    if (faults_.seek_fails || position < 0 || !open_) {
        return false;
    }
    position_ = position;
    // `error_` is kept, so the code can still be read after the seek.
    failed_ = false;
    return true;
}

bool FakeFile::truncate_to(std::int64_t size) {
    if (faults_.truncate_fails || !open_) {
        note(kFakeTruncateError);
        return false;
    }
    node_->bytes.resize(static_cast<std::size_t>(size), '\0');
    return true;
}

std::optional<FileId> FakeFile::id() const {
    if (!open_) {
        return std::nullopt;
    }
    return FileId{kFakeVolume, node_->serial, 0};
}

CopyRule FakeFile::copy_rule() const {
    return {request};
}

}  // namespace zep::test
