#include "lyrics/ui/LyricsRenderer.h"

#include "lyrics/ui/FontFamilies.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace sorvane::lyrics {

namespace {

QColor argbColour(Argb argb)
{
    return QColor::fromRgba(argb);
}

QColor opaque(ColorRef colour)
{
    return argbColour(toArgb(colour, 0, false));
}

QFont makeFont(const QString &family, int pixelSize, bool bold, bool italic, bool underline)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// `text` cut to at most `units` UTF-16 units, never between the halves of a surrogate pair.
QString leftUnits(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    return text.left(units);
}

void strokeOutline(QPainter &painter, const QPainterPath &path, const QColor &colour)
{
    QPen pen(colour, 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.strokePath(path, pen);
}

} // namespace

Argb toArgb(ColorRef colour, int alpha, bool alphaUsed)
{
    Argb a = 255;
    if (alphaUsed && alpha < 256)
        a = alpha < 0 ? 0 : static_cast<Argb>(alpha);
    const Argb red = colour & 0xFF;
    const Argb green = (colour >> 8) & 0xFF;
    const Argb blue = (colour >> 16) & 0xFF;
    return a << 24 | red << 16 | green << 8 | blue;
}

std::optional<QFont> createFontFromList(
    const QString &list, int pixelSize, bool bold, bool italic, bool underline)
{
    if (pixelSize <= 0)
        return std::nullopt;
    for (const QString &name : list.split(u';', Qt::SkipEmptyParts)) {
        const QString family = installedFamily(name);
        if (!family.isEmpty())
            return makeFont(family, pixelSize, bold, italic, underline);
    }
    const QString last = cjkSansFamily();
    if (last.isEmpty())
        return std::nullopt;
    return makeFont(last, pixelSize, bold, italic, underline);
}

QBrush createBrush(int mode, const std::array<QColor, 2> &colours, const QRectF &r)
{
    if (mode != TwoColourGradient && mode != MirroredGradient)
        return QBrush(colours[0]);
    const qreal span = mode == TwoColourGradient ? r.height() : r.height() / 2;
    QLinearGradient gradient(r.x(), r.y(), r.x(), r.y() + span);
    gradient.setColorAt(0, colours[0]);
    gradient.setColorAt(1, colours[1]);
    // Beyond the span the gradient runs back, so the mirrored mode returns to the first
    // colour at the bottom of the text.
    gradient.setSpread(QGradient::ReflectSpread);
    return QBrush(gradient);
}

LyricsRenderer::LyricsRenderer()
{
    setFont(QString(), 50, true);
    setBackground(0, 0);
    setShadow(0, 150, 2);
    setTextColours(65251, 45363, 0, TwoColourGradient);
    setHighlightColours(1344510, 65535, 0, TwoColourGradient);
}

void LyricsRenderer::setFont(const QString &name, int pixelSize, bool bold, bool italic, bool underline)
{
    m_font = createFontFromList(
        name + QString::fromUtf16(kFallbackFontList), pixelSize, bold, italic, underline);
    m_layout.reset();
}

void LyricsRenderer::setBackground(ColorRef colour, int alpha)
{
    m_background.reset();
    if (alpha > 0)
        m_background = argbColour(toArgb(colour, alpha, true));
}

void LyricsRenderer::setShadow(ColorRef colour, int alpha, int offset)
{
    m_shadow.reset();
    m_shadowOffset = std::max(offset, 0);
    if (alpha >= 1 && m_shadowOffset >= 1)
        m_shadow = argbColour(toArgb(colour, alpha, true));
}

LyricsRenderer::Fill LyricsRenderer::makeFill(
    ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int mode)
{
    Fill fill;
    fill.colours = { opaque(colour1), opaque(colour2) };
    fill.mode = mode;
    if (outline)
        fill.outline = opaque(*outline);
    return fill;
}

void LyricsRenderer::setTextColours(
    ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode)
{
    m_textFill = makeFill(colour1, colour2, outline, fillMode);
}

void LyricsRenderer::setHighlightColours(
    ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode)
{
    m_highlightFill = makeFill(colour1, colour2, outline, fillMode);
}

void LyricsRenderer::setText(const QString &text, int highlightPercent)
{
    m_text = leftUnits(text, kMaxTextUnits);
    m_highlightPercent = std::clamp(highlightPercent, 0, 100);
    m_layout.reset();
}

QString LyricsRenderer::shownText(QSizeF size) const
{
    if (!m_font)
        return {};
    const qreal narrowest = std::max<qreal>(1.0, m_font->pixelSize() / 10.0);
    const qreal width = std::clamp<qreal>(size.width(), 0, qreal(kMaxTextUnits) * narrowest);
    return leftUnits(m_text, static_cast<qsizetype>(width / narrowest) + 1);
}

const LyricsRenderer::Layout &LyricsRenderer::layout(QSizeF size) const
{
    // Laying the text out (shaping, advances from the font file) is the dear part of a
    // redraw: done once, then the box, the shadow, the letters and the outline all use
    // the same glyphs.
    if (m_layout && m_layout->size == size)
        return *m_layout;
    Layout layout;
    layout.size = size;
    const QString text = shownText(size);
    if (m_font && !text.isEmpty()) {
        QTextLayout lines(text, *m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        lines.setTextOption(option);
        lines.beginLayout();
        QTextLine line = lines.createLine();
        lines.endLayout();
        const QFontMetricsF metrics(*m_font);
        const qreal w = line.horizontalAdvance();
        const qreal h = metrics.height();
        layout.rect = QRectF((size.width() - w) / 2, (size.height() - h) / 2, w, h);
        // Glyph positions are on the line's baseline; the box puts the font's there.
        layout.runsOrigin = QPointF(layout.rect.x(), layout.rect.y() + metrics.ascent() - line.ascent());
        layout.runs = lines.glyphRuns();
        // The underline is drawn (and outlined) once, as a bar across the whole text.
        for (QGlyphRun &run : layout.runs) {
            run.setUnderline(false);
            run.setOverline(false);
            run.setStrikeOut(false);
        }
        if (m_font->underline()) {
            layout.underline
                = QRectF(layout.rect.x(), layout.rect.y() + metrics.ascent() + metrics.underlinePos(), w,
                    std::max<qreal>(metrics.lineWidth(), 1.0));
        }
    }
    m_layout = std::move(layout);
    return *m_layout;
}

QRectF LyricsRenderer::textRect(QSizeF size) const
{
    if (!m_font)
        return {};
    return layout(size).rect;
}

void LyricsRenderer::paint(QPainter &painter, QSize size) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_background)
        painter.fillRect(QRectF(0, 0, size.width(), size.height()), *m_background);
    if (!m_font || shownText(size).isEmpty())
        return;

