/*
 * Turns the chunk header into its 19 bytes and back field by field, so neither struct padding nor
 * the host's byte order reaches the disk. Reading decodes after a full record has arrived, and
 * writing encodes first. The cut_stores pair puts a full base name through set_name, so that name
 * matching and writing share one cutting rule.
 */
#include "chunk/header.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/utf8.h"

namespace zep {

std::string_view HEADER_FOR_CHOP::name() const {
    const char* end = std::find(filename.begin(), filename.end(), '\0');
    // The view points into this header, so it must not outlive it or a change of filename.
    return {filename.data(), static_cast<std::size_t>(end - filename.begin())};
}

void HEADER_FOR_CHOP::set_name(std::string_view base) {
    const std::size_t keep = utf8_fit(base, kFilenameSize - 1);
    // Clears the rest of a longer earlier name. `base` must not view this same field, which is
    // wiped before the copy.
    filename.fill('\0');
    std::copy_n(base.begin(), keep, filename.begin());
}

bool cut_stores(std::string_view base, std::string_view stored) {
    HEADER_FOR_CHOP cut;
    cut.set_name(base);
    // The rules differ when a character straddles byte 12: after 11 ASCII bytes a two-byte
    // character is dropped by set_name, while the plain cut keeps its first byte.
    return cut.name() == stored || base.substr(0, kFilenameSize - 1) == stored;
}

bool cut_stores_in_any_case(std::string_view base, std::string_view stored) {
    HEADER_FOR_CHOP cut;
    cut.set_name(base);
    return same_ignoring_ascii_case(cut.name(), stored) ||
           same_ignoring_ascii_case(base.substr(0, kFilenameSize - 1), stored);
}

HeaderBytes HEADER_FOR_CHOP::encode() const {
    HeaderBytes bytes{};
    std::memcpy(bytes.data(), filename.data(), kFilenameSize);
    bytes[kNumFilesAt] = static_cast<unsigned char>(num_files);
    bytes[kFileNumAt] = static_cast<unsigned char>(file_num);
    const auto size = static_cast<std::uint32_t>(target_size);
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first: 1000 is 0x3E8 and is stored as E8 03 00 00.
        bytes[kTargetSizeAt + i] = static_cast<unsigned char>(size >> (8 * i));
    }
    return bytes;
}

HEADER_FOR_CHOP HEADER_FOR_CHOP::decode(const HeaderBytes& bytes) {
    HEADER_FOR_CHOP header;
    std::memcpy(header.filename.data(), bytes.data(), kFilenameSize);
    header.num_files = static_cast<std::int8_t>(bytes[kNumFilesAt]);
    header.file_num = static_cast<std::int8_t>(bytes[kFileNumAt]);
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        size |= static_cast<std::uint32_t>(bytes[kTargetSizeAt + i]) << (8 * i);
    }
    // A stored value with its top bit set comes out negative, so callers must check the range
    // before using it as a size.
    header.target_size = static_cast<std::int32_t>(size);
    return header;
}

bool read_header(File& file, HEADER_FOR_CHOP& header) {
    HeaderBytes bytes;
    if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
        return false;
    }
    header = HEADER_FOR_CHOP::decode(bytes);
    return true;
}

void write_header(File& file, const HEADER_FOR_CHOP& header) {
    const HeaderBytes bytes = header.encode();
    file.write(bytes.data(), bytes.size());
}

}  // namespace zep
