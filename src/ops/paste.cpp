// The chunk headers drive the paste: each header's number is where the loop
// stands and its count is the new bound. Headers come from outside, so:
// - the rebuilt file's name must not contain a separator: it is created in
//   the current directory and nowhere else;
// - a header number below the number in its file's name stops the paste
//   (otherwise the loop could go back and run forever);
// - numbers past 99 have no chunk name and stop the paste;
// - a chunk too short for its header stops the paste;
// - an existing chunk file of the set is never replaced by the rebuilt file,
//   nor is the rebuilt file given a chunk name of its set, nor read back as
//   one of its chunks.
// A long name is stored shortened, so the user's own name is used where the
// header holds what a cut of it stores.
// Sizes and positions are 64-bit, so sets beyond 2 GiB rebuild correctly.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/key_prompt.h"
#include "ops/ascii.h"
#include "ops/checksums.h"
#include "ops/chunk_set.h"
#include "ops/ops.h"
#include "ops/progress_lines.h"
#include "ops/replace.h"
#include "platform/binary_file.h"
#include "platform/names.h"
#include "transfer/copy_blocks.h"
#include "transfer/hash_worker.h"

namespace zep {

namespace {

// Before any header is read the bound only has to let chunk 00 be tried.
constexpr std::int8_t kFirstBound = 50;

bool ask_missing(const ChunkName& srcfile, const BinaryFile& srcptr, Console& con) {
    print_reason(con, srcfile.str(), srcptr, NameFrom::command_line);
    con.err("\n");
    con.err(srcfile.str());
    con.err(" doesn't seem to be present. [R]etry,[A]bort:");
    const int key = ASKKEY(con, "rRaA");
    return key == 'r' || key == 'R';
}

// Opens chunk 00 under whichever form finds it, asking (under the current
// form's name) while neither does; Retry looks for both. Returns the form
// the set goes on with, or nothing for abort.
std::optional<ChunkName> open_first_chunk(BinaryFile& srcptr, ChunkForms& forms,
                                          std::string_view typed_base, Console& con) {
    for (;;) {
        const ChunkName& srcfile = first_form(forms, typed_base);
        if (srcptr.open_read(srcfile.c_str())) {
            return srcfile;
        }
        if (!ask_missing(srcfile, srcptr, con)) {
            return std::nullopt;
        }
    }
}

// Opens chunk `srcfile`, asking while it is missing. False means abort.
bool open_chunk(BinaryFile& srcptr, const ChunkName& srcfile, Console& con) {
    while (!srcptr.open_read(srcfile.c_str())) {
        if (!ask_missing(srcfile, srcptr, con)) {
            return false;
        }
    }
    return true;
}

// Every chunk name 00-99 of the set in both forms, not only those below
// the first header's count: a later header may raise the bound, and a
// rebuilt file written over a chunk of the set would then be read back as
// that chunk.
ProtectedFiles existing_chunks(ChunkForms forms) {
    ProtectedFiles found;
    forms.any_name([&](const ChunkName& chunk) {
        if (const auto id = identify(chunk.c_str())) {
            found.add_chunk(*id);
        }
        return false;
    });
    return found;
}

// Opens the rebuilt file, asking before an existing one is replaced, and
// then, where a companion is used, checking the whole set first
// (`verify`). False means the paste stops here.
bool open_rebuilt(BinaryFile& origptr, const std::string& origfile, const ChunkForms& forms,
                  const SetSums* sums, const std::function<bool()>& verify, Console& con) {
    if (is_unsafe_file_name(origfile)) {
        con.err("\nUNSAFE FILE NAME IN HEADER!!!");
        return false;
    }
    const std::string_view companion =
        sums != nullptr ? std::string_view(sums->path).substr(base_offset(sums->path))
                        : std::string_view();
    if (names_a_chunk(origfile, forms) ||
        (sums != nullptr && same_ignoring_ascii_case(origfile, companion))) {
        con.err("\nWOULD OVERWRITE A CHUNK FILE!!!");
        return false;
    }
    const auto ask = [&] {
        con.out("\n File already exists. Replace? [Y/Q] :");
        const int key = ASKKEY(con, "yYqQ");
        return (key == 'y' || key == 'Y') && (sums == nullptr || verify());
    };
    std::optional<ProtectedFiles> chunks;
    const auto protect = [&]() -> const ProtectedFiles& {
        if (!chunks) {
            chunks = existing_chunks(forms);
            if (const auto id = sums != nullptr ? identify(sums->path.c_str()) : std::nullopt) {
                chunks->add_chunk(*id);
            }
        }
        return *chunks;
    };
    // The name is the header's: a link there, planted with the set, could
    // send the rebuilt file anywhere.
    return open_for_writing(origptr, origfile.c_str(), protect, ask, con, Links::refuse) !=
           Opened::stopped;
}

// Whether a chunk just opened is the rebuilt file itself, reached by some
// other name: the paste would copy the file onto its own end.
bool is_rebuilt_file(const BinaryFile& srcptr, const BinaryFile& origptr) {
    const auto chunk = srcptr.id();
    const auto rebuilt = origptr.id();
    return chunk && rebuilt && same_file(*chunk, *rebuilt);
}

// Opens chunk `number` (chunk 00 under whichever name form finds it, which
// `srcfile` then keeps) and reads its header into `curhead`. False, with
// the message printed, when the paste stops here: an abort at the
// missing-chunk question, a chunk that is the rebuilt file, a chunk too short
// for its header, or a number that goes back.
bool read_next_header(BinaryFile& srcptr, std::optional<ChunkName>& srcfile, int number,
                      HEADER_FOR_CHOP& curhead, ChunkForms& forms, std::string_view typed_base,
                      const BinaryFile& origptr, Console& con) {
    if (!srcfile) {
        srcfile = open_first_chunk(srcptr, forms, typed_base, con);
        if (!srcfile) {
            return false;
        }
    } else {
        srcfile->MAKENAME(number);
        if (!open_chunk(srcptr, *srcfile, con)) {
            return false;
        }
    }
    if (is_rebuilt_file(srcptr, origptr)) {
        con.err("\nWOULD OVERWRITE A CHUNK FILE!!!");
        return false;
    }
    if (!read_header(srcptr, curhead)) {
        con.err(READ_ERROR);
        return false;
    }
    if (curhead.file_num < number) {
        con.err("\nCHUNK OUT OF SEQUENCE!!!");
        return false;
    }
    return true;
}

// The first pass before an existing file is replaced: the set is followed
// through its headers, as the copy would, and every chunk and the original
// are hashed, so that a damaged set leaves the old file as it was. Nothing
// is printed but the missing-chunk question and a mismatch; what the
// copy pass would find otherwise (a chunk out of sequence, past 99) is left
// to it, after a set whose every chunk matched.
bool verify_set(ChunkName name, SetHashes& hashes, const RebuiltName& origfile,
                TransferBuffer& array, Console& con) {
    int number = 0;
    std::int64_t bound = 1;
    while (number < bound && number < MAX_CHUNKS) {
        name.MAKENAME(number);
        BinaryFile chunk;
        if (!open_chunk(chunk, name, con)) {
            return false;
        }
        const HashedChunk found = hashes.hash_chunk(chunk, array);
        if (!hashes.chunk_matches(number)) {
            print_mismatch(con, name.str(), NameFrom::command_line);
            return false;
        }
        // A chunk that matches is the one the cut wrote, header and all.
        if (found.header.file_num < number) {
            break;
        }
        bound = found.header.num_files;
        number = found.header.file_num + 1;
    }
    if (!hashes.original_matches()) {
        print_mismatch(con, origfile.name, origfile.from());
        return false;
    }
    return true;
}

// What one paste keeps from chunk to chunk.
struct Paste {
    Paste(std::string_view typed, ChunkForms& names, TransferBuffer& buffer, Console& console)
        : typed_base(typed), forms(names), array(buffer), con(console) {
        curhead.num_files = kFirstBound;
    }

