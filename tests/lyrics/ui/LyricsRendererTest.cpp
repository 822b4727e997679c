/*
 * Tests LyricsRenderer and the helpers beside it: conversion of COLORREF values to ARGB, gradient
 * brushes, font lookup and the rendering of a line into an area. Most tests build a renderer with
 * a known look, render it and locate the letters through support::inkBounds. They then sample
 * pixels at points derived from that ink box or from textRect and compare them with near, which
 * allows small antialiasing errors. The full block glyph gives solid ink from top to bottom, so
 * fill colours can be read at any height.
 */
#include "lyrics/ui/LyricsRenderer.h"
#include "lyrics/ui/FontFamilies.h"
#include "support/Pixels.h"

#include <QFontDatabase>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace sorvane::lyrics {
namespace {

using support::describe;
using support::inkBounds;
using support::near;

// A ColorRef holds red in its low byte and blue in its high byte, so 0x0000FF is red and 0xFF0000
// is blue.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kYellow = 0x00FFFF;
constexpr ColorRef kBlue = 0xFF0000;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
const QSize kArea(600, 150);
// A full block: ink from the top to the bottom of the glyph, so fills can be sampled.
const QString kBlock = QStringLiteral("\u2588");

// Converting to Format_ARGB32 removes premultiplication, so partly transparent pixels compare
// against plain qRgba values.
QImage straight(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Letters filled with `colour1`/`colour2` in `mode`, no shadow, no outline, 100 px.
LyricsRenderer plainRenderer(int mode, ColorRef colour1 = kRed, ColorRef colour2 = kYellow)
{
    LyricsRenderer r;
    r.setFont(QStringLiteral("黑体"), 100);
    // Alpha 0 with offset 0 removes the shadow, as ShadowWithoutOffsetOrAlphaIsRemoved shows. The
    // highlight is solid blue so it stands apart from the red letters.
    r.setShadow(kBlack, 0, 0);
    r.setTextColours(colour1, colour2, std::nullopt, mode);
    r.setHighlightColours(kBlue, kBlue, std::nullopt, SolidFill);
    return r;
}

TEST(ToArgb, AlphaRulesAndByteOrder)
{
    struct Case
    {
        ColorRef colour;
        int alpha;
        bool alphaUsed;
        Argb expected;
    };
    // A used alpha is clamped to 0..255, and an unused one gives 255. The COLORREF bytes are
    // swapped into ARGB order, so 0x563412 becomes 0xFF123456.
    const Case cases[] = {
        { 0x0000FF, 300, true, 0xFFFF0000 }, // alpha above 255 → opaque red
        { 0xFF0000, -5, true, 0x000000FF }, // negative alpha → transparent blue
        { 0x00FF00, 128, true, 0x8000FF00 }, { 0x563412, 7, false, 0xFF123456 }, // alpha not used → opaque
        { 0x563412, 255, true, 0xFF123456 },
        { 0x7F0000FF, 256, true, 0xFFFF0000 }, // the COLORREF's top byte is ignored
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toArgb(c.colour, c.alpha, c.alphaUsed), c.expected)
            << std::hex << c.colour << " alpha " << std::dec << c.alpha << " used " << c.alphaUsed;
    }
}

TEST(CreateBrush, ColoursAtTopMiddleAndBottomOfTheTextRectangle)
{
    struct Case
    {
        int mode;
        QRgb top, middle, bottom;
    };
    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0), orange = qRgb(255, 128, 0);
    // Modes outside the known ones, such as 5 or -1, fall back to a solid fill of the first
    // colour.
    const Case cases[] = {
        { SolidFill, red, red, red },
        { TwoColourGradient, red, orange, yellow },
        { MirroredGradient, red, yellow, red },
        { 5, red, red, red },
        { -1, red, red, red },
    };
    // The rectangle covers y 30 to 129; column 100 is sampled at the first row, at the middle row
    // 80 and at the last row 129.
    const QRectF r(20, 30, 200, 100);
    for (const Case &c : cases) {
        QImage image(240, 160, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.fillRect(r, createBrush(c.mode, { QColor(255, 0, 0), QColor(255, 255, 0) }, r));
        }
        const int x = 100;
        EXPECT_TRUE(near(image.pixel(x, 30), c.top))
            << "mode " << c.mode << " top " << describe(image.pixel(x, 30));
        EXPECT_TRUE(near(image.pixel(x, 80), c.middle))
            << "mode " << c.mode << " middle " << describe(image.pixel(x, 80));
        EXPECT_TRUE(near(image.pixel(x, 129), c.bottom))
            << "mode " << c.mode << " bottom " << describe(image.pixel(x, 129));
    }
}