    const Layout &laid = layout(size);
    const QRectF r = laid.rect;
    // The letters are drawn from the painter's glyph cache: filling their outlines as
    // paths costs about ten times as much for every line. Only the outline itself is a
    // path. The font is unhinted, so the glyphs lie exactly on that path.
    const auto drawLetters = [&](QPointF offset) {
        for (const QGlyphRun &run : laid.runs)
            painter.drawGlyphRun(laid.runsOrigin + offset, run);
        if (!laid.underline.isEmpty())
            painter.fillRect(laid.underline.translated(offset), painter.pen().brush());
    };
    if (m_shadow) {
        painter.setPen(QPen(*m_shadow, 0));
        drawLetters(QPointF(m_shadowOffset, m_shadowOffset));
    }

    QPainterPath path;
    if (m_textFill.outline || m_highlightFill.outline) {
        for (const QGlyphRun &run : laid.runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                path.addPath(font.pathForGlyph(glyphs[i]).translated(laid.runsOrigin + positions[i]));
        }
        if (!laid.underline.isEmpty())
            path.addRect(laid.underline);
    }
    if (m_textFill.outline)
        strokeOutline(painter, path, *m_textFill.outline);
    painter.setPen(QPen(createBrush(m_textFill.mode, m_textFill.colours, r), 0));
    drawLetters({});

    if (m_highlightPercent > 0) {
        painter.save();
        if (m_highlightPercent < 100)
            painter.setClipRect(QRectF(r.x(), r.y(), r.width() * m_highlightPercent / 100.0, r.height()));
        if (m_highlightFill.outline)
            strokeOutline(painter, path, *m_highlightFill.outline);
        // The highlight gradient spans the whole text, not only the clipped part.
        painter.setPen(QPen(createBrush(m_highlightFill.mode, m_highlightFill.colours, r), 0));
        drawLetters({});
        painter.restore();
    }
}

QRect LyricsRenderer::inkRect(QSize size) const
{
    const QRect area(QPoint(), size);
    if (m_background)
        return area;
    if (!m_font || shownText(size).isEmpty())
        return {};
    // Half the font size covers italic overhangs and marks above or below the box; the
    // outline and antialiasing add a pixel or two.
    const qreal margin = m_font->pixelSize() / 2.0 + 2;
    const QRectF ink
        = textRect(size).adjusted(-margin, -margin, margin + m_shadowOffset, margin + m_shadowOffset);
    return ink.toAlignedRect() & area;
}

QImage LyricsRenderer::render(QSize size, qreal devicePixelRatio) const
{
    return render(size, devicePixelRatio, QRect(QPoint(), size));
}

QImage LyricsRenderer::render(QSize size, qreal devicePixelRatio, const QRect &part) const
{
    if (!(devicePixelRatio >= 1.0) || devicePixelRatio > 8.0)
        devicePixelRatio = 1.0;
    QImage image(part.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // The painter then works in `size` units and the image's pixels are finer.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.translate(-part.topLeft());
        paint(painter, size);
    }
    return image;
}

} // namespace sorvane::lyrics
