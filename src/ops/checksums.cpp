#include "ops/checksums.h"

#include <algorithm>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "ops/progress_lines.h"
#include "platform/binary_file.h"

namespace zep {

namespace {

// The whole of a small file, or nothing when it holds more than a
// companion may.
std::optional<std::string> read_small(BinaryFile& file) {
    std::string text(SUM_MAX_BYTES + 1, '\0');
    const std::size_t got = file.read(text.data(), text.size());
    if (got > SUM_MAX_BYTES || file.error() != 0) {
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

// Whether `name` is one of the chunk names PREFIX00.ZEP ... PREFIX99.ZEP.
bool names_a_chunk_of(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + 6 && name.starts_with(prefix) && name.ends_with(".ZEP") &&
           name[prefix.size()] >= '0' && name[prefix.size()] <= '9' &&
           name[prefix.size() + 1] >= '0' && name[prefix.size() + 1] <= '9';
}

// The identity of an existing `name` that a cut of this set wrote and may
// replace; nothing for any other file.
std::optional<FileId> replaceable(const std::string& name, std::string_view prefix,
                                  const ProtectedFiles& protect, Console& con) {
    BinaryFile file;
    if (!file.open_read(name.c_str(), Links::refuse) || !file.is_regular() ||
        file.link_count() != 1) {
        return std::nullopt;
    }
    const std::optional<FileId> id = file.id();
    if (!id || !protect.refusal(*id).empty() || con.out_is(*id) || con.err_is(*id)) {
        return std::nullopt;
    }
    const std::optional<std::string> text = read_small(file);
    if (!text) {
        return std::nullopt;
    }
    const auto lines = parse_sum_lines(*text);
    if (!lines || lines->size() < 2 ||
        !std::all_of(lines->begin(), lines->end() - 1,
                     [&](const SumLine& line) { return names_a_chunk_of(line.name, prefix); })) {
        return std::nullopt;
    }
    return id;
}

void not_written(const std::string& name, const BinaryFile& file, Console& con) {
    con.out(NOT_WRITTEN);
    con.out(name);
    print_reason(con, name, file, NameFrom::command_line);
}

}  // namespace

void write_companion(const std::string& name, std::span<const SumLine> lines,
                     std::string_view prefix, const ProtectedFiles& protect, Console& con) {
    BinaryFile file;
    if (is_windows_device_name(name)) {
        not_written(name, file, con);
        return;
    }
    if (!file.open_create_new(name.c_str())) {
        if (!is_name_taken(file.error())) {
            not_written(name, file, con);
            return;
        }
        const std::optional<FileId> id = replaceable(name, prefix, protect, con);
        BinaryFile none;
        if (!id) {
            not_written(name, none, con);
            return;
        }
        // What the name reaches now must be what was judged.
        const ReopenResult reopened = file.open_existing(name.c_str(), Links::refuse);
        if (reopened.status != Reopen::opened || !same_file(reopened.reached, *id)) {
            not_written(name, none, con);
            return;
        }
        if (!file.truncate_to(0)) {
            not_written(name, file, con);
            return;
        }
    }
    const std::string text = format_sum_lines(lines);
    file.write(text.data(), text.size());
    if (file.failed()) {
        // A companion cut short would read as one naming another set.
        (void)file.truncate_to(0);
        not_written(name, file, con);
        return;
    }
    if (!file.close()) {
        not_written(name, file, con);
    }
}

const std::optional<Digest>& SetSums::chunk(int number) const {
    static const std::optional<Digest> none;
    return number >= 0 && static_cast<std::size_t>(number) < chunks.size()
               ? chunks[static_cast<std::size_t>(number)]
               : none;
}

namespace {

// What `lines` say of a set of `num_files` chunks named like `chunk_base`
// whose header stores `stored`: something only where they name chunks 00 to
// num_files - 1 and the original, each once.
bool fill_sums(SetSums& sums, const std::vector<SumLine>& lines, std::string_view chunk_base,
               std::int64_t num_files, std::string_view stored) {
    if (num_files <= 0 || lines.size() != static_cast<std::size_t>(num_files) + 1 ||
        !cut_stores(lines.back().name, stored)) {
        return false;
    }
    const std::string_view prefix = chunk_base.substr(0, 6);
    sums.chunks.assign(static_cast<std::size_t>(num_files), std::nullopt);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const SumLine& line = lines[k];
        if (!names_a_chunk_of(line.name, prefix)) {
            return false;
        }
        // Two digits, as names_a_chunk_of made sure.
        const std::size_t tens = static_cast<std::size_t>(line.name[6] - '0');
        const std::size_t number = tens * 10 + static_cast<std::size_t>(line.name[7] - '0');
        if (number >= sums.chunks.size() || sums.chunks[number]) {
            return false;
        }
        sums.chunks[number] = line.digest;
    }
    sums.original = lines.back().digest;
    sums.original_name = lines.back().name;
    return true;
}

}  // namespace

Companion read_companion(const std::string& chunk_path, std::string_view chunk_base,
                         std::int64_t num_files, std::string_view stored, Console& con) {
    Companion found;
    found.sums.path =
        chunk_path.substr(0, chunk_path.size() - chunk_base.size()) + companion_name(chunk_base);
    const std::string& path = found.sums.path;
    if (!identify(path.c_str())) {
        return found;
    }
    // The paste's messages must not land in the file it checks by.
    if (refuse_if_stream(con, identify(path.c_str()), CHUNK_REFUSAL)) {
        found.is = CompanionIs::refused;
        return found;
    }
    found.is = CompanionIs::unusable;
    BinaryFile file;
    if (!file.open_read(path.c_str())) {
        return found;
    }
    const std::optional<std::string> text = read_small(file);
    const auto lines = text ? parse_sum_lines(*text) : std::nullopt;
    if (lines && fill_sums(found.sums, *lines, chunk_base, num_files, stored)) {
        found.is = CompanionIs::used;
    }
    return found;
}

}  // namespace zep