    std::string_view typed_base;
    ChunkForms& forms;
    TransferBuffer& array;
    Console& con;
    std::optional<ChunkName> srcfile;  // the form chunk 00 was found under
    HEADER_FOR_CHOP curhead;
    std::int64_t place_in_orig = 0;
    BinaryFile origptr;
    SetStart start;

    // After chunk 00's header: its companion, the rebuilt name, the opening
    // lines and the rebuilt file. False when the paste stops here.
    bool start_set() {
        if (!zep::start_set(*srcfile, curhead, typed_base, start, con)) {
            return false;
        }
        const RebuiltName& origfile = start.origfile;
        if (refuse_if_stream(con, identify(origfile.name.c_str()), REBUILT_REFUSAL)) {
            return false;
        }
        print_set_opening(start, curhead, con);
        std::optional<SetHashes>& checks = start.hashes;
        const auto verify = [&] { return verify_set(*srcfile, *checks, origfile, array, con); };
        return open_rebuilt(origptr, origfile.name, forms, checks ? &checks->sums : nullptr, verify,
                            con);
    }

    // The data of the chunk just read (named with `named`) onto the rebuilt
    // file, checked by the companion where there is one. False when the
    // paste stops here.
    bool copy_chunk(BinaryFile& srcptr, int named) {
        print_chunk_line(con, srcfile->str(), curhead.target_size);
        con.out("\tGood Openning...");
        const std::int64_t data_left = curhead.target_size - HEADER_SIZE;
        con.set_chunk(curhead.file_num + 1, curhead.num_files);
        if (start.hashes) {
            start.hashes->start_chunk(curhead);
        }
        if (COPYBLOCKS(srcptr, origptr, data_left, place_in_orig + data_left, "ORIGPTR", array, con,
                       start.hashes ? &start.hashes->worker : nullptr) != 0) {
            print_reason(con, start.origfile.name, origptr, NameFrom::header);
            print_reason(con, srcfile->str(), srcptr, NameFrom::command_line);
            return false;
        }
        if (start.hashes) {
            start.hashes->finish_chunk(srcptr, array);
            if (!start.hashes->chunk_matches(named)) {
                // Back to where this chunk's data began: what stays is what
                // the chunks before it, all matched, hold.
                (void)origptr.truncate_to(place_in_orig);
                print_mismatch(con, srcfile->str(), NameFrom::command_line);
                return false;
            }
        }
        place_in_orig += data_left;
        return true;
    }