// The colour a gradient of `mode` has at height `y`, measured against the text rectangle.
QRgb expectedFill(int mode, const QRectF &r, qreal y)
{
    // t runs from 0 at the first colour (red) to 1 at the second (yellow) and becomes the green
    // channel. A two-colour gradient spans the full height. A mirrored one reaches yellow at half
    // height and turns back, because fmod and the fold above 1 make t go 0, 1, 0. With height 100,
    // y at 50 past the top gives t 0.5, orange, in two-colour mode, and t 1, yellow, in mirrored
    // mode; at 75, mirrored mode gives 1.5, folded to 0.5.
    qreal t = 0;
    if (mode == TwoColourGradient || mode == MirroredGradient) {
        const qreal span = mode == TwoColourGradient ? r.height() : r.height() / 2;
        t = std::fmod((y - r.y()) / span, 2.0);
        if (t > 1)
            t = 2 - t;
    }
    return qRgb(255, qRound(255 * t), 0);
}

TEST(LyricsRenderer, LettersTakeTheGradientOfTheTextRectangle)
{
    for (int mode : { SolidFill, TwoColourGradient, MirroredGradient }) {
        LyricsRenderer r = plainRenderer(mode);
        r.setText(kBlock);
        const QRectF rect = r.textRect(kArea);
        const QImage image = straight(r.render(kArea));
        const QRect ink = inkBounds(image);
        ASSERT_FALSE(ink.isEmpty());
        const int x = ink.center().x();
        // Samples two pixels inside the ink's top and bottom edges, avoiding antialiased rows,
        // plus the text rectangle's centre row. y plus 0.5 is the pixel centre, where the gradient
        // is evaluated.
        for (int y : { ink.top() + 2, qRound(rect.center().y()), ink.bottom() - 2 }) {
            const QRgb actual = image.pixel(x, y);
            const QRgb expected = expectedFill(mode, rect, y + 0.5);
            EXPECT_TRUE(near(actual, expected)) << "mode " << mode << " y " << y << ": " << describe(actual)
                                                << " expected " << describe(expected);
        }
    }
}

TEST(LyricsRenderer, TextIsCentredInTheArea)
{
    LyricsRenderer r = plainRenderer(SolidFill);
    r.setText(kBlock);
    const QRectF rect = r.textRect(kArea);
    // textRect itself must be centred exactly; the ink gets 4 pixels of slack, since a glyph's ink
    // need not sit evenly within its box.
    EXPECT_NEAR(rect.center().x(), kArea.width() / 2.0, 0.01);
    EXPECT_NEAR(rect.center().y(), kArea.height() / 2.0, 0.01);
    const QRect ink = inkBounds(r.render(kArea));
    EXPECT_NEAR(ink.center().x(), kArea.width() / 2.0, 4);
}

