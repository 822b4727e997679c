/*
 * Scores a module matrix by four mask penalty rules: runs of five or more equal modules in rows
 * and columns, 2×2 blocks of one value, dark 1011101 runs with four light modules on either side,
 * and how far the dark share is from half. Each rule first tries a bit-parallel path that packs
 * rows into 64-bit words and transposes them into columns. That path needs at most 192 modules on
 * a side and every cell 0 or 1; otherwise scalar loops do the work. lowestPenaltyMask loads a
 * symbol's fixed modules and its data-cell map once. For each of the eight masks it XORs
 * precomputed tiles over the data cells, sets that mask's dark format cells, and keeps the lowest
 * total.
 */
#include "qr/MaskUtil.h"

#include "qr/QrCode.h"
#include "qr/Texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace sorvane::qr {

void 掩码辅助类::failInvalidMask()
{
    fail(texts::kMaskUtil, texts::kDataMaskBit, texts::kMaskInvalidDot);
}

namespace {

// ---- Scalar rules: any matrix, cells compared by value -------------------------------

int scalarRule1Lines(const 字节矩阵类 &matrix, bool horizontal)
{
    const int width = matrix.width();
    const int height = matrix.height();
    const std::uint8_t *cells = matrix.data();
    const int outerCount = horizontal ? height : width;
    const int innerCount = horizontal ? width : height;
    // These two steps let one loop nest walk rows (step 1 along a row of width cells) or columns
    // (step width down a column).
    const long outerStep = horizontal ? width : 1;
    const long innerStep = horizontal ? 1 : width;
    int penalty = 0;
    int count = 0;
    int previous = -1;
    for (int outer = 0; outer < outerCount; ++outer) {
        const std::uint8_t *cell = cells + outer * outerStep;
        for (int inner = 0; inner < innerCount; ++inner, cell += innerStep) {
            const int value = *cell;
            // Adds one to count when the module matches the one before, or restarts it at 1,
            // without a branch.
            count = (value == previous) * count + 1;
            previous = value;
            // A run earns 3 when it reaches five and 1 for each module after that, so a run of 7
            // scores 3 + 1 + 1 = 5.
            penalty += 3 * (count == 5) + (count > 5);
        }
        // Clearing count keeps runs from joining across lines: even if the next line's first cell
        // equals previous, 0 · count + 1 restarts at 1.
        count = 0;
    }
    return penalty;
}

int scalarRule2(const 字节矩阵类 &matrix)
{
    const int width = matrix.width();
    const std::uint8_t *cells = matrix.data();
    int blocks = 0;
    for (int y = 0; y + 1 < matrix.height(); ++y) {
        const std::uint8_t *row = cells + static_cast<long>(y) * width;
        const std::uint8_t *next = row + width;
        for (int x = 0; x + 1 < width; ++x)
            blocks += (row[x] == row[x + 1]) & (row[x] == next[x]) & (row[x] == next[x + 1]);
    }
    return 3 * blocks;
}

bool lightRun(const std::uint8_t *cell, long step)
{
    // The caller must ensure all four cells lie inside the line.
    return cell[0] == 0 && cell[step] == 0 && cell[2 * step] == 0 && cell[3 * step] == 0;
}

int scalarFinderLikeRuns(const std::uint8_t *line, long step, int length)
{
    int penalty = 0;
    unsigned window = 0; // the last seven modules, the newest in bit 0
    for (int end = 0; end < length; ++end) {
        // Only cells equal to 1 set a bit, so a window match alone cannot tell 0 from other
        // values; the check below does.
        window = ((window << 1) | (line[end * step] == 1)) & 0x7F;
        // With end < 6, fewer than seven modules have been seen and the window holds no complete
        // run.
        if (window != 0x5D || end < 6)
            continue;
        const int x = end - 6;
        const std::uint8_t *start = line + x * step;
        // The run itself must hold 1 and 0 exactly, not just "not 1".
        bool exact = true;
        for (int i = 0; i < 7; ++i)
            exact = exact && start[i * step] == ((0x5D >> (6 - i)) & 1);
        // The four modules after the run are x + 7 … x + 10, so x + 10 must be inside the line.
        const bool lightAfter = x + 10 < length && lightRun(start + 7 * step, step);
        const bool lightBefore = x - 4 >= 0 && lightRun(start - 4 * step, step);
        // A run lit on both sides still scores 40 only once.
        if (exact && (lightAfter || lightBefore))
            penalty += 40;
    }
    return penalty;
}

int scalarRule3(const 字节矩阵类 &matrix)
{
    const int width = matrix.width();
    const int height = matrix.height();
    const std::uint8_t *cells = matrix.data();
    int penalty = 0;
    for (int y = 0; y < height; ++y)
        penalty += scalarFinderLikeRuns(cells + static_cast<long>(y) * width, 1, width);
    for (int x = 0; x < width; ++x)
        penalty += scalarFinderLikeRuns(cells + x, width, height);
    return penalty;
}

// ---- Bit-parallel rules: symbols, whose cells are all 0 or 1 -----------------------
//
// Each row and each column becomes a line of bits (bit i = module i is dark), so that a
// rule tests a whole line with a few word operations instead of a branch per module.

// Without a popcount instruction in the baseline instruction set, the builtin would call
// a library routine for every word.
inline int bitCount(std::uint64_t v)
{
    // Adds bits in pairs, then nibbles, then bytes; the multiply sums all eight byte counts into
    // the top byte.
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// A line of up to 64 · N modules: module i is bit i & 63 of word i >> 6.
template <int N> struct Line
{
    std::array<std::uint64_t, N> w {};

    Line operator&(const Line &o) const
    {
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = w[j] & o.w[j];
        return r;
    }
    Line operator|(const Line &o) const
    {
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = w[j] | o.w[j];
        return r;
    }
    Line operator^(const Line &o) const
    {
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = w[j] ^ o.w[j];
        return r;
    }
    Line operator~() const
    {
        // This also sets bits past the line's length, so callers mask the result with ones().
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = ~w[j];
        return r;
    }
    // Bit i of the result is bit i + k (0 < k < 64).
    Line down(int k) const
    {
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = (w[j] >> k) | (j + 1 < N ? w[j + 1] << (64 - k) : 0);
        return r;
    }
    // Bit i of the result is bit i − k (0 < k < 64).
    Line up(int k) const
    {
        Line r;
        for (int j = 0; j < N; ++j)
            r.w[j] = (w[j] << k) | (j > 0 ? w[j - 1] >> (64 - k) : 0);
        return r;
    }
    int count() const
    {
        int n = 0;
        for (int j = 0; j < N; ++j)
            n += bitCount(w[j]);
        return n;
    }
    // Bits 0 … length − 1.
    static Line ones(int length)
    {
        Line r;
        for (int j = 0; j < N; ++j) {
            const int bits = length - 64 * j;
            // For example, length 70 with N = 2 gives word 0 all ones and word 1 only bits 0 … 5.
            r.w[j] = bits >= 64 ? ~std::uint64_t { 0 } : (bits <= 0 ? 0 : (std::uint64_t { 1 } << bits) - 1);
        }
        return r;
    }
};

// Transposes a 64 × 64 block of bits: bit j of a[i] goes to bit i of a[j]. Quadrants
// of halving size swap places, the upper-right with the lower-left.
void transpose64(std::array<std::uint64_t, 64> &a)
{
    std::uint64_t m = 0x00000000FFFFFFFFULL;
    // j is the sub-block size, 32 down to 1; after j halves, m ^= m << j turns 0x00000000FFFFFFFF
    // into 0x0000FFFF0000FFFF, the low j bits of each 2j-bit group.
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        // Steps k only through indices with bit j clear; for j = 32 that is 0 … 31, each paired
        // with k | j.
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t
                = ((a[static_cast<std::size_t>(k)] >> j) ^ a[static_cast<std::size_t>(k | j)]) & m;
            // An XOR swap: the bits of a[k] under m << j trade places with the bits of a[k | j]
            // under m.
            a[static_cast<std::size_t>(k)] ^= t << j;
            a[static_cast<std::size_t>(k | j)] ^= t;
        }
    }
}

