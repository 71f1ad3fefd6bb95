// The part of the binary file that is the same on every system.
#include "platform/binary_file.h"

namespace zep {

BinaryFile::~BinaryFile() {
    (void)close();
}

bool BinaryFile::adopt(std::intptr_t handle, const Facts& facts) {
    (void)close();
    handle_ = handle;
    facts_ = handle < 0 ? Facts{} : facts;
    failed_ = handle < 0;
    error_ = 0;
    return !failed_;
}

bool BinaryFile::fail_open(int code) {
    adopt(-1, {});
    error_ = code;
    return false;
}

void BinaryFile::give_up() {
    fail_open(error_);
}

void BinaryFile::note_error(int code) {
    if (error_ == 0) {
        error_ = code;
    }
}

std::size_t BinaryFile::read(void* buffer, std::size_t size) {
    if (handle_ < 0 || failed_) {
        return 0;
    }
    char* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = read_some(p + got, size - got);
        if (n == 0) {
            // The end, or an error, which counts as the end.
            failed_ = true;
            break;
        }
        got += n;
    }
    return got;
}

}  // namespace zep