// A hostile line: only what the area could show is laid out, the rest never reaches the
// font engine; a line a few times wider than the area is still drawn whole and centred.
TEST(LyricsRenderer, OnlyWhatTheAreaCanShowIsLaidOut)
{
    LyricsRenderer r = plainRenderer(SolidFill); // 100 px
    // A million copies of one CJK character; setText keeps only kMaxTextUnits UTF-16 units of it.
    const QString megabyte(1 << 20, QChar(u'\u4E2D'));
    r.setText(megabyte);
    EXPECT_EQ(r.text().size(), LyricsRenderer::kMaxTextUnits);
    // With 600 px of width and no glyph narrower than 10 px, 600 / 10 + 1 = 61 characters are
    // enough to fill the area, so shownText stops there.
    const qsizetype limit = kArea.width() / 10 + 1; // no glyph narrower than a tenth of 100 px
    EXPECT_EQ(r.shownText(kArea), megabyte.left(limit));
    // A zero-width area still yields one unit, since 0 / 10 + 1 = 1.
    EXPECT_EQ(r.shownText(QSizeF(0, 150)).size(), 1);
    const QImage image = r.render(kArea);
    // Every inked pixel lies inside the area, yet something is inked.
    EXPECT_EQ(inkBounds(image), QRect(QPoint(0, 0), kArea).intersected(inkBounds(image)));
    EXPECT_FALSE(inkBounds(image).isEmpty());

    // Twenty glyphs of about 100 px overflow 600 px but stay under the limit of 61. So all of them
    // are shown, and the text rectangle, wider than the area, is still centred.
    const QString wide = QString(20, QChar(u'\u4E2D')); // about 2000 px in 600
    r.setText(wide);
    EXPECT_EQ(r.shownText(kArea), wide);
    EXPECT_NEAR(r.textRect(kArea).center().x(), kArea.width() / 2.0, 0.01);

    // A surrogate pair is kept whole or dropped whole.
    QString emoji;
    // The leading letter shifts every pair by one unit, giving 1 + 2 × 5000 = 10001 units. Any cut
    // to an even number of units would therefore end on a high surrogate unless the renderer
    // avoids it.
    for (int i = 0; i < 5000; ++i)
        emoji += QStringLiteral("\U0001F600");
    r.setText(QStringLiteral("a") + emoji);
    EXPECT_FALSE(r.text().back().isHighSurrogate());
    EXPECT_FALSE(r.shownText(kArea).back().isHighSurrogate());
}

TEST(LyricsRenderer, ShadowLiesUnderTheLettersAtItsOffset)
{
    for (int offset : { 2, 6 }) {
        LyricsRenderer r = plainRenderer(SolidFill, kWhite, kWhite);
        r.setText(kBlock);
        // The letters' ink box without a shadow; the shadow must extend it only to the right and
        // down, by exactly the offset.
        const QRect letters = inkBounds(r.render(kArea));
        r.setShadow(kBlack, 150, offset);
        const QImage image = straight(r.render(kArea));
        const QRect withShadow = inkBounds(image);

        EXPECT_EQ(withShadow.topLeft(), letters.topLeft()) << "offset " << offset;
        EXPECT_EQ(withShadow.bottomRight(), letters.bottomRight() + QPoint(offset, offset))
            << "offset " << offset;
        // Beside the letters: the shadow alone, black at alpha 150.
        const QPoint beside(letters.right() + offset - 1, letters.center().y());
        EXPECT_TRUE(near(image.pixel(beside), qRgba(0, 0, 0, 150))) << describe(image.pixel(beside));
        // Inside the letters the fill covers the shadow.
        const QPoint inside(letters.right() - 2, letters.center().y());
        EXPECT_TRUE(near(image.pixel(inside), qRgb(255, 255, 255))) << describe(image.pixel(inside));
    }
}

TEST(LyricsRenderer, ShadowWithoutOffsetOrAlphaIsRemoved)
{
    struct Case
    {
        int alpha, offset;
    };
    LyricsRenderer plain = plainRenderer(SolidFill);
    plain.setText(kBlock);
    const QImage expected = plain.render(kArea);
    // Each case first sets a working shadow, so the second call must actively remove it. Zero
    // alpha, zero offset and a negative offset all leave no shadow, a stored offset that is not
    // negative, and a picture identical to the unshadowed one.
    for (const Case c : { Case { 150, 0 }, Case { 0, 3 }, Case { 150, -4 } }) {
        LyricsRenderer r = plain;
        r.setShadow(kBlack, 200, 3);
        r.setShadow(kBlack, c.alpha, c.offset);
        EXPECT_FALSE(r.hasShadow()) << c.alpha << "/" << c.offset;
        EXPECT_GE(r.shadowOffset(), 0);
        EXPECT_EQ(r.render(kArea), expected) << c.alpha << "/" << c.offset;
    }
}

