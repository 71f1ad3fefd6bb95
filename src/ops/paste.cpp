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
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/key_prompt.h"
#include "ops/ops.h"
#include "ops/progress_lines.h"
#include "ops/replace.h"
#include "platform/binary_file.h"
#include "platform/names.h"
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

// Every chunk name 00-99 of the set, not only those below the first
// header's count: a later header may raise the bound, and a rebuilt file
// written over a chunk of the set would then be read back as that chunk.
ProtectedFiles existing_chunks(const std::string& path) {
    ProtectedFiles found;
    ChunkName name = ChunkName::in_path(path);
    for (int k = 0; k < MAX_CHUNKS; ++k) {
        name.MAKENAME(k);
        if (const auto id = identify(name.c_str())) {
            found.add_chunk(*id);
        }
    }
    return found;
}

// Opens the rebuilt file, asking before an existing one is replaced. False
// means the paste stops here.
bool open_rebuilt(BinaryFile& origptr, const std::string& origfile, const std::string& path,
                  Console& con) {
    if (is_unsafe_file_name(origfile)) {
        con.err("\nUNSAFE FILE NAME IN HEADER!!!");
        return false;
    }
    const auto ask = [&] {
        con.out("\n File already exists. Replace? [Y/Q] :");
        const int key = ASKKEY(con, "yYqQ");
        return key == 'y' || key == 'Y';
    };
    std::optional<ProtectedFiles> chunks;
    const auto protect = [&]() -> const ProtectedFiles& {
        if (!chunks) {
            chunks = existing_chunks(path);
        }
        return *chunks;
    };
    return open_for_writing(origptr, origfile.c_str(), protect, ask, con) != Opened::stopped;
}

}  // namespace

int PASTEME(char* const* argv, Console& con) {
    const std::string path = argv[2];
    ChunkName srcfile = ChunkName::in_path(path);
    HEADER_FOR_CHOP curhead;
    curhead.num_files = kFirstBound;
    std::int64_t place_in_orig = 0;
    BinaryFile origptr;
    const auto array = std::make_unique<TransferBuffer>();

    int number = 0;
    while (number < curhead.num_files) {
        if (number >= MAX_CHUNKS) {
            con.err("\n Yer NUTS!!! TOOO MANY CHOPS!!! ");
            return -1;
        }
        srcfile.MAKENAME(number);
        BinaryFile srcptr;
        if (!open_chunk(srcptr, srcfile, con)) {
            return -1;
        }
        if (!read_header(srcptr, curhead)) {
            con.err(READ_ERROR);
            return -1;
        }
        if (curhead.file_num < number) {
            con.err("\nCHUNK OUT OF SEQUENCE!!!");
            return -1;
        }
        number = curhead.file_num;

        if (number == 0) {
            const std::string origfile(curhead.name());
            print_main_lines(con, origfile, NameFrom::header);
            if (!open_rebuilt(origptr, origfile, path, con)) {
                return -1;
            }
        }

        print_chunk_line(con, srcfile.str(), curhead.target_size);
        con.out("\tGood Openning...");

        const std::int64_t data_left = curhead.target_size - HEADER_SIZE;
        if (COPYBLOCKS(srcptr, origptr, data_left, place_in_orig + data_left, "ORIGPTR", *array,
                       con) != 0) {
            return -1;
        }
        place_in_orig += data_left;
        ++number;
    }
    if (!origptr.close()) {
        con.err(WRITE_ERROR);
        return -1;
    }
    return 0;
}

}  // namespace zep
