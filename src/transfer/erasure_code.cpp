/*
 * Builds tables of GF(2^8) coefficients and applies them to stripes of bytes. Encoding fills a
 * table straight from the coefficient formula; rebuilding takes the formula for the lost columns,
 * inverts that small matrix and works the kept chunks into the plan's rows. Both end in a
 * MatrixCode, which adds one source at a time into the output stripes. The sums accumulate, so a
 * stripe must be zeroed before its first source.
 */
#include "transfer/erasure_code.h"

#include <algorithm>
#include <utility>

#include "platform/galois.h"

namespace zep {

namespace {

// The XOR is the field's sum and must not be zero, which has no inverse. With file in 0 to 27 and
// chunk in 0 to 99 the operands lie in 0 to 27 and 28 to 127, so they never meet.
std::uint8_t cauchy(int file, int chunk) {
    const auto x = static_cast<std::uint8_t>(file);
    const auto y = static_cast<std::uint8_t>(kCodeRows + chunk);
    return gf_inverse(x ^ y);
}

}  // namespace

std::uint8_t coefficient(int file, int chunk) {
    return gf_multiply(cauchy(file, chunk), gf_inverse(cauchy(0, chunk)));
}

// Reduces its own copy of m to the identity and repeats each row step on `inverse`, which starts
// as the identity. An n of 0 gives an empty matrix, not nullopt.
std::optional<std::vector<std::uint8_t>> invert(std::vector<std::uint8_t> m, std::size_t n) {
    std::vector<std::uint8_t> inverse(n * n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        inverse[k * n + k] = 1;
    }
    // Gauss-Jordan: in characteristic 2, subtracting is adding.
    for (std::size_t col = 0; col < n; ++col) {
        // The diagonal entry must be non-zero to be scaled to 1. Only rows from col down are
        // searched, since those above already hold earlier pivots.
        std::size_t pivot = col;
        while (pivot < n && m[pivot * n + col] == 0) {
            ++pivot;
        }
        if (pivot == n) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::swap(m[pivot * n + k], m[col * n + k]);
            std::swap(inverse[pivot * n + k], inverse[col * n + k]);
        }
        // Read before the loop, which overwrites this entry with 1 at k = col.
        const std::uint8_t scale = gf_inverse(m[col * n + col]);
        for (std::size_t k = 0; k < n; ++k) {
            m[col * n + k] = gf_multiply(m[col * n + k], scale);
            inverse[col * n + k] = gf_multiply(inverse[col * n + k], scale);
        }
        for (std::size_t row = 0; row < n; ++row) {
            // A copy, because the entry itself becomes 0 at k = col while later columns still need
            // the factor.
            const std::uint8_t factor = m[row * n + col];
            if (row == col || factor == 0) {
                continue;
            }
            for (std::size_t k = 0; k < n; ++k) {
                m[row * n + k] ^= gf_multiply(factor, m[col * n + k]);
                inverse[row * n + k] ^= gf_multiply(factor, inverse[col * n + k]);
            }
        }
    }
    return inverse;
}

std::optional<RebuildPlan> rebuild_plan(int chunks, std::span<const int> lost,
                                        std::span<const int> files) {
    const std::size_t n = lost.size();
    // A number given twice passes these checks but makes two equal rows or columns, so invert()
    // finds no pivot and the plan is refused there.
    if (n != files.size() || chunks < 1 || chunks > kCodeColumns ||
        std::any_of(lost.begin(), lost.end(), [&](int j) { return j < 0 || j >= chunks; }) ||
        std::any_of(files.begin(), files.end(), [](int i) { return i < 0 || i >= kCodeRows; })) {
        return std::nullopt;
    }
    // File r holds sum_j a(r, j) D_j; with the kept chunks' part added
    // back, what is left is M D_lost, M the files' rows on the lost columns.
    std::vector<std::uint8_t> m(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            m[r * n + c] = coefficient(files[r], lost[c]);
        }
    }
    const std::optional<std::vector<std::uint8_t>> inverse = invert(std::move(m), n);
    if (!inverse) {
        return std::nullopt;
    }
    RebuildPlan plan;
    for (int j = 0; j < chunks; ++j) {
        if (std::find(lost.begin(), lost.end(), j) == lost.end()) {
            plan.kept.push_back(j);
        }
    }
    // For 4 chunks with chunk 1 lost and file 0 at hand, kept is 0, 2, 3 and sources is 1 + 3 = 4;
    // the single row comes out as 1, 1, 1, 1, a plain XOR.
    plan.sources = n + plan.kept.size();
    plan.rows.assign(n * plan.sources, 0);
    // D_lost = M⁻¹ (F + A_kept D_kept): a file's coefficient is M⁻¹'s, a
    // kept chunk's the sum over the files of M⁻¹ times its coefficient.
    for (std::size_t out = 0; out < n; ++out) {
        for (std::size_t r = 0; r < n; ++r) {
            const std::uint8_t inv = (*inverse)[out * n + r];
            plan.rows[out * plan.sources + r] = inv;
            for (std::size_t k = 0; k < plan.kept.size(); ++k) {
                plan.rows[out * plan.sources + n + k] ^=
                    gf_multiply(inv, coefficient(files[r], plan.kept[k]));
            }
        }
    }
    return plan;
}

MatrixCode::MatrixCode(std::size_t outputs, std::size_t sources, std::vector<std::uint8_t> rows)
    : sources_(sources), rows_(std::move(rows)) {
    // Makes the table exactly outputs × sources, so that the index computed in combine() stays
    // inside it for any output below `outputs`; absent entries count as zero.
    rows_.resize(outputs * sources, 0);
}

// Checks no range: each file must be below kCodeRows and chunks at most kCodeColumns.
MatrixCode MatrixCode::encoding(std::span<const int> files, int chunks) {
    const auto sources = static_cast<std::size_t>(chunks);
    std::vector<std::uint8_t> rows(files.size() * sources);
    for (std::size_t out = 0; out < files.size(); ++out) {
        for (std::size_t j = 0; j < sources; ++j) {
            rows[out * sources + j] = coefficient(files[out], static_cast<int>(j));
        }
    }
    return MatrixCode(files.size(), sources, std::move(rows));
}

MatrixCode MatrixCode::rebuilding(const RebuildPlan& plan, std::size_t lost) {
    return MatrixCode(lost, plan.sources, plan.rows);
}

void MatrixCode::combine(std::span<char> into, std::span<const char> bytes, std::size_t source,
                         std::size_t output) const {
    if (source < sources_) {
        gf_multiply_add(rows_[output * sources_ + source], into, bytes);
    }
}

void MatrixCode::combine_all(std::span<char* const> into, std::span<const char> bytes,
                             std::size_t source) const {
    if (source >= sources_) {
        return;
    }
    // One coefficient per output, gathered so that a single call adds the source to all stripes.
    // `into` may have no more entries than the matrix has outputs.
    std::vector<std::uint8_t> column(into.size());
    for (std::size_t output = 0; output < into.size(); ++output) {
        column[output] = rows_[output * sources_ + source];
    }
    gf_multiply_add_rows(column, into, bytes);
}

}  // namespace zep
