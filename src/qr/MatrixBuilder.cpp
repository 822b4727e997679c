/*
 * Lays out a symbol in a byte matrix where 255 marks a cell not placed yet: clearMatrix fills
 * every cell with 255, the function patterns and the format and version information claim their
 * cells, and the data walk then fills only the cells still at 255. The pattern shapes are parsed
 * once from text tables into a Tables object that every builder shares through init. buildMatrix
 * does all of this for one mask. buildUnmasked and applyMask lay the symbol out once, then produce
 * each mask by XOR over the recorded data cells and rewrite only the format information. The
 * format and version words come from a bit-by-bit polynomial remainder in bchCode.
 */
#include "qr/MatrixBuilder.h"

#include "qr/IntList.h"
#include "qr/MaskUtil.h"
#include "qr/QrCode.h"
#include "qr/Texts.h"
#include "qr/VersionTable.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sorvane::qr {

namespace {

// Each table is rows split by kRowSeparator and values split by commas. The embedding methods fail
// unless the finder parses to 7×7, the alignment pattern to 5×5 and the separators to 1×8 and 7×1.
constexpr std::string_view kFinderPatternText = "1,1,1,1,1,1,1\r\n1,0,0,0,0,0,1\r\n1,0,1,1,1,0,1\r\n"
                                                "1,0,1,1,1,0,1\r\n1,0,1,1,1,0,1\r\n1,0,0,0,0,0,1\r\n"
                                                "1,1,1,1,1,1,1";
constexpr std::string_view kHorizontalSeparatorText = "0,0,0,0,0,0,0,0";
constexpr std::string_view kVerticalSeparatorText = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0";
constexpr std::string_view kAlignmentPatternText
    = "1,1,1,1,1\r\n1,0,0,0,1\r\n1,0,1,0,1\r\n1,0,0,0,1\r\n1,1,1,1,1";
// Fifteen (x, y) cells beside the top-left finder, one per format bit in order; formatCells pairs
// each with a second copy.
constexpr std::string_view kFormatInfoCoordinatesText
    = "8,0\r\n8,1\r\n8,2\r\n8,3\r\n8,4\r\n8,5\r\n8,7\r\n8,8\r\n"
      "7,8\r\n5,8\r\n4,8\r\n3,8\r\n2,8\r\n1,8\r\n0,8";
constexpr std::string_view kRowSeparator = "\r\n";
// These are divisors in bchCode and the XOR pattern of the format bits. Their highest set bits
// give findMsbSet values of 11 and 13, hence the 10- and 12-bit remainders appended later.
constexpr int kFormatInfoGenerator = 0x537;
constexpr int kFormatInfoMask = 0x5412;
constexpr int kVersionInfoGenerator = 0x1F25;

// One row per version: the alignment centres of the version table, padded to seven
// values with −1.
std::string alignmentCentresText()
{
    std::string text;
    for (const tables::VersionRow &row : tables::kVersions) {
        if (!text.empty())
            text += kRowSeparator;
        // Example: centres "6,18" become 6,18,-1,-1,-1,-1,-1. Equal widths matter because
        // parseTable takes its column count from the first row.
        std::vector<int> centres = parseIntList(row.alignmentCentres, ",");
        centres.resize(7, -1);
        for (std::size_t i = 0; i < centres.size(); ++i) {
            if (i > 0)
                text += ',';
            text += std::to_string(centres[i]);
        }
    }
    return text;
}

IntTable parseIntTable(std::string_view text)
{
    return parseTable(text, kRowSeparator, ",").integers;
}

const 矩阵应用类::Tables &builderTables()
{
    // A function-local static, so the tables are built once, on first use; the language makes that
    // initialisation happen once even across threads. The order must follow the members of Tables.
    static const 矩阵应用类::Tables tables {
        parseIntTable(kFinderPatternText),
        parseIntTable(kHorizontalSeparatorText),
        parseIntTable(kVerticalSeparatorText),
        parseIntTable(kAlignmentPatternText),
        parseIntTable(alignmentCentresText()),
        parseIntTable(kFormatInfoCoordinatesText),
    };
    return tables;
}

bool hasShape(const IntTable &table, std::size_t rows, std::size_t columns)
{
    // Only the first row's width is checked; rows from parseTable all share it.
    return table.size() == rows && !table.empty() && table[0].size() == columns;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        // An empty separator never matches, so the whole text becomes one piece. Example: "a,,b"
        // split on "," gives "a", "", "b".
        const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// strtod reads the longest numeric prefix and yields 0 when there is none, so "abc" gives 0 and
// "-2.7" gives −2. Infinities, NaN and values outside int's range also give 0 instead of
// overflowing the cast.
int truncatedNumber(std::string_view piece)
{
    const std::string s(piece);
    const double value = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return 0;
    return static_cast<int>(value); // truncates toward zero
}

std::uint8_t cellValue(int value)
{
    return static_cast<std::uint8_t>(value);
}

} // namespace

MatrixData parseTable(std::string_view text, std::string_view rowSeparator, std::string_view columnSeparator)
{
    MatrixData out;
    const std::vector<std::string_view> rows = split(text, rowSeparator);
    // split always returns at least one piece, so front() exists even for empty text. Example:
    // "1,2\r\n3" gives {1, 2} and {3, 0}; values past the first row's width are dropped.
    const std::size_t columns = split(rows.front(), columnSeparator).size();
    out.integers.reserve(rows.size());
    for (std::string_view rowText : rows) {
        const std::vector<std::string_view> values = split(rowText, columnSeparator);
        std::vector<std::int32_t> row(columns, 0);
        for (std::size_t i = 0; i < columns && i < values.size(); ++i)
            row[i] = truncatedNumber(values[i]);
        out.integers.push_back(std::move(row));
    }
    return out;
}

std::vector<int> tableRow(const IntTable &table, int row)
{
    // Rows count from 1, so a version number picks its row directly; 0, negative numbers and rows
    // past the end give an empty row.
    if (row < 1 || row > static_cast<int>(table.size()))
        return {};
    return table[static_cast<std::size_t>(row - 1)];
}

int unsignedShiftRight(int value, int count)
{
    if (count <= 0)
        return value;
    // A shift of 32 or more is undefined in C++, hence the explicit 0. Example: −1 shifted by 28
    // gives 15.
    if (count >= 32)
        return 0;
    return static_cast<int>(static_cast<std::uint32_t>(value) >> count);
}

void 矩阵应用类::init()
{
    // tables() dereferences this pointer, so it must be set before any embedding; the constructor
    // does that.
    m_tables = &builderTables();
}

void 矩阵应用类::buildMatrix(
    const 位向量类 &dataBits, const EcLevel &ecLevel, int version, int mask, 字节矩阵类 &matrix) const
{
    // Order matters: each embed step fails on taken cells or writes only empty ones, and the data
    // walk fills whatever is still 255.
    clearMatrix(matrix);
    embedBasicPatterns(version, matrix);
    embedTypeInfo(ecLevel, mask, matrix);
    embedVersionInfo(version, matrix);
    插入数据信息位(dataBits, mask, matrix);
}

namespace {

// maskTiles()[mask][r] is row r of the mask's repeating tile, across the widest symbol;
// 1 where the mask inverts the module.
constexpr int kTileRows = 掩码辅助类::kRowPeriod;
constexpr int kWidestSymbol = 177;
using MaskTile = std::array<std::array<std::uint8_t, kWidestSymbol>, kTileRows>;

const std::array<MaskTile, 8> &maskTiles()
{
    static const std::array<MaskTile, 8> tiles = [] {
        std::array<MaskTile, 8> t {};
        // This fills 8 × 12 × 177 bytes. Twelve rows cover every mask's row period, and a
        // full-width row saves a modulus per cell in applyMask.
        for (int mask = 0; mask < 8; ++mask)
            for (int y = 0; y < kTileRows; ++y)
                for (int x = 0; x < kWidestSymbol; ++x)
                    t[static_cast<std::size_t>(mask)][static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                        = 掩码辅助类::取数据掩码位(mask, x, y) ? 1 : 0;
        return t;
    }();
    return tiles;
}

} // namespace

void 矩阵应用类::buildUnmasked(const 位向量类 &dataBits, const EcLevel &ecLevel, int version, 字节矩阵类 &matrix,
    字节矩阵类 &dataCells) const
{
    clearMatrix(matrix);
    embedBasicPatterns(version, matrix);
    // The format bits of mask 0 only mark those cells as taken, so the data walk and dataCells
    // skip them; applyMask overwrites them.
    embedTypeInfo(ecLevel, 0, matrix);
    embedVersionInfo(version, matrix);
    const std::size_t count = static_cast<std::size_t>(matrix.width()) * static_cast<std::size_t>(matrix.height());
    const std::uint8_t *cells = matrix.data();
    if (dataCells.width() != matrix.width() || dataCells.height() != matrix.height())
        dataCells.init(matrix.width(), matrix.height());
    std::uint8_t *data = dataCells.data();
    for (std::size_t i = 0; i < count; ++i)
        data[i] = cells[i] == 255 ? 1 : 0;
    // Mask −1 places the bits without inverting any.
    插入数据信息位(dataBits, -1, matrix);
}

void 矩阵应用类::applyMask(
    const 字节矩阵类 &base, const 字节矩阵类 &dataCells, const EcLevel &ecLevel, int mask, 字节矩阵类 &target) const
{
    const int width = base.width();
    const int height = base.height();
    if (!二维码类::isValidMaskPattern(mask))
        fail(texts::kMatrixBuilder, texts::kMarkTypeInfo, texts::kMaskInvalid);
    // Tile rows are kWidestSymbol wide, so a wider symbol would read past them.
    if (target.width() != width || target.height() != height || width > kWidestSymbol
        || dataCells.width() != width || dataCells.height() != height)
        failIndex(texts::kMatrixBuilder, "applyMask");
    const MaskTile &tile = maskTiles()[static_cast<std::size_t>(mask)];
    const std::uint8_t *from = base.data();
    const std::uint8_t *data = dataCells.data();
    std::uint8_t *to = target.data();
    for (int y = 0; y < height; ++y) {
        // y % 12 picks the tile row; this holds because every mask repeats every 12 rows.
        const std::uint8_t *inverts = tile[static_cast<std::size_t>(y % kTileRows)].data();
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            to[row + x] = static_cast<std::uint8_t>(from[row + x] ^ (data[row + x] & inverts[x]));
    }
    embedTypeInfo(ecLevel, mask, target);
}

void 矩阵应用类::clearMatrix(字节矩阵类 &matrix) const
{
    matrix.clear(255);
}

void 矩阵应用类::embedBasicPatterns(int version, 字节矩阵类 &matrix) const
{
    embedFindersAndSeparators(matrix);
    左下角插入黑点(matrix);
    embedAlignmentPatterns(version, matrix);
    插入定位基线(matrix);
}

void 矩阵应用类::embedFindersAndSeparators(字节矩阵类 &matrix) const
{
    const Tables &t = tables();
    // The widths come from the tables: 7 for the finder, 8 for the horizontal separator and 7 rows
    // for the vertical one. Example, 21 × 21: finders at (0,0), (14,0), (0,14); horizontal
    // separators at (0,7), (13,7), (0,13); vertical ones at (7,0), (13,0), (7,14).
    const int f = t.finderPattern.empty() ? 0 : static_cast<int>(t.finderPattern[0].size());
    const int h = t.horizontalSeparator.empty() ? 0 : static_cast<int>(t.horizontalSeparator[0].size());
    const int v = static_cast<int>(t.verticalSeparator.size());
    const int width = matrix.width();
    const int height = matrix.height();
    // The finders come first; the separators sit beside them without overlapping, since writing on
    // a taken cell fails.
    插入位置探测图(0, 0, matrix);
    插入位置探测图(width - f, 0, matrix);
    插入位置探测图(0, width - f, matrix);
    插入水平分割图(0, h - 1, matrix);
    插入水平分割图(width - h, h - 1, matrix);
    插入水平分割图(0, width - h, matrix);
    插入垂直分割图(v, 0, matrix);
    插入垂直分割图(height - v - 1, 0, matrix);
    插入垂直分割图(v, height - v, matrix);
}

void 矩阵应用类::插入位置探测图(int xStart, int yStart, 字节矩阵类 &matrix) const
{
    const IntTable &pattern = tables().finderPattern;
    if (!hasShape(pattern, 7, 7))
        fail(texts::kMatrixBuilder, texts::kEmbedFinder, texts::kFinderNot7x7);
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            // The message reports the taken cell counting from 1.
            if (!isEmpty(matrix.cellAt(xStart + dx, yStart + dy)))
                fail(texts::kMatrixBuilder, texts::kEmbedFinder,
                    std::string(texts::kFinderCellTaken) + std::to_string(xStart + dx + 1)
                        + std::string(texts::kColumnIndex) + std::to_string(yStart + dy + 1));
            matrix.setCell(xStart + dx, yStart + dy, cellValue(pattern[dy][dx]));
        }
    }
}

