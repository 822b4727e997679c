// Drawing of the desktop lyrics line: one line of text as outlined, gradient-filled
// letters with a drop shadow on a transparent (or tinted) ground, with an optional
// highlighted left part. The renderer only holds the look and the text and paints into
// any QPainter, so the window and the tests share one drawing path.
//
// Layers, bottom to top: background, shadow, outline, fill, highlight outline,
// highlight fill. The fill covers the inner half of the 1-pixel outline.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

class QPainter;

namespace sorvane::lyrics {

// A colour as the colour pickers and the settings file give it: 0x00BBGGRR.
using ColorRef = std::uint32_t;
// A colour with its alpha: 0xAARRGGBB.
using Argb = std::uint32_t;

// How the letters (or their highlighted part) are filled.
enum FillMode : int {
    SolidFill = 0, // first colour
    TwoColourGradient = 1, // first colour at the top of the text, second at the bottom
    MirroredGradient = 2, // first → second (middle) → first
};

// Alpha 255 when `alphaUsed` is false or alpha ≥ 256, 0 when alpha < 0; red, green and
// blue from the low, second and third byte of `colour`.
Argb toArgb(ColorRef colour, int alpha, bool alphaUsed);

// Tried in this order after the name a caller asks for; the system's CJK sans comes last
// so that a line is always drawn.
inline constexpr char16_t kFallbackFontList[] = u";微软雅黑;楷体;黑体;宋体;Tahoma";

// The first font of the ';'-separated `list` whose family (or one of its stand-ins, see
// FontFamilies.h) is installed, then the system's CJK sans. None when pixelSize ≤ 0.
std::optional<QFont> createFontFromList(
    const QString &list, int pixelSize, bool bold, bool italic, bool underline);

// The brush for `mode` over the text rectangle `r`; modes other than 1 and 2 fill solid.
QBrush createBrush(int mode, const std::array<QColor, 2> &colours, const QRectF &r);

class LyricsRenderer
{
public:
    // The built-in look: 50-pixel bold font, no background, black shadow of alpha 150
    // two pixels down and right, yellow-green to green text with a black outline,
    // orange to yellow highlight with a black outline.
    LyricsRenderer();

    // `name` first, then kFallbackFontList.
    void setFont(
        const QString &name, int pixelSize, bool bold = false, bool italic = false, bool underline = false);
    // No background unless alpha > 0.
    void setBackground(ColorRef colour, int alpha);
    // No shadow unless alpha ≥ 1 and offset ≥ 1; a negative offset counts as 0.
    void setShadow(ColorRef colour, int alpha, int offset);
    // Both colours opaque; no outline when `outline` is empty.
    void setTextColours(ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode);
    void setHighlightColours(
        ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode);
    // The percentage is clamped to 0–100. At most kMaxTextUnits UTF-16 units of `text` are
    // kept (a surrogate pair is never split).
    void setText(const QString &text, int highlightPercent = 0);

    const QString &text() const { return m_text; }
    int highlightPercent() const { return m_highlightPercent; }
    const std::optional<QFont> &font() const { return m_font; }
    int shadowOffset() const { return m_shadowOffset; }
    bool hasShadow() const { return m_shadow.has_value(); }

    // Longest text kept, whatever a caller hands in.
    static constexpr qsizetype kMaxTextUnits = 4096;

    // The part of text() laid out and drawn in an area of `size`: text() cut to as many
    // characters as could show within the width if none were narrower than a tenth of
    // the font's pixel size. A line up to ten times wider than the area is drawn whole
    // (centred, its ends beyond the edges); a longer one is cut first, so the cost of a
    // redraw follows the area, not the text. Empty without a font.
    QString shownText(QSizeF size) const;

    // Where the shown text lies in an area of `size`: its measured box, centred both
    // ways. Empty when there is no font.
    QRectF textRect(QSizeF size) const;

    // The part of an area of `size` that paint() can change: all of it with a background;
    // otherwise the text's box grown by the outline, the shadow and a margin for letters
    // that reach beyond their box (italics, accents), within the area. Empty when nothing
    // is drawn. A new line then costs its letters, not the whole width of the screen.
    QRect inkRect(QSize size) const;

    // Paints the whole area of `size` onto `painter` (which should start transparent).
    void paint(QPainter &painter, QSize size) const;
    // A fresh transparent image of `size` with paint() applied. With a `devicePixelRatio`
    // above 1 (a HiDPI screen) the image holds size × ratio pixels and carries the ratio,
    // so the letters are drawn at the screen's resolution instead of being enlarged.
    QImage render(QSize size, qreal devicePixelRatio = 1.0) const;
    // The same for `part` of the area only: the pixels of render(size, devicePixelRatio)
    // within `part`, in an image of part's size.
    QImage render(QSize size, qreal devicePixelRatio, const QRect &part) const;

private:
    struct Fill
    {
        std::array<QColor, 2> colours;
        int mode = SolidFill;
        std::optional<QColor> outline;
    };
    static Fill makeFill(ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int mode);

    QString m_text;
    int m_highlightPercent = 0;
    Fill m_textFill;
    Fill m_highlightFill;
    std::optional<QColor> m_shadow;
    int m_shadowOffset = 0;
    std::optional<QColor> m_background;
    std::optional<QFont> m_font;
    // The shown text laid out for one area size: its box and glyphs, and the underline.
    struct Layout
    {
        QSizeF size;
        QRectF rect;
        QPointF runsOrigin;
        QList<QGlyphRun> runs;
        QRectF underline;
    };
    const Layout &layout(QSizeF size) const;
    // Kept until the text or the font changes.
    mutable std::optional<Layout> m_layout;
};

} // namespace sorvane::lyrics
