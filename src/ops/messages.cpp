/*
 * Writes the operations' messages piece by piece, progress to `con.out` and failures to `con.err`.
 * Lines open with their newline instead of ending with one, so a caller can add to the same line,
 * as the paste does after `print_chunk_line`. System error codes go through `print_error`, which
 * drops the missing-file ones; wording chosen here or by a caller goes through `print_limit`,
 * which filters nothing.
 */
#include "ops/messages.h"

#include "chunk/header.h"

namespace zep {

void print_main_lines(Console& con, std::string_view name, NameFrom from) {
    con.out("\nMain file:\t");
    if (from == NameFrom::header) {
        con.out_name(name);
    } else {
        con.out(name);
    }
    con.out("\nSizeof HEADER:\t");
    con.out(HEADER_SIZE);
}

void print_chunk_line(Console& con, std::string_view chunk, std::int64_t target_size) {
    con.out("\nOUTFILENAME:\t");
    con.out(chunk);
    con.out("\tTARGETSIZE:\t");
    con.out(target_size);
}

void print_checked_line(Console& con, std::string_view name, std::int64_t target_size,
                        std::string_view word) {
    con.out("\nCHECKED:\t");
    con.out(name);
    // Zero is still printed as a size; only a negative value leaves the column out.
    if (target_size >= 0) {
        con.out("\tTARGETSIZE:\t");
        con.out(target_size);
    }
    con.out("\t");
    con.out(word);
}

void err_name(Console& con, std::string_view name, NameFrom from) {
    if (from == NameFrom::header) {
        con.err_name(name);
    } else {
        con.err(name);
    }
}

void print_reason(Console& con, std::string_view name, const File& file, NameFrom from) {
    print_error(con, name, file.error(), from);
}

void print_error(Console& con, std::string_view name, int code, NameFrom from) {
    if (code == 0 || is_missing(code)) {
        return;
    }
    con.err("\nZEP: ");
    err_name(con, name, from);
    con.err(": ");
    con.err(error_text(code));
}

void print_why_unreadable(Console& con, std::string_view name, const File& file, FileSystem& fs) {
    const int code = file.error();
    // Past this test the code is either 0 or a missing-file one, so the kind of the path has to
    // supply the reason.
    if (code != 0 && !is_missing(code)) {
        print_error(con, name, code, NameFrom::command_line);
        return;
    }
    const std::string path(name);
    std::string_view kind;
    switch (fs.kind_of(path.c_str())) {
        case FileKind::missing:
            // `print_error` would swallow this code, so its text goes out through `print_limit`.
            // With code 0 nothing is printed.
            if (code != 0) {
                print_limit(con, name, error_text(code));
            }
            return;
        case FileKind::directory:
            kind = "a directory, not a file";
            break;
        case FileKind::fifo:
            kind = "a FIFO, not a file";
            break;
        case FileKind::socket:
            kind = "a socket, not a file";
            break;
        case FileKind::device:
            kind = "a device, not a file";
            break;
        default:
            return;
    }
    print_limit(con, name, kind);
}

void print_limit(Console& con, std::string_view name, std::string_view text) {
    con.err("\nZEP: ");
    con.err(name);
    con.err(": ");
    con.err(text);
}

bool tell_copy_fault(Console& con, std::string_view label, const CopyFault& fault) {
    switch (fault.what) {
        case CopyFault::What::none:
            return false;
        case CopyFault::What::read:
            con.err(kReadErrorText);
            return true;
        // Only a position fault reaches the lines below. With label "ORIGPTR", reported 50 and
        // expected 81, they give "ORIGPTR.TELLP():", 50, "Actual:", 81, then the write error text.
        case CopyFault::What::position:
            break;
    }
    con.err("\n");
    con.err(label);
    con.err(".TELLP():\t");
    con.err(fault.reported);
    con.err("\tActual:\t");
    con.err(fault.expected);
    con.err(kWriteErrorText);
    return true;
}

}  // namespace zep