TEST(LyricsRenderer, OutlineShowsOnlyOutsideTheFill)
{
    LyricsRenderer r = plainRenderer(SolidFill, kWhite, kWhite);
    r.setText(kBlock);
    const QRect letters = inkBounds(r.render(kArea));
    // Counts pixels at least about a quarter opaque (alpha 64 of 255) with red below half, which
    // white letters never produce and a black outline does.
    auto darkPixels = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) >= 64 && qRed(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(darkPixels(straight(r.render(kArea))), 0);

    r.setTextColours(kWhite, kWhite, kBlack, SolidFill);
    const QImage outlined = straight(r.render(kArea));
    EXPECT_GT(darkPixels(outlined), letters.height()); // at least the two sides
    // The centre stays pure white, so the outline shows only around the fill and never over it.
    EXPECT_EQ(outlined.pixel(letters.center()), qRgb(255, 255, 255));
}

TEST(LyricsRenderer, EmptyTextDrawsOnlyTheBackground)
{
    LyricsRenderer r;
    r.setText(QString());
    const QImage empty = straight(r.render(kArea));
    EXPECT_TRUE(inkBounds(empty).isEmpty());

    // A background fills the whole area even with no text; blue at alpha 100 is checked at two
    // corners and the centre.
    r.setBackground(kBlue, 100);
    const QImage tinted = straight(r.render(kArea));
    for (QPoint p : { QPoint(0, 0), QPoint(300, 75), QPoint(599, 149) })
        EXPECT_TRUE(near(tinted.pixel(p), qRgba(0, 0, 255, 100))) << describe(tinted.pixel(p));

    // Zero alpha removes the background again, leaving nothing inked.
    r.setBackground(kBlue, 0);
    EXPECT_TRUE(inkBounds(r.render(kArea)).isEmpty());
}

TEST(LyricsRenderer, HighlightCoversItsShareOfTheText)
{
    struct Case
    {
        int percent;
        int stored;
        bool leftHighlighted, rightHighlighted;
    };
    // Percentages are clamped to 0..100 when stored: 150 highlights both blocks, -3 neither, and
    // 50 only the left of the two.
    const Case cases[] = {
        { 150, 100, true, true },
        { -3, 0, false, false },
        { 50, 50, true, false },
    };
    for (const Case &c : cases) {
        LyricsRenderer r = plainRenderer(SolidFill); // red text, blue highlight
        r.setText(kBlock + kBlock, c.percent);
        EXPECT_EQ(r.highlightPercent(), c.stored);
        const QImage image = straight(r.render(kArea));
        const QRect ink = inkBounds(image);
        // Points 5 px inside each end of the ink, on its centre row, fall in the left and right
        // blocks respectively.
        const QRgb left = image.pixel(ink.left() + 5, ink.center().y());
        const QRgb right = image.pixel(ink.right() - 5, ink.center().y());
        EXPECT_TRUE(near(left, c.leftHighlighted ? qRgb(0, 0, 255) : qRgb(255, 0, 0)))
            << c.percent << "% left " << describe(left);
        EXPECT_TRUE(near(right, c.rightHighlighted ? qRgb(0, 0, 255) : qRgb(255, 0, 0)))
            << c.percent << "% right " << describe(right);
    }
}