// Eight cells (each 0 or 1) as eight bits, the first cell in bit 0.
inline std::uint64_t packEight(const std::uint8_t *cells, std::uint64_t &other)
{
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian machine cell i lands in byte i, which the loop below also builds.
        std::memcpy(&v, cells, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t { cells[i] } << (8 * i);
    }
    // A cell above 1 sets some bit other than bit 0 of its byte; load then rejects the matrix.
    other |= v & 0xFEFEFEFEFEFEFEFEULL;
    // With every byte 0 or 1, the bit of cell i lands in bit 56 + i of the product, so the shift
    // leaves it in bit i.
    return (v * 0x0102040810204080ULL) >> 56;
}

template <int N> struct Planes
{
    int width = 0;
    int height = 0;
    std::vector<Line<N>> rows;
    std::vector<Line<N>> columns;

    // False when a cell holds something other than 0 or 1.
    bool load(const 字节矩阵类 &matrix)
    {
        width = matrix.width();
        height = matrix.height();
        // Every line starts at zero, since the packing below only ORs bits in.
        rows.assign(static_cast<std::size_t>(height), Line<N> {});
        columns.assign(static_cast<std::size_t>(width), Line<N> {});
        const std::uint8_t *cells = matrix.data();
        std::uint64_t other = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t *row = cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            Line<N> &line = rows[static_cast<std::size_t>(y)];
            int x = 0;
            // x is a multiple of 8, so the eight bits start at x & 63 ≤ 56 and never cross a word.
            for (; x + 8 <= width; x += 8)
                line.w[static_cast<std::size_t>(x >> 6)] |= packEight(row + x, other) << (x & 63);
            for (; x < width; ++x) {
                other |= row[x] > 1;
                line.w[static_cast<std::size_t>(x >> 6)] |= std::uint64_t { row[x] == 1 } << (x & 63);
            }
        }
        // A cell other than 0 or 1 makes the whole load fail; the callers then use the scalar
        // rules.
        if (other != 0)
            return false;
        std::array<std::uint64_t, 64> block;
        for (int bi = 0; bi < N; ++bi) { // blocks of 64 rows
            for (int bj = 0; bj < N; ++bj) { // blocks of 64 columns
                for (int t = 0; t < 64; ++t) {
                    const int y = 64 * bi + t;
                    // Rows past height pad the tile with zeros.
                    block[static_cast<std::size_t>(t)]
                        = y < height ? rows[static_cast<std::size_t>(y)].w[static_cast<std::size_t>(bj)] : 0;
                }
                transpose64(block);
                // After the transpose, block[t] is column 64 · bj + t for rows 64 · bi on, that
                // is, word bi of that column. Columns past width are dropped.
                for (int t = 0; t < 64 && 64 * bj + t < width; ++t)
                    columns[static_cast<std::size_t>(64 * bj + t)].w[static_cast<std::size_t>(bi)]
                        = block[static_cast<std::size_t>(t)];
            }
        }
        return true;
    }
};

