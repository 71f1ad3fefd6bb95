// The companion file beside a chunk set, PREFIX.SUM: one line per chunk,
// then one for the recovery file where the set has one (chunk/recovery.h),
// then one for the original, in sha256sum's format, so that standard tools
// check a set too (sha256sum -c README.SUM):
//
//   <64 lower-case hex digits><two spaces><name>\n
//
// A name holding a line feed, a carriage return or a backslash is written
// escaped, as sha256sum does: the line starts with '\', and the name has
// \\, \n and \r in their place.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"

namespace zep {

// At most one line per chunk (100), one for each recovery file (28) and one
// for the original, and no more than this many bytes: a larger file is not
// a companion.
inline constexpr std::size_t kSumMaxLines = 129;
inline constexpr std::size_t kSumMaxBytes = std::size_t{64} << 10;

struct CompanionLine {
    Digest digest;
    std::string name;
};

// The companion's name for a set whose chunk names are `chunk_base`
// (PREFIXnn.ZEP): PREFIX.SUM.
std::string companion_name(std::string_view chunk_base);

std::string format_sum_lines(std::span<const CompanionLine> lines);
// The lines of `text`, or nothing when it is not wholly in the format
// (within the limits above, every line ended).
std::optional<std::vector<CompanionLine>> parse_sum_lines(std::string_view text);

// Lower-case hex digits of `digest`.
std::string hex(const Digest& digest);

}  // namespace zep
