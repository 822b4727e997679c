/*
 * Turns text into a QR symbol and then into a picture or a scaled cell matrix. 创建二维码 checks the
 * content and the level text, uses a side of 100 for any missing or non-positive size, encodes
 * into the record from qr::moduleQrCode() and paints the modules straight into a bitmap.
 * renderMatrix and matrixToBitmap reach a picture in two steps: they first scale the modules into
 * a cell matrix and then paint its rows. Both paths place the symbol through placementOf, so the
 * multiple and the margins agree. Every size passes requireSize before a picture or matrix is
 * built.
 */
#include "share/QrPicture.h"

#include "qr/Encoder.h"
#include "qr/Texts.h"
#include "text/Encoding.h"

#include <algorithm>
#include <string>

namespace sorvane::share {

namespace {

// The share module's own texts (UTF-8; reports convert them).
constexpr std::string_view kMethodEncode = "编码()";
constexpr std::string_view kNoContent = "没有编码内容";
constexpr std::string_view kMethodCreate = "创建二维码()";
constexpr std::string_view kBadLevel = "容错等级必须为L、M、Q、H四个之一。";
constexpr std::string_view kPictureTooLarge = "图片尺寸过大，最大边长：";

constexpr int kDefaultSide = 100;

bool isSpaceOnly(std::string_view content)
{
    // Walk by character so that the bytes A1 A1 inside two other characters are not
    // taken for a full-width space.
    std::size_t i = 0;
    while (i < content.size()) {
        // Stepping by the length from text::charLength keeps each comparison on one whole
        // character.
        const std::size_t length = text::charLength(content, i);
        const std::string_view c = content.substr(i, length);
        if (c != " " && c != "\xA1\xA1")
            return false;
        i += length;
    }
    // Empty content never enters the loop and ends here, so requireContent rejects an empty string
    // just as it rejects one of blanks.
    return true;
}

// Where the symbol's modules land in a picture of at least width × height: the symbol
// with its quiet zone scaled by the largest whole factor that fits, centred.
struct Placement
{
    int outputWidth;
    int outputHeight;
    int multiple; // pixels per module side
    int leftMargin;
    int topMargin;
};

Placement placementOf(const qr::字节矩阵类 &symbol, int width, int height)
{
    // Adds four modules of room, which after centring leaves a quiet zone of at least two modules
    // on each side.
    const int qrWidth = symbol.width() + 4;
    const int qrHeight = symbol.height() + 4;
    Placement p {};
    p.outputWidth = std::max(width, qrWidth);
    p.outputHeight = std::max(height, qrHeight);
    // The largest whole factor that fits both ways. For a 21×21 symbol in 100×100, qrWidth is 25
    // and 100/25 gives a multiple of 4. A requested width of 10 is raised to 25, which gives a
    // multiple of 1.
    p.multiple = static_cast<int>(std::min(
        static_cast<double>(p.outputWidth) / qrWidth, static_cast<double>(p.outputHeight) / qrHeight));
    // Truncation sends an odd leftover pixel to the right or bottom. At width 101 the multiple
    // stays 4 and (101−84)/2 = 8.5 gives a margin of 8, which leaves 9 pixels on the right.
    p.leftMargin = static_cast<int>((p.outputWidth - symbol.width() * p.multiple) / 2.0);
    p.topMargin = static_cast<int>((p.outputHeight - symbol.height() * p.multiple) / 2.0);
    return p;
}

// The picture renderMatrix + matrixToBitmap would give, written straight from the
// modules: each pixel row of the file written once, from a row made once per module row.
Picture paintSymbol(
    const qr::字节矩阵类 &symbol, int width, int height, Colour lightColour, Colour darkColour);

const qr::二维码类 &encodeToModuleRecord(std::string_view content, const qr::EcLevel &ecLevel)
{
    // The encoder fills this record in place, and the caller gets a reference to it rather than a
    // copy.
    qr::二维码类 &record = qr::moduleQrCode();
    const qr::编码类 encoder;
    encoder.编码(content, ecLevel, record);
    return record;
}

void requireSize(std::int64_t width, std::int64_t height)
{
    // Only the upper bound is checked here. 创建二维码 has already replaced missing or non-positive
    // sizes before it calls this.
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        qr::fail(qr::texts::kModule, kMethodCreate,
            std::string(kPictureTooLarge) + std::to_string(kMaxPictureSide));
}

} // namespace

void requireContent(std::string_view content)
{
    if (isSpaceOnly(content))
        qr::fail(qr::texts::kModule, kMethodEncode, kNoContent);
}

qr::EcLevel levelFromText(std::optional<std::string_view> level)
{
    const qr::LevelRegistry &levels = qr::levelRegistry();
    // A missing level means L. Otherwise the text must be exactly one character, in either case,
    // so "q" gives Q, while "", "LM" and "X" all reach the failure below.
    if (!level)
        return levels.L;
    if (level->size() == 1) {
        switch (*level->data()) {
        case 'L':
        case 'l':
            return levels.L;
        case 'M':
        case 'm':
            return levels.M;
        case 'Q':
        case 'q':
            return levels.Q;
        case 'H':
        case 'h':
            return levels.H;
        default:
            break;
        }
    }
    qr::fail(qr::texts::kModule, kMethodCreate, kBadLevel);
}

Picture 创建二维码(std::string_view content, std::optional<std::string_view> level,
    std::optional<std::int64_t> width, std::optional<int> height, Colour lightColour, Colour darkColour)
{
    requireContent(content);
    const qr::EcLevel ecLevel = levelFromText(level);
    // Each side defaults on its own: width 0 with height 300 gives 100×300.
    const std::int64_t w = width.value_or(0) > 0 ? *width : kDefaultSide;
    const int h = height.value_or(0) > 0 ? *height : kDefaultSide;
    // The check sees the 64-bit width before static_cast<int> below, so an oversized value is
    // rejected instead of narrowed.
    requireSize(w, h);
    // The same picture as matrixToBitmap(renderMatrix(record, w, h).cellArray(), …).
    return paintSymbol(
        encodeToModuleRecord(content, ecLevel).matrix(), static_cast<int>(w), h, lightColour, darkColour);
}

qr::字节矩阵类 encodeToMatrix(std::string_view content, const qr::EcLevel &ecLevel, int width, int height)
{
    return renderMatrix(encodeToModuleRecord(content, ecLevel), width, height);
}

qr::字节矩阵类 renderMatrix(const qr::二维码类 &qrCode, int width, int height)
{
    requireSize(width, height);
    const qr::字节矩阵类 &input = qrCode.matrix();
    const int inputWidth = input.width();
    const int inputHeight = input.height();
    const auto [outputWidth, outputHeight, multiple, leftMargin, topMargin]
        = placementOf(input, width, height);

    qr::字节矩阵类 output;
    output.init(outputWidth, outputHeight);
    std::uint8_t *cells = output.data();
    const std::uint8_t *modules = input.data();
    // Each dark module becomes a block of multiple×multiple cells. With a multiple of 4 and
    // margins of 8, module (1,0) fills columns 12–15 of rows 8–11.
    for (int y = 0; y < inputHeight; ++y) {
        for (int x = 0; x < inputWidth; ++x) {
            // Only the value 1 counts as dark; any other module value stays light.
            if (modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(inputWidth)
                    + static_cast<std::size_t>(x)]
                != 1)
                continue; // the output starts light
            for (int dy = 0; dy < multiple; ++dy) {
                std::uint8_t *row = cells
                    + static_cast<std::size_t>(topMargin + y * multiple + dy)
                        * static_cast<std::size_t>(outputWidth)
                    + static_cast<std::size_t>(leftMargin + x * multiple);
                std::fill(row, row + multiple, std::uint8_t { 1 });
            }
        }
    }
    return output;
}

