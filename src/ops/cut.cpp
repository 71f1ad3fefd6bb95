// Decisions the chunk format leaves open, as settled here:
// - Sizes and positions are 64-bit, so sources beyond 2 GiB cut correctly;
//   a chunk never exceeds the requested size, which fits the 32-bit field.
// - A requested size above 2,147,483,647 is refused: no header could
//   describe such a chunk.
// - A base name longer than 12 bytes is stored shortened (see the header),
//   and the user is told the stored name.
// - A count above 127 chunks is stored as 127, the most the field holds:
//   such a cut fails at chunk 100, and a paste of what it left then fails
//   there too instead of stopping early with a short file.
// - A chunk name that reaches the source, or a chunk this run wrote, is
//   never replaced.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "cli/key_prompt.h"
#include "ops/ops.h"
#include "transfer/binary_file.h"
#include "transfer/copy_blocks.h"

namespace zep {

namespace {

constexpr std::int64_t kMinTargetSize = 100;
constexpr std::int64_t kMaxTargetSize = INT32_MAX;

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading white space, one optional sign, then digits up to the first
// non-digit; no digits reads as 0. Saturates instead of overflowing.
std::int64_t read_target_size(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kCeiling = INT64_MAX / 10 - 9;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < kCeiling) {
            value = value * 10 + (text[i] - '0');
        }
    }
    return negative ? -value : value;
}

// Opens the chunk file, asking before an existing one is replaced. False
// means the cut stops here. `protect` holds the source and every chunk
// written so far in this run; the source comes first.
bool open_chunk(BinaryFile& outptr, const ChunkName& name, std::span<const FileId> protect,
                bool& all, Console& con) {
    if (outptr.open_create_new(name.c_str())) {
        con.out("\tGOOD OPENNING....");
        return true;
    }
    const auto refuse = [&](const FileId& reached) {
        con.err(reached == protect.front() ? "\nWOULD OVERWRITE THE SOURCE FILE!!!"
                                           : "\nWOULD OVERWRITE A CHUNK FILE!!!");
        return false;
    };
    const std::optional<FileId> named = identify(name.c_str());
    if (named && std::find(protect.begin(), protect.end(), *named) != protect.end()) {
        return refuse(*named);
    }
    if (!all) {
        con.out("\n File already exists. Replace? [Y/A/Q] :");
        const int key = ASKKEY(con, "yYaAqQ");
        if (key == 'a' || key == 'A') {
            all = true;
        } else if (key != 'y' && key != 'Y') {
            return false;
        }
    }
    // A failed reopen is not reported here: writes to it store nothing and
    // the copy's first position check names the fault.
    const ReopenResult reopened = outptr.open_truncate(name.c_str(), protect);
    if (reopened.status == Reopen::protected_file) {
        return refuse(reopened.reached);
    }
    return true;
}

}  // namespace

int CUTME(char* const* argv, Console& con) {
    const std::int64_t targsize = read_target_size(argv[3]);
    if (targsize < kMinTargetSize) {
        con.out("\nGET REAL!! Target size is super low!!!");
        return -1;
    }
    if (targsize > kMaxTargetSize) {
        con.out("\nGET REAL!! Target size is super high!!!");
        return -1;
    }

    const std::string_view path = argv[2];
    BinaryFile srcptr;
    std::int64_t srcsize = -1;
    std::optional<FileId> source;
    if (srcptr.open_read(argv[2])) {
        srcsize = srcptr.size();
        source = srcptr.id();
    }
    if (srcsize < 0 || !source) {
        con.err("\nERROR OPENNING SOURCE FILE!!!");
        return -1;
    }

    const std::int64_t siz_of_src_per_file = targsize - static_cast<std::int64_t>(HEADER_SIZE);
    const std::int64_t num_files = (srcsize + siz_of_src_per_file - 1) / siz_of_src_per_file;
    const std::int64_t ldatasize = srcsize - (num_files - 1) * siz_of_src_per_file;

    const std::string_view base = path.substr(base_offset(path));
    HEADER_FOR_CHOP curhead;
    curhead.set_name(base);
    curhead.num_files = static_cast<std::int8_t>(std::min<std::int64_t>(num_files, INT8_MAX));
    ChunkName outfilename = ChunkName::bare(path);

    con.out("\nMain file:\t");
    con.out(base);
    con.out("\nSizeof HEADER:\t");
    con.out(static_cast<std::int64_t>(HEADER_SIZE));
    if (curhead.name().size() < base.size()) {
        con.out("\nLong name stored as:\t");
        con.out(curhead.name());
    }

    TransferBuffer array;
    bool all = false;
    std::vector<FileId> protect = {*source};
    for (std::int64_t file_num = 0; file_num < num_files; ++file_num) {
        if (file_num >= MAX_CHUNKS) {
            con.err("\n Yer NUTS!!! TOOO MANY CHOPS!!! ");
            return -1;
        }
        outfilename.MAKENAME(static_cast<int>(file_num));
        const bool last = file_num == num_files - 1;
        const std::int64_t data = last ? ldatasize : siz_of_src_per_file;
        curhead.file_num = static_cast<std::int8_t>(file_num);
        curhead.target_size =
            static_cast<std::int32_t>(data + static_cast<std::int64_t>(HEADER_SIZE));

        con.out("\nOUTFILENAME:\t");
        con.out(outfilename.str());
        con.out("\tTARGETSIZE:\t");
        con.out(curhead.target_size);

        BinaryFile outptr;
        if (!open_chunk(outptr, outfilename, protect, all, con)) {
            return -1;
        }
        // Devices such as /dev/null hold nothing that a later name could
        // destroy; only ordinary files join the protected set.
        if (outptr.is_regular()) {
            protect.push_back(*outptr.id());
        }
        const HeaderBytes bytes = curhead.encode();
        outptr.write(bytes.data(), bytes.size());
        if (COPYBLOCKS(srcptr, outptr, data, static_cast<std::int64_t>(HEADER_SIZE) + data,
                       "OUTPTR", array, con) != 0) {
            return -1;
        }
        if (!outptr.close()) {
            con.err("\n\tError in WRITING");
            return -1;
        }
    }
    return 0;
}

}  // namespace zep
