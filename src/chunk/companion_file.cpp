/*
 * Turns a list of digests and names into the companion's text and back, working on strings alone.
 * Reading is all or nothing: parse_sum_lines hands each line to parse_line, which uses parse_hex
 * for the digest and unescape for a marked name, and one bad line discards the whole result. The
 * bytes needs_escape looks for, the branches in format_sum_lines and the cases in unescape have to
 * stay in step, so that a name reads back as it was written.
 */
#include "chunk/companion_file.h"

#include <algorithm>

#include "chunk/chunk_name.h"

namespace zep {

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";
constexpr std::size_t kHexSize = 64;

bool needs_escape(std::string_view name) {
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

// Reads two digits for each digest byte without checking the length, so the caller must pass all
// 64. Upper-case digits are refused, as kDigits has none.
std::optional<Digest> parse_hex(std::string_view text) {
    Digest digest{};
    for (std::size_t k = 0; k < digest.size(); ++k) {
        const std::size_t high = kDigits.find(text[2 * k]);
        const std::size_t low = kDigits.find(text[2 * k + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos) {
            return std::nullopt;
        }
        digest[k] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}

std::optional<std::string> unescape(std::string_view name) {
    std::string out;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (name[k] != '\\') {
            out += name[k];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the name is refused before name[k]
        // could read past it.
        if (++k == name.size()) {
            return std::nullopt;
        }
        switch (name[k]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<CompanionLine> parse_line(std::string_view line) {
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) {
        line.remove_prefix(1);
    }
    // At least 67 bytes: 64 digits, two spaces and one byte of name. This also keeps the substr
    // and parse_hex calls below within the line.
    if (line.size() < kHexSize + 3 || line.substr(kHexSize, 2) != "  ") {
        return std::nullopt;
    }
    const std::optional<Digest> digest = parse_hex(line.substr(0, kHexSize));
    std::string_view name = line.substr(kHexSize + 2);
    // A raw carriage return is refused even in an unmarked line, so a text with CRLF line ends
    // does not parse.
    if (!digest || name.find('\r') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!escaped) {
        return CompanionLine{*digest, std::string(name)};
    }
    std::optional<std::string> plain = unescape(name);
    if (!plain) {
        return std::nullopt;
    }
    return CompanionLine{*digest, std::move(*plain)};
}

}  // namespace

std::string companion_name(std::string_view chunk_base) {
    return std::string(chunk_base.substr(0, kChunkPrefixSize)) + ".SUM";
}

std::string hex(const Digest& digest) {
    std::string text;
    for (const unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string format_sum_lines(std::span<const CompanionLine> lines) {
    std::string text;
    for (const CompanionLine& line : lines) {
        // Decided for each line on its own: the name a\b gives a leading backslash, the digits,
        // two spaces, then a\\b.
        const bool escaped = needs_escape(line.name);
        if (escaped) {
            text += '\\';
        }
        text += hex(line.digest);
        text += "  ";
        for (const char c : line.name) {
            if (escaped && c == '\\') {
                text += "\\\\";
            } else if (escaped && c == '\n') {
                text += "\\n";
            } else if (escaped && c == '\r') {
                text += "\\r";
            } else {
                text += c;
            }
        }
        text += '\n';
    }
    return text;
}

std::optional<std::vector<CompanionLine>> parse_sum_lines(std::string_view text) {
    // The required final line feed means the find below succeeds on every pass, so end + 1 never
    // runs past the text. Empty text passes and gives an empty list, not a failure.
    if (text.size() > kSumMaxBytes || (!text.empty() && text.back() != '\n')) {
        return std::nullopt;
    }
    std::vector<CompanionLine> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::optional<CompanionLine> line = parse_line(text.substr(0, end));
        if (!line || lines.size() == kSumMaxLines) {
            return std::nullopt;
        }
        lines.push_back(std::move(*line));
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace zep