void 矩阵应用类::左下角插入黑点(字节矩阵类 &matrix) const
{
    if (matrix.cellAt(8, matrix.height() - 8) == 0)
        fail(texts::kMatrixBuilder, texts::kEmbedDarkModule, texts::kEmptyValue);
    matrix.setCell(8, matrix.height() - 8, 1);
}

void 矩阵应用类::embedAlignmentPatterns(int version, 字节矩阵类 &matrix) const
{
    if (version < 2)
        return;
    // The same list serves for both x and y, so every pair of centres is tried. The 5×5 pattern's
    // corner is the centre minus 2.
    const std::vector<int> centres = tableRow(tables().alignmentCentres, version);
    for (int y : centres) {
        for (int x : centres) {
            if (x == -1 || y == -1)
                continue;
            // A centre on a finder pattern finds its cell taken and is skipped.
            if (isEmpty(matrix.cellAt(x, y)))
                插入方位调整标识(x - 2, y - 2, matrix);
        }
    }
}

void 矩阵应用类::插入方位调整标识(int xStart, int yStart, 字节矩阵类 &matrix) const
{
    const IntTable &pattern = tables().alignmentPattern;
    if (!hasShape(pattern, 5, 5))
        fail(texts::kMatrixBuilder, texts::kEmbedAlignment, texts::kAlignmentNot5x5);
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            if (!isEmpty(matrix.cellAt(xStart + dx, yStart + dy)))
                fail(texts::kMatrixBuilder, texts::kEmbedAlignment, texts::kValueEmpty);
            matrix.setCell(xStart + dx, yStart + dy, cellValue(pattern[dy][dx]));
        }
    }
}

