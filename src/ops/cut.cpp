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
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "console/key_prompt.h"
#include "ops/chunk_set.h"
#include "ops/companion.h"
#include "ops/cut_plan.h"
#include "ops/messages.h"
#include "ops/ops.h"
#include "ops/replace.h"
#include "ops/set_walk.h"
#include "text/ascii.h"
#include "text/device_names.h"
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

// The source's size and identity, or nothing, with the message, when it
// cannot be read from start to end.
std::optional<Source> open_source(FilePtr& srcptr, const std::string& path, const Run& run) {
    srcptr = run.fs.open_read(path.c_str(), Links::follow);
    const std::int64_t size = srcptr->is_open() ? srcptr->size() : -1;
    const std::optional<FileId> id = srcptr->id();
    if (size < 0 || !id) {
        run.con.err("\nERROR OPENNING SOURCE FILE!!!");
        print_why_unreadable(run.con, path, *srcptr, run.fs);
        return std::nullopt;
    }
    return Source{size, *id};
}

// "Main file" and "Sizeof HEADER", and the name the header stores where it
// is not the whole base name.
void print_opening_lines(Console& con, std::string_view base, const HEADER_FOR_CHOP& curhead) {
    print_main_lines(con, base, NameFrom::command_line);
    if (curhead.name().size() < base.size()) {
        con.out(kLongNameStoredText);
        con.out(curhead.name());
    }
}

// What a cut that needs more chunks than a set holds would need instead.
std::string too_many_chunks(const CutPlan& plan) {
    const std::int64_t srcsize = (plan.num_files - 1) * plan.siz_of_src_per_file + plan.ldatasize;
    const std::int64_t smallest = (srcsize + kMaxChunks - 1) / kMaxChunks + HEADER_SIZE;
    std::string text = std::to_string(srcsize) + " bytes need " + std::to_string(plan.num_files) +
                       " chunks of " + std::to_string(plan.siz_of_src_per_file + HEADER_SIZE);
    if (smallest > kMaxTargetSize) {
        return text + "; no size fits them in " + std::to_string(kMaxChunks) + " chunks";
    }
    return text + "; the smallest size for " + std::to_string(kMaxChunks) + " chunks is " +
           std::to_string(smallest);
}

// What of `names` Windows refuses: each printable character once, quoted,
// and whether there are control characters.
struct Refused {
    std::string printable;
    bool control = false;
};

Refused refused_in(std::initializer_list<std::string_view> names) {
    Refused found;
    for (const std::string_view name : names) {
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20) {
                found.control = true;
            } else if (is_refused_by_windows(byte) &&
                       found.printable.find(c) == std::string::npos) {
                found.printable += c;
            }
        }
    }
    return found;
}