namespace {

// The dark runs of each row become runs of pixels; light is the picture's background. A
// scaled symbol repeats each row, so a row like the one before is copied.
template <class RowAt>
Picture paint(RowAt rowAt, int rows, int width, int height, Colour lightColour, Colour darkColour)
{
    // The bitmap starts filled with the light colour, so only dark runs need drawing.
    Bitmap picture(width, height, lightColour);
    const std::uint8_t *previous = nullptr;
    int previousEnd = -1;
    // Rows past the data or past the height stay light. Cells beyond the width are cut off at end.
    for (int y = 0; y < height && y < rows; ++y) {
        const auto [cells, length] = rowAt(y);
        const int end = std::min(width, length);
        // A row equal to the last painted one, in clipped length and bytes, is copied from row
        // y−1. That row shows the same content whether it was painted or itself copied.
        if (previous && end == previousEnd && std::equal(cells, cells + end, previous)) {
            picture.copyRow(y - 1, y);
            continue;
        }
        previous = cells;
        previousEnd = end;
        for (int x = 0; x < end;) {
            if (cells[x] != 1) {
                ++x;
                continue;
            }
            // Measures a whole dark run so it is drawn in one call: cells 0 1 1 1 0 give
            // fillRun(1, y, 3).
            int run = 1;
            while (x + run < end && cells[x + run] == 1)
                ++run;
            picture.fillRun(x, y, run, darkColour);
            x += run;
        }
    }
    return std::move(picture).bmpBytes();
}

Picture paintSymbol(
    const qr::字节矩阵类 &symbol, int width, int height, Colour lightColour, Colour darkColour)
{
    const Placement p = placementOf(symbol, width, height);
    Bitmap picture(width, height); // every row is written below, once
    const std::vector<std::uint8_t> light = Bitmap::rowOf(width, lightColour);
    std::vector<std::uint8_t> row;
    const int columns = symbol.width();
    const int symbolTop = p.topMargin;
    // With a top margin of 8 and 21 module rows at multiple 4, rows 8–91 show modules and all
    // other rows are set to the light row.
    const int symbolBottom = p.topMargin + symbol.height() * p.multiple;
    int rowModule = -1; // the module row `row` shows
    for (int y = 0; y < height; ++y) {
        if (y < symbolTop || y >= symbolBottom) {
            picture.setRow(y, light.data());
            continue;
        }
        // Pixel row 13 maps to (13−8)/4 = module row 1. Rows 12–15 all reuse the row built when 12
        // was reached.
        const int my = (y - symbolTop) / p.multiple;
        if (my != rowModule) {
            // This module row's dark runs over a light row.
            row = light;
            const std::uint8_t *modules
                = symbol.data() + static_cast<std::size_t>(my) * static_cast<std::size_t>(columns);
            for (int x = 0; x < columns;) {
                if (modules[x] != 1) {
                    ++x;
                    continue;
                }
                int run = 1;
                while (x + run < columns && modules[x + run] == 1)
                    ++run;
                // A run of 3 modules starting at x=2 with a multiple of 4 darkens 12 pixels from
                // leftMargin+8.
                Bitmap::fillRowRun(row, p.leftMargin + x * p.multiple, run * p.multiple, darkColour);
                x += run;
            }
            rowModule = my;
        }
        picture.setRow(y, row.data());
    }
    return std::move(picture).bmpBytes();
}

} // namespace

// Takes the row count from cells.bytes.size(), so a matrix with fewer rows than height leaves the
// bottom light. The rowAt lambda hands paint each row's pointer and length.
Picture matrixToBitmap(
    const qr::MatrixData &cells, int width, int height, Colour lightColour, Colour darkColour)
{
    requireSize(width, height);
    const auto rowAt = [&](int y) {
        const auto &row = cells.bytes[static_cast<std::size_t>(y)];
        return std::pair { row.data(), static_cast<int>(row.size()) };
    };
    return paint(rowAt, static_cast<int>(cells.bytes.size()), width, height, lightColour, darkColour);
}

} // namespace sorvane::share