void 矩阵应用类::插入定位基线(字节矩阵类 &matrix) const
{
    // Covers indexes 8 to width − 9 of row 6 and column 6, between the separators. (i + 1) % 2
    // makes even indexes dark, e.g. i = 8 gives 1. Cells already filled, such as alignment
    // patterns, are kept.
    for (int i = 8; i < matrix.width() - 8; ++i) {
        const std::uint8_t bit = static_cast<std::uint8_t>((i + 1) % 2);
        if (!isValidValue(matrix.cellAt(i, 6)))
            fail(texts::kMatrixBuilder, texts::kEmbedTiming, texts::kInvalidValue);
        if (isEmpty(matrix.cellAt(i, 6)))
            matrix.setCell(i, 6, bit);
        if (!isValidValue(matrix.cellAt(6, i)))
            fail(texts::kMatrixBuilder, texts::kEmbedTiming, texts::kInvalidValue);
        if (isEmpty(matrix.cellAt(6, i)))
            matrix.setCell(6, i, bit);
    }
}

int 矩阵应用类::findMsbSet(int value)
{
    int count = 0;
    while (value != 0) {
        // The shift is unsigned, so negative values also end: 5 gives 3, 0 gives 0 and any
        // negative value gives 32.
        value = unsignedShiftRight(value, 1);
        ++count;
    }
    return count;
}

