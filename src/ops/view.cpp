#include "chunk/header.h"
#include "ops/ops.h"
#include "transfer/binary_file.h"

namespace zep {

int VIEW(char* const* argv, Console& con) {
    BinaryFile file;
    if (!file.open_read(argv[2])) {
        con.err("\n\t Could not open file....");
        return -1;
    }
    HeaderBytes bytes;
    if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
        // Too short to be a chunk: there is no header to show.
        con.err("\n\tError in READING");
        return -1;
    }
    const HEADER_FOR_CHOP curhead = HEADER_FOR_CHOP::decode(bytes);
    con.out("\nMain file      :\t");
    con.out_name(curhead.name());
    con.out("\nNumber of files:\t");
    con.out(curhead.num_files);
    con.out("\nCurrent file # :\t");
    con.out(curhead.file_num);
    con.out("\nTarget Size    :\t");
    con.out(curhead.target_size);
    return 0;
}

}  // namespace zep