template <int N> int runsPenalty(const std::vector<Line<N>> &lines, int length)
{
    // A run of L ≥ 5 equal modules scores L − 2: one point for each of its L − 4 windows of
    // five equal modules, and two more for the run.
    const Line<N> pairs = Line<N>::ones(length - 1);
    int penalty = 0;
    for (const Line<N> &r : lines) {
        const Line<N> equal = ~(r ^ r.down(1)) & pairs;
        // Bit i is set when modules i … i + 4 are all equal.
        const Line<N> five = equal & equal.down(1) & equal.down(2) & equal.down(3);
        const Line<N> starts = five & ~five.up(1);
        // A run of 7 has 3 windows and one start, giving 3 + 2 = 5, the same as the scalar rule.
        penalty += five.count() + 2 * starts.count();
    }
    return penalty;
}

template <int N> int blocksPenalty(const Planes<N> &p)
{
    // Keeps x + 1 < width, so x + 1 is still inside the row.
    const Line<N> inside = Line<N>::ones(p.width - 1);
    int blocks = 0;
    for (int y = 0; y + 1 < p.height; ++y) {
        const Line<N> &a = p.rows[static_cast<std::size_t>(y)];
        const Line<N> &b = p.rows[static_cast<std::size_t>(y + 1)];
        const Line<N> vertical = ~(a ^ b);
        // Row a equal at x and x + 1, and both equal to row b there, means all four modules match.
        blocks += (~(a ^ a.down(1)) & vertical & vertical.down(1) & inside).count();
    }
    return 3 * blocks;
}

