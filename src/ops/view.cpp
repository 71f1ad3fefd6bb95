#include <string>

#include "chunk/header.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/replace.h"
#include "transfer/copy_blocks.h"

namespace zep {

int VIEW(Arguments args, const Run& run) {
    Console& con = run.con;
    const std::string path(args[2]);
    // Its header would be shown into the chunk itself.
    if (RunFiles(run).refuse_as_stream(path, RunFile::chunk)) {
        return -1;
    }
    const FilePtr file = run.fs.open_read(path.c_str(), Links::follow);
    if (!file->is_open()) {
        con.err("\n\t Could not open file....");
        print_why_unreadable(con, path, *file, run.fs);
        return -1;
    }
    HEADER_FOR_CHOP curhead;
    if (!read_header(*file, curhead)) {
        // Too short to be a chunk: there is no header to show.
        con.err(kReadErrorText);
        return -1;
    }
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
