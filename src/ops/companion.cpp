#include "ops/companion.h"

#include <algorithm>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "chunk/recovery.h"
#include "ops/messages.h"
#include "text/device_names.h"

namespace zep {

namespace {

// The whole of a small file, or nothing when it holds more than a
// companion may.
std::optional<std::string> read_small(File& file) {
    std::string text(kSumMaxBytes + 1, '\0');
    const std::size_t got = file.read(text.data(), text.size());
    if (got > kSumMaxBytes || file.error() != 0) {
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

}  // namespace

namespace {

// How many lines before the original name the set's recovery files, in
// order from PREFIX.REC, after at least one chunk's line.
std::size_t recovery_lines(const std::vector<CompanionLine>& lines, std::string_view prefix) {
    std::size_t first = lines.size() - 1;
    while (first > 1 && recovery_index(lines[first - 1].name, prefix)) {
        --first;
    }
    for (std::size_t k = first; k + 1 < lines.size(); ++k) {
        if (recovery_index(lines[k].name, prefix) != static_cast<int>(k - first)) {
            return 0;
        }
    }
    return lines.size() - 1 - first;
}

}  // namespace

bool names_a_set(const std::vector<CompanionLine>& lines, std::string_view prefix) {
    if (lines.size() < 2) {
        return false;
    }
    const std::size_t chunks = lines.size() - 1 - recovery_lines(lines, prefix);
    for (std::size_t k = 0; k < chunks; ++k) {
        if (!chunk_number(lines[k].name, prefix)) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether `file`, read from its start, holds a companion's lines for the
// set whose chunk names start with `prefix`.
bool holds_lines_of(File& file, std::string_view prefix) {
    const std::optional<std::string> text = read_small(file);
    if (!text) {
        return false;
    }
    const auto lines = parse_sum_lines(*text);
    return lines && names_a_set(*lines, prefix);
}

// The identity of an existing `name` that a cut of this set wrote and may
// replace; nothing for any other file.
std::optional<FileId> replaceable(const std::string& name, std::string_view prefix,
                                  const RunFiles& protect, FileSystem& fs) {
    const FilePtr file = fs.open_read(name.c_str(), Links::refuse);
    if (!file->is_open() || !file->is_regular() || file->link_count() != 1) {
        return std::nullopt;
    }
    const std::optional<FileId> id = file->id();
    if (!id || protect.must_keep(*id)) {
        return std::nullopt;
    }
    if (!holds_lines_of(*file, prefix)) {
        return std::nullopt;
    }
    return id;
}

// The line that says the companion was left alone or could not be written.
void not_written(const std::string& name, Console& con) {
    con.out(kNotWrittenText);
    con.out(name);
}

}  // namespace

void write_companion(const std::string& name, std::span<const CompanionLine> lines,
                     std::string_view prefix, const RunFiles& protect, const Run& run) {
    Console& con = run.con;
    if (is_windows_device_name(name)) {
        not_written(name, con);
        return;
    }
    std::optional<FileId> replacing;
    if (run.fs.identify(name.c_str()) || run.fs.is_link(name.c_str())) {
        replacing = replaceable(name, prefix, protect, run.fs);
        if (!replacing) {
            not_written(name, con);
            return;
        }
    }
    // By rename: a companion cut short by a failed write would read as one
    // naming another set, and one truncated in place would already be.
    const Placed placed = write_by_rename(name, format_sum_lines(lines), replacing, run.fs, con);
    if (placed.error == 0) {
        return;
    }
    not_written(name, con);
    if (placed.changed) {
        return;
    }
    if (placed.left_behind) {
        print_limit(con, placed.at,
                    "a run of ZEP that was killed left it: remove it and cut the file again");
    } else {
        print_error(con, placed.at, placed.error, NameFrom::command_line);
    }
}

bool is_other_file(const std::string& name, std::string_view prefix, FileSystem& fs) {
    const FilePtr file = fs.open_read(name.c_str(), Links::refuse);
    return file->is_open() && file->is_regular() && file->link_count() == 1 &&
           !holds_lines_of(*file, prefix);
}

void say_other_file_kept(const std::string& name, Console& con) {
    not_written(name, con);
    print_limit(con, name, "not a companion of this set");
}

bool rewrite_companion(const std::string& path, std::span<const CompanionLine> lines,
                       FileSystem& fs, Console& con) {
    const Placed placed =
        write_by_rename(path, format_sum_lines(lines), fs.identify(path.c_str()), fs, con);
    if (placed.error == 0) {
        return true;
    }
    con.err(kNotWrittenText);
    con.err(path);
    if (!placed.changed) {
        print_error(con, placed.at, placed.error, NameFrom::command_line);
    }
    return false;
}

const std::optional<Digest>& SetCompanion::chunk(int number) const {
    static const std::optional<Digest> none;
    return number >= 0 && static_cast<std::size_t>(number) < chunks.size()
               ? chunks[static_cast<std::size_t>(number)]
               : none;
}

namespace {

// What `lines` say of the set named like `chunk_base`: something only where
// they name chunks 00 to n - 1, perhaps the recovery file, and the
// original, each once; n is theirs to say.
bool fill_sums(SetCompanion& sums, const std::vector<CompanionLine>& lines,
               std::string_view chunk_base) {
    const std::string_view prefix = chunk_base.substr(0, kChunkPrefixSize);
    if (lines.size() < 2) {
        return false;
    }
    const std::size_t recoveries = recovery_lines(lines, prefix);
    const std::size_t chunks = lines.size() - 1 - recoveries;
    if (chunks > static_cast<std::size_t>(kMaxChunks)) {
        return false;
    }
    sums.chunks.assign(chunks, std::nullopt);
    for (std::size_t k = 0; k < recoveries; ++k) {
        sums.recoveries.push_back(lines[chunks + k].digest);
    }
    if (recoveries > 0) {
        sums.recovery = sums.recoveries.front();
    }
    for (std::size_t k = 0; k < chunks; ++k) {
        const CompanionLine& line = lines[k];
        const std::optional<int> named = chunk_number(line.name, prefix);
        if (!named) {
            return false;
        }
        const auto number = static_cast<std::size_t>(*named);
        if (number >= sums.chunks.size() || sums.chunks[number]) {
            return false;
        }
        sums.chunks[number] = line.digest;
    }
    sums.original = lines.back().digest;
    sums.original_name = lines.back().name;
    sums.lines = lines;
    return true;
}

}  // namespace

namespace {

// The companion at `path` as the set named like `chunk_base` would have it;
// nothing where it cannot be read or is not in the form.
std::optional<SetCompanion> companion_at(const std::string& path, std::string_view chunk_base,
                                         FileSystem& fs) {
    const FilePtr file = fs.open_read(path.c_str(), Links::follow);
    if (!file->is_open()) {
        return std::nullopt;
    }
    const std::optional<std::string> text = read_small(*file);
    const auto lines = text ? parse_sum_lines(*text) : std::nullopt;
    SetCompanion sums;
    sums.path = path;
    if (!lines || !fill_sums(sums, *lines, chunk_base)) {
        return std::nullopt;
    }
    return sums;
}

std::string companion_path(const std::string& chunk_path, std::string_view chunk_base) {
    return chunk_path.substr(0, chunk_path.size() - chunk_base.size()) + companion_name(chunk_base);
}

}  // namespace

FoundCompanion read_companion(const std::string& chunk_path, std::string_view chunk_base,
                              RunFiles& files, FileSystem& fs) {
    FoundCompanion found;
    found.sums.path = companion_path(chunk_path, chunk_base);
    const std::optional<FileId> id = fs.identify(found.sums.path.c_str());
    if (!id) {
        return found;
    }
    // The paste's messages must not land in the file it checks by.
    if (files.refuse_as_stream(id, RunFile::companion)) {
        found.is = CompanionState::refused;
        return found;
    }
    found.is = CompanionState::unusable;
    if (std::optional<SetCompanion> sums = companion_at(found.sums.path, chunk_base, fs)) {
        found.sums = std::move(*sums);
        found.is = CompanionState::used;
    }
    return found;
}

std::optional<SetCompanion> peek_companion(const std::string& chunk_path,
                                           std::string_view chunk_base, FileSystem& fs) {
    return companion_at(companion_path(chunk_path, chunk_base), chunk_base, fs);
}

}  // namespace zep