TEST(LyricsRenderer, FontFallsBackToAnInstalledFace)
{
    LyricsRenderer r;
    // A default renderer already has a font: 50 pixels and bold.
    ASSERT_TRUE(r.font().has_value()); // the built-in 50-pixel bold font
    EXPECT_EQ(r.font()->pixelSize(), 50);
    EXPECT_TRUE(r.font()->bold());

    // An unknown family falls back to the face installed for 微软雅黑 but keeps the requested style
    // flags: not bold, italic and underlined.
    r.setFont(QStringLiteral("No Such Font 123"), 40, false, true, true);
    ASSERT_TRUE(r.font().has_value());
    EXPECT_EQ(r.font()->family(), installedFamily(QStringLiteral("微软雅黑")));
    EXPECT_TRUE(QFontDatabase::hasFamily(r.font()->family()));
    EXPECT_FALSE(r.font()->bold());
    EXPECT_TRUE(r.font()->italic());
    EXPECT_TRUE(r.font()->underline());

    // Each known name resolves to the same family that installedFamily gives for it.
    for (const char16_t *name : { u"楷体", u"宋体", u"黑体", u"微软雅黑" }) {
        r.setFont(QString::fromUtf16(name), 30);
        ASSERT_TRUE(r.font().has_value());
        EXPECT_EQ(r.font()->family(), installedFamily(QString::fromUtf16(name)));
    }
}

TEST(LyricsRenderer, ChineseLineIsDrawnWithTheBuiltInLook)
{
    LyricsRenderer r;
    r.setText(QStringLiteral("欢迎进入Sorvane"));
    // At a width of 1280 the whole line fits; ink wider than 300 and taller than 30 shows the line
    // was drawn at a real size.
    const QRect ink = inkBounds(r.render(QSize(1280, 150)));
    EXPECT_GT(ink.width(), 300);
    EXPECT_GT(ink.height(), 30);
}

// On a HiDPI screen the line is drawn at the screen's resolution: twice the pixels in the
// same place, with detail a 1× picture enlarged would not have.
TEST(LyricsRenderer, DrawnAtTheDevicePixelRatio)
{
    LyricsRenderer r;
    r.setText(QStringLiteral("芳草碧连天 Sorvane"), 40);
    const QImage single = r.render(kArea);
    // A ratio of 2 doubles the image's pixel size and records the ratio on the image, so it still
    // paints at the area's logical size.
    const QImage dense = r.render(kArea, 2.0);
    ASSERT_EQ(dense.size(), kArea * 2);
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);

    const QRect ink = inkBounds(single);
    const QRect denseInk = inkBounds(dense);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(denseInk.left(), 2 * ink.left(), 3);
    // Pixel r at 1× covers pixels 2r and 2r + 1 at 2×, so the right and bottom edges compare
    // against twice plus one; 3 pixels of slack allow for antialiasing.
    EXPECT_NEAR(denseInk.right(), 2 * ink.right() + 1, 3);
    EXPECT_NEAR(denseInk.top(), 2 * ink.top(), 3);
    EXPECT_NEAR(denseInk.bottom(), 2 * ink.bottom() + 1, 3);

    // An enlarged picture consists of 2×2 blocks of one colour; a crisp one does not.
    const QImage pixels = straight(dense);
    int mixedBlocks = 0;
    for (int y = 0; y + 1 < pixels.height(); y += 2) {
        for (int x = 0; x + 1 < pixels.width(); x += 2) {
            const QRgb p = pixels.pixel(x, y);
            mixedBlocks += p != pixels.pixel(x + 1, y) || p != pixels.pixel(x, y + 1)
                || p != pixels.pixel(x + 1, y + 1);
        }
    }
    // More than 200 mixed blocks means the dense picture was drawn at its own resolution, not
    // scaled up from the 1× one.
    EXPECT_GT(mixedBlocks, 200);

    // A nonsense ratio draws at 1×.
    EXPECT_EQ(r.render(kArea, 0.0).size(), kArea);
}