int 矩阵应用类::bchCode(int value, int generator)
{
    const int m = findMsbSet(generator);
    if (m == 0)
        return value; // no generator, nothing to divide by
    // Shifting up by m − 1 leaves room for the remainder; each step XORs the generator under the
    // top bit until fewer than m bits remain. Example, value 1 and generator 7 (m = 3): v = 4, 4 ^
    // 7 = 3, and its 2 bits end the loop.
    auto v = static_cast<std::uint32_t>(value) << (m - 1);
    const auto g = static_cast<std::uint32_t>(generator);
    for (int msb = findMsbSet(static_cast<int>(v)); msb >= m; msb = findMsbSet(static_cast<int>(v)))
        v ^= g << (msb - m);
    return static_cast<int>(v);
}

void 矩阵应用类::标记类型信息位(const EcLevel &ecLevel, int mask, 位向量类 &bits) const
{
    if (!二维码类::isValidMaskPattern(mask))
        fail(texts::kMatrixBuilder, texts::kMarkTypeInfo, texts::kMaskInvalid);
    // Example: level bits 1 and mask 5 give 8 | 5 = 13, appended as 5 bits before their 10-bit
    // remainder. bits should arrive empty, since the result is checked to be exactly 15 bits.
    const int typeInfo = (ecLevel.bits() << 3) | mask;
    bits.appendBits(typeInfo, 5);
    bits.appendBits(bchCode(typeInfo, kFormatInfoGenerator), 10);
    位向量类 maskBits;
    maskBits.appendBits(kFormatInfoMask, 15);
    位向量子类 combiner;
    combiner.setInner(bits);
    bits = combiner.异或(maskBits);
    if (bits.size() != 15)
        fail(texts::kMatrixBuilder, texts::kMarkTypeInfo, texts::kTypeInfoLength);
}

