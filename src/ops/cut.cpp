// Decisions the chunk format leaves open, as settled here:
// - Sizes and positions are 64-bit, so sources beyond 2 GiB cut correctly;
//   a chunk never exceeds the requested size, which fits the 32-bit field.
// - A requested size above 2,147,483,647 is refused: no header could
//   describe such a chunk.
// - A base name longer than 12 bytes is stored shortened (see the header),
//   and the user is told the stored name.
// - A count above 127 chunks is stored as 127, the most the field holds
//   (see plan_cut): such a cut fails at chunk 100, and a paste of what it
//   left then fails there too instead of stopping early with a short file.
// - A chunk name that reaches the source, or a chunk this run wrote, is
//   never replaced.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/key_prompt.h"
#include "ops/ascii.h"
#include "ops/checksums.h"
#include "ops/cut_plan.h"
#include "ops/ops.h"
#include "ops/progress_lines.h"
#include "ops/replace.h"
#include "platform/binary_file.h"
#include "transfer/copy_blocks.h"
#include "transfer/hash_worker.h"

namespace zep {

namespace {

constexpr std::int64_t kMinTargetSize = 100;
constexpr std::int64_t kMaxTargetSize = INT32_MAX;

// The factor of a size suffix that makes up the whole rest of the
// argument, in any case; 1 for anything else, which is ignored as before.
std::int64_t suffix_factor(std::string_view rest) {
    struct Suffix {
        std::string_view text;
        std::int64_t factor;
    };
    static constexpr Suffix kSuffixes[] = {
        {"K", 1LL << 10},   {"M", 1LL << 20},   {"G", 1LL << 30},
        {"KiB", 1LL << 10}, {"MiB", 1LL << 20}, {"GiB", 1LL << 30},
        {"KB", 1000},       {"MB", 1000000},    {"GB", 1000000000},
    };
    for (const Suffix& suffix : kSuffixes) {
        if (same_ignoring_ascii_case(rest, suffix.text)) {
            return suffix.factor;
        }
    }
    return 1;
}

// Leading white space, one optional sign, then digits up to the first
// non-digit; no digits reads as 0. A size suffix (1440K, 25M, 2GB) that is
// all the rest multiplies. Both steps saturate instead of overflowing, and
// the program never leaves the C locale.
std::int64_t read_target_size(const char* text) {
    char* end = nullptr;
    const std::int64_t digits = std::strtoll(text, &end, 10);
    const std::int64_t factor = end == text ? 1 : suffix_factor(end);
    std::int64_t size = 0;
    if (__builtin_mul_overflow(digits, factor, &size)) {
        return digits < 0 ? INT64_MIN : INT64_MAX;
    }
    return size;
}

struct Source {
    std::int64_t size;
    FileId id;
};

// The source's size and identity, or nothing when it cannot be read from
// start to end.
std::optional<Source> open_source(BinaryFile& srcptr, const char* path) {
    if (!srcptr.open_read(path)) {
        return std::nullopt;
    }
    const std::int64_t size = srcptr.size();
    const std::optional<FileId> id = srcptr.id();
    if (size < 0 || !id) {
        return std::nullopt;
    }
    return Source{size, *id};
}

// Whether standard output or error is one of the chunk files the cut will
// write, under whatever name reaches it.
bool output_is_a_chunk(Console& con, std::string_view path, std::int64_t num_files) {
    ChunkName name = ChunkName::bare(path);
    for (std::int64_t k = 0; k < std::min<std::int64_t>(num_files, MAX_CHUNKS); ++k) {
        name.MAKENAME(static_cast<int>(k));
        if (refuse_if_stream(con, identify(name.c_str()), CHUNK_REFUSAL)) {
            return true;
        }
    }
    return false;
}

// What every chunk of one cut shares.
struct Cut {
    std::string_view path;
    BinaryFile& srcptr;
    ProtectedFiles protect;
    bool all = false;  // A: replace every later existing chunk without asking
    TransferBuffer& array;
    Console& con;
    // The checksums of the chunks written so far, and of the original. The
    // worker comes last: it is gone, its last bytes hashed, before the
    // digests it feeds are.
    Sha256 chunk_hash;
    Sha256 original_hash;
    std::vector<SumLine> sums;
    std::unique_ptr<HashWorker> worker;

    bool ask() {
        if (all) {
            return true;
        }
        con.out("\n File already exists. Replace? [Y/A/Q] :");
        const int key = ASKKEY(con, "yYaAqQ");
        all = key == 'a' || key == 'A';
        return all || key == 'y' || key == 'Y';
    }

