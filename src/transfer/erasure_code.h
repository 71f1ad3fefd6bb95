// The recovery files' erasure code: a systematic code over GF(2^8)
// (platform/galois.h) whose recovery file i holds, stripe by stripe, the
// sum over the chunks j of coefficient(i, j) · chunk j's data.
//
// The coefficients are a Cauchy matrix with its columns scaled so that row
// 0 is all ones: coefficient(i, j) = C(i, j) / C(0, j), where C(i, j) =
// 1 / (x_i + y_j), x_i = i for the 28 recovery files and y_j = 28 + j for
// the 100 chunks, 128 distinct elements. Every square submatrix of a
// Cauchy matrix is invertible, and scaling a column by a non-zero factor
// scales each such submatrix's determinant by it, so they stay invertible:
// any COUNT chunks are rebuilt from any COUNT recovery files and the other
// chunks (the code is MDS). Row 0 is the XOR, which the first recovery file
// always held, and no coefficient depends on how many files or chunks a set
// has: more recovery files keep the parity of those made before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transfer/stripe_pass.h"

namespace zep {

// Rows for the recovery files, columns for the chunks.
inline constexpr int kCodeRows = 28;
inline constexpr int kCodeColumns = 100;

// Recovery file `file`'s coefficient for chunk `chunk`.
std::uint8_t coefficient(int file, int chunk);

// The inverse of the n × n matrix `m` (row by row), nothing where it has
// none.
std::optional<std::vector<std::uint8_t>> invert(std::vector<std::uint8_t> m, std::size_t n);

// How to rebuild the chunks `lost` of a set of `chunks` chunks from as many
// recovery files, `files`, and every chunk not lost: a row for each lost
// chunk, in order, of a coefficient for each source, the files first (in
// the order given) and then the kept chunks by number (`kept`). Nothing
// where the sizes do not agree or a number is out of range.
struct RebuildPlan {
    std::vector<int> kept;
    std::size_t sources = 0;
    std::vector<std::uint8_t> rows;  // lost.size() rows of `sources`

    std::uint8_t at(std::size_t output, std::size_t source) const {
        return rows[output * sources + source];
    }
};
std::optional<RebuildPlan> rebuild_plan(int chunks, std::span<const int> lost,
                                        std::span<const int> files);

// A striped pass's combination by a matrix: output o's stripe is the sum
// over the sources s of at(o, s) · source s's stripe. Sources past the
// matrix's columns add nothing: a pass may read them only to hash them.
class MatrixCode final : public StripeCode {
  public:
    MatrixCode(std::size_t outputs, std::size_t sources, std::vector<std::uint8_t> rows);
    // Recovery files `files` of a set of `chunks` chunks, from the chunks.
    static MatrixCode encoding(std::span<const int> files, int chunks);
    // The lost chunks of `plan`, from its sources.
    static MatrixCode rebuilding(const RebuildPlan& plan, std::size_t lost);

    void combine(std::span<char> into, std::span<const char> bytes, std::size_t source,
                 std::size_t output) const override;
    void combine_all(std::span<char* const> into, std::span<const char> bytes,
                     std::size_t source) const override;

  private:
    std::size_t sources_;
    std::vector<std::uint8_t> rows_;
};

}  // namespace zep