// ":" and "?", or "|", "*" and "\"", then the control characters.
std::string listed(const Refused& found) {
    std::vector<std::string> items;
    for (const char c : found.printable) {
        items.push_back(std::string("\"") + c + '"');
    }
    if (found.control) {
        items.emplace_back("control characters");
    }
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// A set whose names hold what Windows refuses (":" in "Q&A: live?.mp4", say)
// cannot be copied onto a FAT stick or pasted on Windows. The names are the
// set's and stay; the user hears it once, before the first chunk, while the
// original can still be renamed and cut again.
//
// The full name counts as well as the stored one: the companion carries it,
// and the paste on Windows rebuilds under it. So do the names Windows keeps
// for its devices (CON.txt, aux.c), which it refuses to rebuild under.
void warn_if_names_cannot_travel(Console& con, std::string_view path, const ChunkName& chunk,
                                 std::string_view stored, std::int64_t num_files) {
    if (num_files == 0) {
        return;
    }
    const std::string_view base = path.substr(base_offset(path));
    const Refused found = refused_in({chunk.prefix(), stored, base});
    if (!found.printable.empty() || found.control) {
        print_limit(con, path,
                    "the set's names hold " + listed(found) +
                        ", which Windows and FAT sticks refuse (: * ? \" < > | and control "
                        "characters): rename the file and cut again before the set travels");
    }
    if (is_windows_device_name(base) || is_windows_device_name(stored)) {
        print_limit(con, path,
                    "Windows keeps this name for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, "
                    "CONIN$, CONOUT$, with any extension) and will not paste the set: rename the "
                    "file and cut again before the set travels");
    }
}

// Whether standard output or error is one of the chunk files the cut will
// write, under whatever name reaches it.
bool output_is_a_chunk(RunFiles& files, std::string_view path, std::int64_t num_files) {
    ChunkName name = ChunkName::bare(path);
    for (std::int64_t k = 0; k < std::min<std::int64_t>(num_files, kMaxChunks); ++k) {
        name.MAKENAME(static_cast<int>(k));
        if (files.refuse_as_stream(name.str(), RunFile::chunk)) {
            return true;
        }
    }
    return false;
}

// The checksums of one cut, made beside its copies: each chunk's, and the
// original's. A chunk's digest is read only once the cut is done, so the
// copy never waits for the hashing at a chunk's end. The worker comes last:
// it is gone, its last bytes hashed, before the digests it feeds are.
struct CutCompanion {
    std::vector<std::unique_ptr<Sha256>> chunk_hashes;
    std::vector<std::string> chunk_names;
    Sha256 original_hash;
    HashWorker worker;

    // The header into a new chunk digest; the copy's bytes then go into it
    // and into the original's.
    void start_chunk(const HEADER_FOR_CHOP& curhead) {
        hash_header(worker, *chunk_hashes.emplace_back(std::make_unique<Sha256>()), original_hash,
                    curhead);
    }

    void end_chunk(std::string_view name) { chunk_names.emplace_back(name); }

    // Once the last chunk is closed: every line, and the file.
    void write(std::string_view base, const ChunkName& chunk, const RunFiles& protect,
               const Run& run) {
        worker.wait();
        std::vector<CompanionLine> lines;
        for (std::size_t k = 0; k < chunk_names.size(); ++k) {
            lines.push_back({chunk_hashes[k]->finish(), chunk_names[k]});
        }
        lines.push_back({original_hash.finish(), std::string(base)});
        write_companion(companion_name(chunk.base()), lines, chunk.prefix(), protect, run);
    }
};

// The original an existing chunk at `chunk` belongs to, where that is not
// the one this cut stores as `stored` (`base` in full): by the companion's
// full name where it names that set, else by the chunk's header. Nothing
// where it is this original's, or no chunk at all. Six bytes of prefix
// are soon shared (report-2025.pdf, report-2026.pdf).
std::optional<std::string> other_original(const ChunkName& chunk, int number,
                                          std::string_view stored, std::string_view base,
                                          FileSystem& fs) {
    const FoundFile found = look_at(chunk.str(), fs);
    // Only a file with a chunk's header of this number is anyone's chunk.
    if (!found.header || found.header->name().empty() || found.header->file_num != number ||
        found.header->num_files <= number || found.header->num_files > kMaxChunks) {
        return std::nullopt;
    }
    const std::optional<SetCompanion> companion = peek_companion(chunk.str(), chunk.base(), fs);
    const bool named =
        companion && cut_stores_in_any_case(companion->original_name, found.header->name());
    if (same_ignoring_ascii_case(found.header->name(), stored) &&
        (!named || same_ignoring_ascii_case(companion->original_name, base))) {
        return std::nullopt;
    }
    return named ? companion->original_name : std::string(found.header->name());
}

// What every chunk of one cut shares.
struct Cut {
    std::string_view path;
    OpenFile& srcptr;
    RunFiles& protect;
    bool all = false;  // A: replace every later existing chunk without asking
    TransferBuffer& array;
    const Run& run;
    Console& con;
    std::unique_ptr<CutCompanion> sums = {};  // where checksums are made
    std::string stored;                       // the name the headers store
    // Another original whose chunk a yes replaced, and the header name its
    // chunks hold.
    std::optional<std::string> replaced = {};
    std::string replaced_stored = {};

    bool ask(const ChunkName& chunk, int number) {
        if (all) {
            return true;
        }
        const std::optional<std::string> other =
            other_original(chunk, number, stored, path.substr(base_offset(path)), run.fs);
        if (other) {
            print_limit(con, chunk.str(), "a chunk of " + *other);
        }
        con.out("\n File already exists. Replace? [Y/A/Q] :");
        const int key = ASKKEY(con, "yYaAqQ");
        all = key == 'a' || key == 'A';
        const bool yes = all || key == 'y' || key == 'Y';
        if (yes && other && !replaced) {
            replaced = other;
            if (const FoundFile found = look_at(chunk.str(), run.fs); found.header) {
                replaced_stored = std::string(found.header->name());
            }
        }
        return yes;
    }

    // After a cut that replaced another original's chunks: what is left of
    // that set past this one's last chunk, one line a file.
    void tell_what_is_left(std::int64_t num_files) {
        if (!replaced) {
            return;
        }
        ChunkName chunk = ChunkName::bare(path);
        for (std::int64_t k = num_files; k < kMaxChunks; ++k) {
            chunk.MAKENAME(static_cast<int>(k));
            const FoundFile found = look_at(chunk.str(), run.fs);
            if (found.header && found.header->name() == replaced_stored) {
                print_limit(con, chunk.str(), "left from the replaced set of " + *replaced);
            }
        }
    }

    // Opens a chunk file, asking before an existing one is replaced. False
    // when the cut stops here.
    bool open_chunk(FilePtr& outptr, const ChunkName& outfilename, int number) {
        const Opened opened = open_for_writing(
            outptr, outfilename.c_str(), [&]() -> const RunFiles& { return protect; },
            [&] { return ask(outfilename, number); }, run);
        if (opened == Opened::stopped) {
            return false;
        }
        if (opened == Opened::created) {
            con.out("\tGOOD OPENNING....");
        }
        // Character devices such as /dev/null hold nothing that a later name
        // could destroy; ordinary files and block devices join the
        // protected set.
        if (outptr->holds_bytes()) {
            protect.keep(*outptr->id(), RunFile::chunk);
        }
        return true;
    }

    // Every chunk of `plan`, in order, under `outfilename`, with `curhead`
    // filled for each. False when the cut stops.
    bool write_chunks(const CutPlan& plan, HEADER_FOR_CHOP& curhead, ChunkName& outfilename) {
        for (std::int64_t file_num = 0; file_num < plan.num_files; ++file_num) {
            if (file_num >= kMaxChunks) {
                con.err(kTooManyChunksText);
                print_limit(con, path, too_many_chunks(plan));
                return false;
            }
            outfilename.MAKENAME(static_cast<int>(file_num));
            const std::int64_t data = plan.data_of(file_num);
            curhead.file_num = static_cast<std::int8_t>(file_num);
            curhead.target_size = static_cast<std::int32_t>(data + HEADER_SIZE);
            con.progress().set_chunk(file_num + 1, curhead.num_files);
            if (!write_chunk(outfilename, curhead, data)) {
                return false;
            }
        }
        return true;
    }

    // One chunk: its line, its file, its header and `data` bytes of the
    // source. False when the cut stops here.
    bool write_chunk(const ChunkName& outfilename, const HEADER_FOR_CHOP& curhead,
                     std::int64_t data) {
        print_chunk_line(con, outfilename.str(), curhead.target_size);
        FilePtr outptr;
        if (!open_chunk(outptr, outfilename, curhead.file_num)) {
            return false;
        }
        write_header(*outptr, curhead);
        if (sums) {
            sums->start_chunk(curhead);
        }
        const CopyFault fault = [&] {
            const ShownCopy shown(con.progress(), data);
            return COPYBLOCKS(srcptr, *outptr, data, HEADER_SIZE + data, array,
                              sums ? &sums->worker : nullptr, shown.advanced());
        }();
        if (tell_copy_fault(con, "OUTPTR", fault)) {
            print_reason(con, outfilename.str(), *outptr, NameFrom::command_line);
            print_reason(con, path, srcptr, NameFrom::command_line);
            return false;
        }
        if (!outptr->close()) {
            con.err(kWriteErrorText);
            print_reason(con, outfilename.str(), *outptr, NameFrom::command_line);
            return false;
        }
        if (sums) {
            sums->end_chunk(outfilename.base());
        }
        return true;
    }
};

// What a size out of range was read as, and the range, since "1.5M" and
// "300 K" are easy to type.
std::string size_range(std::int64_t targsize) {
    return "read as " + std::to_string(targsize) + (targsize == 1 ? " byte" : " bytes") +
           "; a size runs from " + std::to_string(kMinTargetSize) + " to " +
           std::to_string(kMaxTargetSize) + " bytes (2047M)";
}

// The header every chunk of the cut starts from: the stored name and count.
HEADER_FOR_CHOP first_header(std::string_view base, const CutPlan& plan) {
    HEADER_FOR_CHOP header;
    header.set_name(base);
    header.num_files = plan.stored_count;
    return header;
}

// The size as typed, for its reason line: a long one shortened (a size of a
// hundred thousand digits made a line of that length), never inside a
// UTF-8 character.
std::string as_typed(std::string_view typed) {
    constexpr std::size_t kShown = 32;
    if (typed.size() <= kShown + 8) {
        return std::string(typed);
    }
    std::size_t keep = kShown;
    while (keep > 0 && (static_cast<unsigned char>(typed[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return std::string(typed.substr(0, keep)) + "... (" + std::to_string(typed.size()) +
           " characters)";
}

// The target size as typed, or nothing (with the message) when it is out of
// range.
std::optional<std::int64_t> target_size(std::string_view typed, Console& con) {
    const std::int64_t targsize = read_target_size(std::string(typed).c_str());
    if (targsize < kMinTargetSize) {
        con.out("\nGET REAL!! Target size is super low!!!");
        print_limit(con, as_typed(typed), size_range(targsize));
        return std::nullopt;
    }
    if (targsize > kMaxTargetSize) {
        con.out("\nGET REAL!! Target size is super high!!!");
        print_limit(con, as_typed(typed), size_range(targsize));
        return std::nullopt;
    }
    return targsize;
}

}  // namespace

int CUTME(Arguments args, const Run& run) {
    Console& con = run.con;
    const std::string source_path(args[2]);
    RunFiles files(run);
    // Before anything is written, even a message about the size: the
    // messages must not go into the source.
    if (files.refuse_as_stream(source_path, RunFile::source)) {
        return -1;
    }
    const std::optional<std::int64_t> targsize = target_size(args[3], con);
    FilePtr srcptr;
    const std::optional<Source> source =
        targsize ? open_source(srcptr, source_path, run) : std::nullopt;
    if (!source) {
        return -1;
    }
    const CutPlan plan = plan_cut(source->size, *targsize);
    const std::string_view path = source_path;
    const std::string_view base = path.substr(base_offset(path));
    HEADER_FOR_CHOP curhead = first_header(base, plan);
    ChunkName outfilename = ChunkName::bare(path);
    if (output_is_a_chunk(files, path, plan.num_files)) {
        return -1;
    }
    print_opening_lines(con, base, curhead);
    warn_if_names_cannot_travel(con, path, outfilename, curhead.name(), plan.num_files);
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    files.keep(source->id, RunFile::source);
    Cut cut{.path = path,
            .srcptr = *srcptr,
            .protect = files,
            .array = *array,
            .run = run,
            .con = con,
            .stored = std::string(curhead.name())};
    cut.sums = kChecksums && plan.num_files > 0 ? std::make_unique<CutCompanion>() : nullptr;
    con.progress().set_run(source->size);
    if (!cut.write_chunks(plan, curhead, outfilename)) {
        return -1;
    }
    if (cut.sums) {
        cut.sums->write(base, outfilename, cut.protect, run);
    }
    cut.tell_what_is_left(plan.num_files);
    return 0;
}

}  // namespace zep