    // One chunk: its line, its file (asking before an existing one is
    // replaced), its header and `data` bytes of the source. False when the
    // cut stops here.
    bool write_chunk(const ChunkName& outfilename, const HEADER_FOR_CHOP& curhead,
                     std::int64_t data) {
        print_chunk_line(con, outfilename.str(), curhead.target_size);
        BinaryFile outptr;
        const Opened opened = open_for_writing(
            outptr, outfilename.c_str(), [&]() -> const ProtectedFiles& { return protect; },
            [&] { return ask(); }, con);
        if (opened == Opened::stopped) {
            return false;
        }
        if (opened == Opened::created) {
            con.out("\tGOOD OPENNING....");
        }
        // Character devices such as /dev/null hold nothing that a later name
        // could destroy; ordinary files and block devices join the
        // protected set.
        if (outptr.holds_bytes()) {
            protect.add_chunk(*outptr.id());
        }
        write_header(outptr, curhead);
        if (worker) {
            const HeaderBytes header = curhead.encode();
            worker->into(&chunk_hash);
            worker->take({reinterpret_cast<const char*>(header.data()), header.size()});
            worker->into(&chunk_hash, &original_hash);
        }
        if (COPYBLOCKS(srcptr, outptr, data, HEADER_SIZE + data, "OUTPTR", array, con,
                       worker.get()) != 0) {
            print_reason(con, outfilename.str(), outptr, NameFrom::command_line);
            print_reason(con, path, srcptr, NameFrom::command_line);
            return false;
        }
        if (!outptr.close()) {
            con.err(WRITE_ERROR);
            print_reason(con, outfilename.str(), outptr, NameFrom::command_line);
            return false;
        }
        if (worker) {
            worker->wait();
            sums.push_back({chunk_hash.finish(), std::string(outfilename.base())});
        }
        return true;
    }
};

}  // namespace

int CUTME(Arguments args, Console& con) {
    const std::string source_path(args[2]);
    // Before anything is written, even a message about the size: the
    // messages must not go into the source.
    if (refuse_if_stream(con, identify(source_path.c_str()), SOURCE_REFUSAL)) {
        return -1;
    }
    const std::int64_t targsize = read_target_size(std::string(args[3]).c_str());
    if (targsize < kMinTargetSize) {
        con.out("\nGET REAL!! Target size is super low!!!");
        return -1;
    }
    if (targsize > kMaxTargetSize) {
        con.out("\nGET REAL!! Target size is super high!!!");
        return -1;
    }

    BinaryFile srcptr;
    const std::optional<Source> source = open_source(srcptr, source_path.c_str());
    if (!source) {
        con.err("\nERROR OPENNING SOURCE FILE!!!");
        print_reason(con, source_path, srcptr, NameFrom::command_line);
        return -1;
    }

    const CutPlan plan = plan_cut(source->size, targsize);

    const std::string_view path = source_path;
    const std::string_view base = path.substr(base_offset(path));
    HEADER_FOR_CHOP curhead;
    curhead.set_name(base);
    curhead.num_files = plan.stored_count;
    ChunkName outfilename = ChunkName::bare(path);
    if (output_is_a_chunk(con, path, plan.num_files)) {
        return -1;
    }

    print_main_lines(con, base, NameFrom::command_line);
    if (curhead.name().size() < base.size()) {
        con.out("\nLong name stored as:\t");
        con.out(curhead.name());
    }

    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Cut cut{path, srcptr, {}, false, *array, con, {}, {}, {}, {}};
    cut.protect.add_source(source->id);
    // Hashed beside the copy, from a second buffer as large as a request.
    if (CHECKSUMS && plan.num_files > 0) {
        cut.worker = std::make_unique<HashWorker>(static_cast<std::size_t>(LARGEST_REQUEST));
    }
    for (std::int64_t file_num = 0; file_num < plan.num_files; ++file_num) {
        if (file_num >= MAX_CHUNKS) {
            con.err("\n Yer NUTS!!! TOOO MANY CHOPS!!! ");
            return -1;
        }
        outfilename.MAKENAME(static_cast<int>(file_num));
        const std::int64_t data = plan.data_of(file_num);
        curhead.file_num = static_cast<std::int8_t>(file_num);
        curhead.target_size = static_cast<std::int32_t>(data + HEADER_SIZE);
        con.set_chunk(file_num + 1, curhead.num_files);
        if (!cut.write_chunk(outfilename, curhead, data)) {
            return -1;
        }
    }
    if (cut.worker) {
        cut.worker->wait();
        cut.sums.push_back({cut.original_hash.finish(), std::string(base)});
        const std::string_view prefix = outfilename.base().substr(0, 6);
        write_companion(companion_name(outfilename.base()), cut.sums, prefix, cut.protect, con);
    }
    return 0;
}

}  // namespace zep