    // The rebuilt file closed, and the original's own line checked.
    bool finish() {
        if (!origptr.close()) {
            con.err(WRITE_ERROR);
            print_reason(con, start.origfile.name, origptr, NameFrom::header);
            return false;
        }
        if (start.hashes && !start.hashes->original_matches()) {
            print_mismatch(con, start.origfile.name, start.origfile.from());
            return false;
        }
        return true;
    }
};

}  // namespace

int PASTEME(Arguments args, Console& con) {
    const std::string path(args[2]);
    ChunkForms forms(path);
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Paste paste(std::string_view(path).substr(base_offset(path)), forms, *array, con);
    if (output_is_a_chunk(con, forms)) {
        return -1;
    }
    int number = 0;
    while (number < paste.curhead.num_files) {
        if (number >= MAX_CHUNKS) {
            con.err("\n Yer NUTS!!! TOOO MANY CHOPS!!! ");
            return -1;
        }
        BinaryFile srcptr;
        if (!read_next_header(srcptr, paste.srcfile, number, paste.curhead, forms, paste.typed_base,
                              paste.origptr, con)) {
            return -1;
        }
        const int named = number;
        number = paste.curhead.file_num;
        if (number == 0 && !paste.start_set()) {
            return -1;
        }
        if (!paste.copy_chunk(srcptr, named)) {
            return -1;
        }
        ++number;
    }
    return paste.finish() ? 0 : -1;
}

}  // namespace zep
