#include "support/fake_file.h"

#include <algorithm>
#include <atomic>

namespace zep::test {

namespace {

std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// Whether the bytes [from, from + size) hold `at`.
bool reaches(const std::optional<std::int64_t>& at, std::int64_t from, std::int64_t size) {
    return at && *at >= from && *at < from + size;
}

}  // namespace

FakeFile::FakeFile(std::string bytes, FakeFaults faults)
    : bytes_(std::move(bytes)),
      faults_(faults),
      read_(bytes_.size(), false),
      serial_(next_serial()) {}

void FakeFile::note(int code) {
    failed_ = true;
    if (error_ == 0) {
        error_ = code;
    }
}

std::size_t FakeFile::read(void* buffer, std::size_t size) {
    if (failed_) {
        return 0;
    }
    const auto end = static_cast<std::int64_t>(bytes_.size());
    std::int64_t count =
        std::clamp<std::int64_t>(end - position_, 0, static_cast<std::int64_t>(size));
    bool error = false;
    if (reaches(faults_.read_fails_at, position_, count)) {
        count = *faults_.read_fails_at - position_;
        error = true;
    }
    for (std::int64_t k = position_; k < position_ + count; ++k) {
        const auto at = static_cast<std::size_t>(k);
        read_twice_ = read_twice_ || read_[at];
        read_[at] = true;
    }
    std::copy_n(bytes_.data() + position_, count, static_cast<char*>(buffer));
    position_ += count;
    if (error) {
        note(kFakeReadError);
    } else if (static_cast<std::size_t>(count) < size) {
        failed_ = true;  // the end
    }
    return static_cast<std::size_t>(count);
}

void FakeFile::store(const char* data, std::size_t size) {
    const auto from = static_cast<std::size_t>(position_);
    if (bytes_.size() < from + size) {
        bytes_.resize(from + size, '\0');
    }
    std::copy_n(data, size, bytes_.begin() + static_cast<std::ptrdiff_t>(from));
    const std::int64_t before = position_;
    position_ += static_cast<std::int64_t>(size);
    if (reaches(faults_.position_moves_at, before, static_cast<std::int64_t>(size))) {
        position_ += faults_.moved_by;
    }
}

void FakeFile::write(const void* buffer, std::size_t size) {
    ++writes_;
    if (failed_) {
        return;
    }
    const auto* data = static_cast<const char*>(buffer);
    if (reaches(faults_.write_fails_at, position_, static_cast<std::int64_t>(size))) {
        if (faults_.write_takes_part) {
            store(data, static_cast<std::size_t>(*faults_.write_fails_at - position_));
        }
        note(kFakeWriteError);
        return;
    }
    store(data, size);
}

bool FakeFile::seek_to(std::int64_t position) {
    if (faults_.seek_fails || position < 0) {
        return false;
    }
    position_ = position;
    failed_ = false;
    return true;
}

bool FakeFile::truncate_to(std::int64_t size) {
    if (faults_.truncate_fails) {
        note(kFakeTruncateError);
        return false;
    }
    bytes_.resize(static_cast<std::size_t>(size), '\0');
    return true;
}

std::optional<FileId> FakeFile::id() const {
    return FileId{1, serial_, 0};
}

CopyRule FakeFile::copy_rule() const {
    return {request};
}

}  // namespace zep::test