template <int N> int finderPenalty(const std::vector<Line<N>> &lines, int length)
{
    // Masks off the bits past length that ~r would set.
    const Line<N> inside = Line<N>::ones(length);
    int found = 0;
    for (const Line<N> &r : lines) {
        // 1 0 1 1 1 0 1 from bit x on; bit x + 6 being dark keeps it inside the line.
        const Line<N> run = r & ~r.down(1) & r.down(2) & r.down(3) & r.down(4) & ~r.down(5) & r.down(6);
        const Line<N> light = ~r & inside;
        const Line<N> light4 = light & light.down(1) & light.down(2) & light.down(3);
        // light4.down(7) tests modules x + 7 … x + 10 and light4.up(4) tests x − 4 … x − 1. up
        // shifts zeros in, so a run with x < 4 has no light side before it.
        found += (run & (light4.down(7) | light4.up(4))).count();
    }
    return 40 * found;
}

template <int N> int darkPenalty(const Planes<N> &p)
{
    long dark = 0;
    for (const Line<N> &r : p.rows)
        dark += r.count();
    const long total = static_cast<long>(p.width) * p.height;
    // 10·|2·dark − total| / total counts whole 5% steps away from half dark. For 21×21 = 441
    // modules with 250 dark, 590 / 441 = 1, giving 10.
    return total == 0 ? 0 : static_cast<int>(10 * ((10 * std::labs(2 * dark - total)) / total));
}

// Bit flags that choose which rules bitPenalty adds up.
enum Rule : unsigned { kRule1Rows = 1, kRule1Columns = 2, kRule2 = 4, kRule3 = 8, kRule4 = 16, kAll = 31 };

template <int N> std::optional<int> bitPenalty(const 字节矩阵类 &matrix, unsigned rules)
{
    Planes<N> p;
    if (!p.load(matrix))
        return std::nullopt;
    int penalty = 0;
    if (rules & kRule1Rows)
        penalty += runsPenalty(p.rows, p.width);
    if (rules & kRule1Columns)
        penalty += runsPenalty(p.columns, p.height);
    if (rules & kRule2)
        penalty += blocksPenalty(p);
    if (rules & kRule3)
        penalty += finderPenalty(p.rows, p.width) + finderPenalty(p.columns, p.height);
    if (rules & kRule4)
        penalty += darkPenalty(p);
    return penalty;
}

// The chosen rules by words of bits when the matrix allows it.
std::optional<int> fastPenalty(const 字节矩阵类 &matrix, unsigned rules)
{
    // N is the number of 64-bit words per line; a side above 192 goes to the scalar rules.
    const int side = std::max(matrix.width(), matrix.height());
    if (side <= 64)
        return bitPenalty<1>(matrix, rules);
    if (side <= 128)
        return bitPenalty<2>(matrix, rules);
    if (side <= 192)
        return bitPenalty<3>(matrix, rules);
    return std::nullopt;
}