// The window draws only inkRect() of a new line: every pixel the whole render inks must
// lie within it and come out the same, whatever the look.
TEST(LyricsRenderer, InkRectHoldsEveryPixelOfTheWholeRender)
{
    struct Case
    {
        const char *name;
        std::function<void(LyricsRenderer &)> look;
        QString text;
        int ratio;
    };
    const QString line = QStringLiteral("芳草碧连天 Sorvane ÅÇjgq");
    // The cases vary font, shadow, fill, overflow, background, ratio and text; each must keep all
    // of its ink inside inkRect.
    const Case cases[] = {
        { "built-in look", [](LyricsRenderer &) {}, line, 1 },
        { "italic, underlined, large",
            [](LyricsRenderer &r) { r.setFont(QStringLiteral("宋体"), 64, true, true, true); }, line, 1 },
        { "far shadow", [](LyricsRenderer &r) { r.setShadow(kBlue, 255, 30); }, line, 1 },
        { "solid, no outline",
            [](LyricsRenderer &r) { r.setTextColours(kRed, kRed, std::nullopt, SolidFill); }, line, 1 },
        { "wider than the area", [](LyricsRenderer &) {}, line + line + line, 1 },
        { "background", [](LyricsRenderer &r) { r.setBackground(kWhite, 40); }, line, 1 },
        { "HiDPI", [](LyricsRenderer &) {}, line, 2 },
        { "empty", [](LyricsRenderer &) {}, QString(), 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LyricsRenderer r;
        c.look(r);
        r.setText(c.text, 45);
        const QImage whole = r.render(kArea, c.ratio);
        const QRect part = r.inkRect(kArea);
        const QRect ink = inkBounds(whole);
        if (ink.isEmpty()) {
            // With nothing inked, inkRect must be empty as well, so nothing gets drawn.
            EXPECT_TRUE(part.isEmpty());
            continue;
        }
        const int ratio = int(c.ratio);
        // Device pixels are divided by the ratio to get area coordinates; at ratio 2, pixel 201
        // falls in area pixel 100.
        const QRect inkInArea(
            QPoint(ink.left() / ratio, ink.top() / ratio), QPoint(ink.right() / ratio, ink.bottom() / ratio));
        EXPECT_TRUE(part.contains(inkInArea)) << "ink beyond the part";
        // Rendering just the part must give exactly the pixels that cropping the part, scaled by
        // the ratio, out of the whole render gives.
        const QImage drawn = r.render(kArea, c.ratio, part);
        ASSERT_EQ(drawn.size(), part.size() * c.ratio);
        const QImage expected = whole.copy(QRect(part.topLeft() * c.ratio, part.size() * c.ratio));
        EXPECT_EQ(drawn, expected);
    }
}

TEST(LyricsRenderer, NoFontAtSizeZeroSoNoText)
{
    LyricsRenderer r;
    // Size zero leaves no font at all rather than a zero-sized one, so nothing is drawn.
    r.setFont(QStringLiteral("黑体"), 0);
    EXPECT_FALSE(r.font().has_value());
    r.setText(QStringLiteral("歌词"));
    EXPECT_TRUE(inkBounds(r.render(kArea)).isEmpty());
}

TEST(FontFamilies, WindowsNamesMapToInstalledFamilies)
{
    // An empty name gives no candidates and an unknown name only itself. Each known Windows name
    // comes first in its list, followed by at least one alternative, and resolves to an installed
    // family.
    EXPECT_EQ(familyCandidates(QString()), QStringList());
    EXPECT_EQ(familyCandidates(QStringLiteral("Some Face")), QStringList { QStringLiteral("Some Face") });
    for (const char16_t *name : { u"微软雅黑", u"黑体", u"楷体", u"宋体", u"Tahoma", u"Microsoft YaHei" }) {
        const QStringList candidates = familyCandidates(QString::fromUtf16(name));
        EXPECT_EQ(candidates.front(), QString::fromUtf16(name));
        EXPECT_GT(candidates.size(), 1);
        EXPECT_FALSE(installedFamily(QString::fromUtf16(name)).isEmpty())
            << QString::fromUtf16(name).toStdString();
    }
    EXPECT_TRUE(installedFamily(QStringLiteral("No Such Font 123")).isEmpty());
    // cjkSansFamily must be installed and listed among the Simplified Chinese families.
    EXPECT_TRUE(QFontDatabase::hasFamily(cjkSansFamily()));
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(cjkSansFamily()));

    // uiFont resolves the name the same way and sets the size in pixels.
    const QFont ui = uiFont(QStringLiteral("微软雅黑"), 14);
    EXPECT_EQ(ui.pixelSize(), 14);
    EXPECT_EQ(ui.family(), installedFamily(QStringLiteral("微软雅黑")));
}

} // namespace
} // namespace sorvane::lyrics