int 矩阵应用类::formatWord(const EcLevel &ecLevel, int mask) const
{
    位向量类 bits;
    标记类型信息位(ecLevel, mask, bits);
    int word = 0;
    for (int i = 0; i < 15; ++i)
        word |= bits.取位值(14 - i) << i;
    return word;
}

std::array<std::array<int, 2>, 30> 矩阵应用类::formatCells(int width, int height) const
{
    const IntTable &coordinates = tables().formatInfoCoordinates;
    if (!hasShape(coordinates, 15, 2))
        failIndex(texts::kMatrixBuilder, "embedTypeInfo");
    std::array<std::array<int, 2>, 30> cells {};
    for (std::size_t i = 0; i < 15; ++i) {
        // The second copy runs leftward along row 8 from the right edge for bits 0–7, then down
        // column 8 near the bottom. Example, 21 × 21: bit 0 at (20, 8), bit 8 at (8, 14), bit 14
        // at (8, 20).
        cells[2 * i] = { coordinates[i][0], coordinates[i][1] };
        cells[2 * i + 1] = i < 8 ? std::array<int, 2> { width - 1 - static_cast<int>(i), 8 }
                                 : std::array<int, 2> { 8, height - 7 + (static_cast<int>(i) - 8) };
    }
    return cells;
}

void 矩阵应用类::embedTypeInfo(const EcLevel &ecLevel, int mask, 字节矩阵类 &matrix) const
{
    const int word = formatWord(ecLevel, mask);
    const auto cells = formatCells(matrix.width(), matrix.height());
    for (std::size_t k = 0; k < cells.size(); ++k)
        matrix.setCell(cells[k][0], cells[k][1], static_cast<std::uint8_t>((word >> (k / 2)) & 1));
}

void 矩阵应用类::标记版本信息位(int version, 位向量类 &bits) const
{
    bits.appendBits(version, 6);
    bits.appendBits(bchCode(version, kVersionInfoGenerator), 12);
    if (bits.size() != 18)
        fail(texts::kMatrixBuilder, texts::kMarkVersionInfo, texts::kVersionInfoLength);
}

void 矩阵应用类::embedVersionInfo(int version, 字节矩阵类 &matrix) const
{
    if (version < 7)
        return;
    位向量类 bits;
    标记版本信息位(version, bits);
    // k runs from 17 down to 0, so the last appended bit goes first. Each bit goes to (i, height −
    // 11 + j) and to the transposed cell; for height 45 that is rows or columns 34 to 36.
    int k = 17;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::uint8_t bit = static_cast<std::uint8_t>(bits.取位值(k));
            --k;
            matrix.setCell(i, matrix.height() - 11 + j, bit);
            matrix.setCell(matrix.height() - 11 + j, i, bit);
        }
    }
}

namespace {

// Places the data bits into the empty cells in placement order: column pairs from the
// right, upward and downward in turn, passing over the vertical timing column; cells left
// over get 0. Each bit is inverted where maskHolds(x, y). Returns the number of bits placed.
// Everything the walk keeps is local, so that it stays in registers while cells are written.
template <class MaskHolds>
int placeBits(
    std::uint8_t *cells, int width, int height, const std::uint8_t *bits, int size, MaskHolds maskHolds)
{
    int n = 0;
    const auto place = [&](std::uint8_t &cell, int x, int y) {
        int bit = 0;
        if (n < size) {
            // Bits are read most significant first in each byte: bit 10 is bit 5 of byte 1.
            bit = (bits[n >> 3] >> (7 - (n & 7))) & 1;
            ++n;
        }
        // Cells past the last bit get 0, still inverted wherever the mask holds.
        cell = static_cast<std::uint8_t>(bit ^ static_cast<int>(maskHolds(x, y)));
    };
    int direction = -1;
    int x = width - 1;
    int y = height - 1;
    while (x > 0) {
        // Column 6 holds the vertical timing pattern; from there the pairs are (5,4), (3,2) and
        // (1,0).
        if (x == 6)
            x = 5;
        // The walk runs until y leaves the matrix; stepping back in and flipping the direction
        // starts the next pair at the same edge row.
        while (y >= 0 && y < height) {
            std::uint8_t *row = cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            if (row[x] == 255)
                place(row[x], x, y);
            if (row[x - 1] == 255)
                place(row[x - 1], x - 1, y);
            y += direction;
        }
        direction = -direction;
        y += direction;
        x -= 2;
    }
    return n;
}

} // namespace