// rows[mask][y % kRowPeriod] is row y of the mask over the widest lines (bit x set where
// it inverts), columns[mask][x % kColumnPeriod] column x.
struct MaskTiles
{
    std::array<std::array<Line<3>, 掩码辅助类::kRowPeriod>, 8> rows;
    std::array<std::array<Line<3>, 掩码辅助类::kColumnPeriod>, 8> columns;
};

const MaskTiles &maskTiles()
{
    // Built once, on first call, and shared by every later call.
    static const MaskTiles tiles = [] {
        MaskTiles t {};
        for (int mask = 0; mask < 8; ++mask) {
            for (int r = 0; r < 掩码辅助类::kRowPeriod; ++r)
                for (int x = 0; x < 192; ++x)
                    if (掩码辅助类::取数据掩码位(mask, x, r))
                        t.rows[static_cast<std::size_t>(mask)][static_cast<std::size_t>(r)]
                            .w[static_cast<std::size_t>(x >> 6)]
                            |= std::uint64_t { 1 } << (x & 63);
            for (int c = 0; c < 掩码辅助类::kColumnPeriod; ++c)
                for (int y = 0; y < 192; ++y)
                    if (掩码辅助类::取数据掩码位(mask, c, y))
                        t.columns[static_cast<std::size_t>(mask)][static_cast<std::size_t>(c)]
                            .w[static_cast<std::size_t>(y >> 6)]
                            |= std::uint64_t { 1 } << (y & 63);
        }
        return t;
    }();
    return tiles;
}

template <int N> Line<N> narrowed(const Line<3> &line)
{
    Line<N> r;
    for (int j = 0; j < N; ++j)
        r.w[static_cast<std::size_t>(j)] = line.w[static_cast<std::size_t>(j)];
    return r;
}

template <int N> std::optional<int> lowestPenaltyMaskOf(const 掩码辅助类::UnmaskedSymbol &s)
{
    Planes<N> base;
    Planes<N> data;
    // dataCells marks with 1 the cells a mask may invert; both matrices must hold only 0 and 1.
    if (!base.load(*s.modules) || !data.load(*s.dataCells))
        return std::nullopt;
    const int width = base.width;
    const int height = base.height;
    // The format cells start light; each mask sets its own dark ones.
    for (const auto &[x, y] : s.formatCells) {
        // A format cell outside the matrix rejects the whole symbol.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return std::nullopt;
        base.rows[static_cast<std::size_t>(y)].w[static_cast<std::size_t>(x >> 6)] &= ~(std::uint64_t { 1 } << (x & 63));
        base.columns[static_cast<std::size_t>(x)].w[static_cast<std::size_t>(y >> 6)]
            &= ~(std::uint64_t { 1 } << (y & 63));
    }
    const MaskTiles &tiles = maskTiles();
    // One copy is reused; each mask rewrites every row and column from base.
    Planes<N> p = base;
    int best = -1;
    int lowest = 0;
    for (int mask = 0; mask < 8; ++mask) {
        const auto &rowTile = tiles.rows[static_cast<std::size_t>(mask)];
        const auto &columnTile = tiles.columns[static_cast<std::size_t>(mask)];
        for (int y = 0; y < height; ++y) {
            const auto i = static_cast<std::size_t>(y);
            // The mask tile takes effect only where the data-cell line has a bit set.
            p.rows[i] = base.rows[i] ^ (data.rows[i] & narrowed<N>(rowTile[i % 掩码辅助类::kRowPeriod]));
        }
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            p.columns[i]
                = base.columns[i] ^ (data.columns[i] & narrowed<N>(columnTile[i % 掩码辅助类::kColumnPeriod]));
        }
        const int word = s.formatWords[static_cast<std::size_t>(mask)];
        for (std::size_t k = 0; k < s.formatCells.size(); ++k) {
            // Cells k and k + 1 (k even) share bit k / 2 of the mask's word; for example, cells 4
            // and 5 both follow bit 2.
            if (((word >> (k / 2)) & 1) == 0)
                continue;
            const int x = s.formatCells[k][0];
            const int y = s.formatCells[k][1];
            p.rows[static_cast<std::size_t>(y)].w[static_cast<std::size_t>(x >> 6)] |= std::uint64_t { 1 } << (x & 63);
            p.columns[static_cast<std::size_t>(x)].w[static_cast<std::size_t>(y >> 6)] |= std::uint64_t { 1 }
                << (y & 63);
        }
        // The same sum that penaltyTotal's fast path gives for the masked symbol.
        const int penalty = runsPenalty(p.rows, width) + runsPenalty(p.columns, height) + blocksPenalty(p)
            + finderPenalty(p.rows, width) + finderPenalty(p.columns, height) + darkPenalty(p);
        // Strict < keeps the earlier, lower mask on a tie.
        if (best < 0 || penalty < lowest) {
            best = mask;
            lowest = penalty;
        }
    }
    // The loop runs all eight masks, so best is 0 … 7 here.
    return best;
}

