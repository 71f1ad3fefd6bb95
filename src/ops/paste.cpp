// The chunk headers drive the paste: each header's number is where the loop
// stands and its count is the new bound. Headers come from outside, so:
// - the rebuilt file's name must not contain a separator: it is created in
//   the current directory and nowhere else;
// - a header number below the number in its file's name stops the paste
//   (otherwise the loop could go back and run forever);
// - numbers past 99 have no chunk name and stop the paste;
// - a chunk too short for its header stops the paste;
// - an existing chunk file of the set is never replaced by the rebuilt file.
// Sizes and positions are 64-bit, so sets beyond 2 GiB rebuild correctly.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "cli/key_prompt.h"
#include "ops/ops.h"
#include "transfer/binary_file.h"
#include "transfer/copy_blocks.h"

namespace zep {

namespace {

// Before any header is read the bound only has to let chunk 00 be tried.
constexpr std::int8_t kFirstBound = 50;

// Opens chunk `srcfile`, asking while it is missing. False means abort.
bool open_chunk(BinaryFile& srcptr, const ChunkName& srcfile, Console& con) {
    while (!srcptr.open_read(srcfile.c_str())) {
        con.err("\n");
        con.err(srcfile.str());
        con.err(" doesn't seem to be present. [R]etry,[A]bort:");
        const int key = ASKKEY(con, "rRaA");
        if (key != 'r' && key != 'R') {
            return false;
        }
    }
    return true;
}

// Identities of every chunk file of this set that exists now.
struct ChunkIds {
    std::array<FileId, MAX_CHUNKS> ids;
    std::size_t count = 0;
    std::span<const FileId> span() const { return {ids.data(), count}; }
};

ChunkIds existing_chunks(const std::string& path) {
    ChunkIds found;
    ChunkName name = ChunkName::in_path(path);
    for (int k = 0; k < MAX_CHUNKS; ++k) {
        name.MAKENAME(k);
        if (auto id = identify(name.c_str())) {
            found.ids[found.count++] = *id;
        }
    }
    return found;
}

// Opens the rebuilt file, asking before an existing one is replaced. False
// means the paste stops here.
bool open_rebuilt(BinaryFile& origptr, const std::string& origfile, const std::string& path,
                  Console& con) {
    if (origptr.open_create_new(origfile.c_str())) {
        return true;
    }
    const ChunkIds chunks = existing_chunks(path);
    const std::span<const FileId> ids = chunks.span();
    const auto target = identify(origfile.c_str());
    if (target && std::find(ids.begin(), ids.end(), *target) != ids.end()) {
        con.err("\nWOULD OVERWRITE A CHUNK FILE!!!");
        return false;
    }
    con.out("\n File already exists. Replace? [Y/Q] :");
    const int key = ASKKEY(con, "yYqQ");
    if (key != 'y' && key != 'Y') {
        return false;
    }
    // A failed reopen shows at the first position check, as -1.
    if (origptr.open_truncate(origfile.c_str(), ids).status == Reopen::protected_file) {
        con.err("\nWOULD OVERWRITE A CHUNK FILE!!!");
        return false;
    }
    return true;
}

}  // namespace

int PASTEME(char* const* argv, Console& con) {
    const std::string path = argv[2];
    ChunkName srcfile = ChunkName::in_path(path);
    HEADER_FOR_CHOP curhead;
    curhead.num_files = kFirstBound;
    std::int64_t place_in_orig = 0;
    BinaryFile origptr;
    TransferBuffer array;

    for (int number = 0; number < curhead.num_files; ++number) {
        if (number >= MAX_CHUNKS) {
            con.err("\n Yer NUTS!!! TOOO MANY CHOPS!!! ");
            return -1;
        }
        srcfile.MAKENAME(number);
        BinaryFile srcptr;
        if (!open_chunk(srcptr, srcfile, con)) {
            return -1;
        }
        HeaderBytes bytes;
        if (srcptr.read(bytes.data(), bytes.size()) != bytes.size()) {
            con.err("\n\tError in READING");
            return -1;
        }
        curhead = HEADER_FOR_CHOP::decode(bytes);
        if (curhead.file_num < number) {
            con.err("\nCHUNK OUT OF SEQUENCE!!!");
            return -1;
        }
        number = curhead.file_num;

        if (number == 0) {
            const std::string origfile(curhead.name());
            con.out("\nMain file:\t");
            con.out_name(origfile);
            con.out("\nSizeof HEADER:\t");
            con.out(static_cast<std::int64_t>(HEADER_SIZE));
            if (origfile.find_first_of("/\\") != std::string::npos) {
                con.err("\nUNSAFE FILE NAME IN HEADER!!!");
                return -1;
            }
            if (!open_rebuilt(origptr, origfile, path, con)) {
                return -1;
            }
        }

        con.out("\nOUTFILENAME:\t");
        con.out(srcfile.str());
        con.out("\tTARGETSIZE:\t");
        con.out(curhead.target_size);
        con.out("\tGood Openning...");

        const std::int64_t data_left =
            static_cast<std::int64_t>(curhead.target_size) - static_cast<std::int64_t>(HEADER_SIZE);
        if (COPYBLOCKS(srcptr, origptr, data_left, place_in_orig + data_left, "ORIGPTR", array,
                       con) != 0) {
            return -1;
        }
        place_in_orig += data_left;
    }
    if (!origptr.close()) {
        con.err("\n\tError in WRITING");
        return -1;
    }
    return 0;
}

}  // namespace zep