void 矩阵应用类::插入数据信息位(const 位向量类 &dataBits, int mask, 字节矩阵类 &matrix) const
{
    const int size = dataBits.size();
    const std::vector<std::uint8_t> &bytes = dataBits.bytes();
    // Keeps the reads of bits[n >> 3] in placeBits inside the byte buffer.
    if (static_cast<std::size_t>(dataBits.sizeInBytes()) > bytes.size())
        failIndex(texts::kMatrixBuilder, texts::kEmbedData);
    // One instantiation per mask, so that the mask condition is inlined into the walk.
    const auto walk = [&](auto maskHolds) {
        return placeBits(matrix.data(), matrix.width(), matrix.height(), bytes.data(), size, maskHolds);
    };
    int n = 0;
    switch (mask) {
    case -1:
        n = walk([](int, int) { return false; });
        break;
    case 0:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(0, x, y); });
        break;
    case 1:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(1, x, y); });
        break;
    case 2:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(2, x, y); });
        break;
    case 3:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(3, x, y); });
        break;
    case 4:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(4, x, y); });
        break;
    case 5:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(5, x, y); });
        break;
    case 6:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(6, x, y); });
        break;
    case 7:
        n = walk([](int x, int y) { return 掩码辅助类::取数据掩码位(7, x, y); });
        break;
    default: // reported at the first data cell, where the mask condition is asked
        n = walk([mask](int x, int y) { return 掩码辅助类::取数据掩码位(mask, x, y); });
        break;
    }
    // Placing fewer bits than the vector holds means the data did not fit the free cells.
    if (n != size)
        fail(texts::kMatrixBuilder, texts::kEmbedData,
            std::string(texts::kDataNotPlaced) + std::to_string(n) + std::string(texts::kBitVectorSize)
                + std::to_string(size));
}

void 矩阵应用类::插入水平分割图(int xStart, int yStart, 字节矩阵类 &matrix) const
{
    const IntTable &separator = tables().horizontalSeparator;
    if (!hasShape(separator, 1, 8))
        fail(texts::kMatrixBuilder, texts::kEmbedHorizontalSeparator, texts::kHorizontalSeparatorInvalid);
    // The separator is 8 cells long, so it also takes the corner cell next to the vertical
    // separator.
    for (int i = 0; i < 8; ++i) {
        if (!isEmpty(matrix.cellAt(xStart + i, yStart)))
            fail(texts::kMatrixBuilder, texts::kEmbedHorizontalSeparator,
                std::string(texts::kSeparatorCellTaken) + std::to_string(i + 1)
                    + std::string(texts::kSeparatorX) + std::to_string(xStart)
                    + std::string(texts::kSeparatorY) + std::to_string(yStart));
        matrix.setCell(xStart + i, yStart, cellValue(separator[0][i]));
    }
}

void 矩阵应用类::插入垂直分割图(int xStart, int yStart, 字节矩阵类 &matrix) const
{
    const IntTable &separator = tables().verticalSeparator;
    if (!hasShape(separator, 7, 1))
        fail(texts::kMatrixBuilder, texts::kEmbedVerticalSeparator, texts::kVerticalSeparatorInvalid);
    // Seven cells down from yStart; the corner cell below them belongs to the horizontal
    // separator.
    for (int i = 0; i < 7; ++i) {
        if (!isEmpty(matrix.cellAt(xStart, yStart + i)))
            fail(texts::kMatrixBuilder, texts::kEmbedVerticalSeparator,
                std::string(texts::kSeparatorCellTaken) + std::to_string(i + 1)
                    + std::string(texts::kSeparatorX) + std::to_string(xStart)
                    + std::string(texts::kSeparatorY) + std::to_string(yStart));
        matrix.setCell(xStart, yStart + i, cellValue(separator[i][0]));
    }
}

} // namespace sorvane::qr