int scalarRule4(const 字节矩阵类 &matrix)
{
    const long total = static_cast<long>(matrix.width()) * matrix.height();
    if (total == 0)
        return 0;
    const std::uint8_t *cells = matrix.data();
    long dark = 0;
    for (long i = 0; i < total; ++i)
        dark += cells[i] == 1;
    // The same 5% step formula as darkPenalty, with dark counted as cells equal to 1.
    const long k = (10 * std::labs(2 * dark - total)) / total;
    return static_cast<int>(10 * k);
}

} // namespace

int 掩码辅助类::penaltyRule1(const 字节矩阵类 &matrix)
{
    // Rows and columns are scored separately and added.
    return penaltyRule1Lines(matrix, true) + penaltyRule1Lines(matrix, false);
}

int 掩码辅助类::penaltyRule1Lines(const 字节矩阵类 &matrix, bool horizontal)
{
    // Only this rule's flag is set, so only this rule's penalty comes back.
    if (const auto fast = fastPenalty(matrix, horizontal ? kRule1Rows : kRule1Columns))
        return *fast;
    return scalarRule1Lines(matrix, horizontal);
}

int 掩码辅助类::penaltyRule2(const 字节矩阵类 &matrix)
{
    if (const auto fast = fastPenalty(matrix, kRule2))
        return *fast;
    return scalarRule2(matrix);
}

int 掩码辅助类::penaltyRule3(const 字节矩阵类 &matrix)
{
    if (const auto fast = fastPenalty(matrix, kRule3))
        return *fast;
    return scalarRule3(matrix);
}

int 掩码辅助类::penaltyRule4(const 字节矩阵类 &matrix)
{
    // Rule 4 always takes the scalar path.
    return scalarRule4(matrix);
}

std::optional<int> 掩码辅助类::lowestPenaltyMask(const UnmaskedSymbol &symbol)
{
    // Missing matrices, or ones of different sizes, give no result.
    if (!symbol.modules || !symbol.dataCells || symbol.modules->width() != symbol.dataCells->width()
        || symbol.modules->height() != symbol.dataCells->height())
        return std::nullopt;
    const int side = std::max(symbol.modules->width(), symbol.modules->height());
    if (side <= 64)
        return lowestPenaltyMaskOf<1>(symbol);
    if (side <= 128)
        return lowestPenaltyMaskOf<2>(symbol);
    if (side <= 192)
        return lowestPenaltyMaskOf<3>(symbol);
    return std::nullopt;
}

int 掩码辅助类::penaltyTotal(const 字节矩阵类 &matrix)
{
    if (const auto fast = fastPenalty(matrix, kAll))
        return *fast;
    // The fast path declines only for size or cell values, so each rule's own fast path declines
    // too, and this sum comes from the scalar rules.
    return penaltyRule1(matrix) + penaltyRule2(matrix) + penaltyRule3(matrix) + penaltyRule4(matrix);
}

} // namespace sorvane::qr
