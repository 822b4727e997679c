#include "lyrics/ui/LyricsRenderer.h"

#include "lyrics/ui/FontFamilies.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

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
    m_measured.reset();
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
    m_measured.reset();
}

QString LyricsRenderer::shownText(QSizeF size) const
{
    if (!m_font)
        return {};
    const qreal narrowest = std::max<qreal>(1.0, m_font->pixelSize() / 10.0);
    const qreal width = std::clamp<qreal>(size.width(), 0, qreal(kMaxTextUnits) * narrowest);
    return leftUnits(m_text, static_cast<qsizetype>(width / narrowest) + 1);
}

QRectF LyricsRenderer::textRect(QSizeF size) const
{
    if (!m_font)
        return {};
    // Measuring lays the text out; a redraw asks twice (its part, then the painting).
    if (m_measured && m_measured->first == size)
        return m_measured->second;
    const QFontMetricsF metrics(*m_font);
    const qreal w = metrics.horizontalAdvance(shownText(size));
    const qreal h = metrics.height();
    const QRectF rect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    m_measured.emplace(size, rect);
    return rect;
}

void LyricsRenderer::paint(QPainter &painter, QSize size) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_background)
        painter.fillRect(QRectF(0, 0, size.width(), size.height()), *m_background);
    const QString text = shownText(size);
    if (!m_font || text.isEmpty())
        return;

    const QRectF r = textRect(size);
    const QPointF baseline(r.x(), r.y() + QFontMetricsF(*m_font).ascent());

    // The letters are drawn as text, from the painter's glyph cache: filling their
    // outlines as paths costs about ten times as much for every line. Only the outline
    // itself is a path. The font is unhinted, so the glyphs lie exactly on that path.
    painter.setFont(*m_font);
    if (m_shadow) {
        painter.setPen(QPen(*m_shadow, 0));
        painter.drawText(baseline + QPointF(m_shadowOffset, m_shadowOffset), text);
    }

    QPainterPath path;
    if (m_textFill.outline || m_highlightFill.outline)
        path.addText(baseline, *m_font, text);
    if (m_textFill.outline)
        strokeOutline(painter, path, *m_textFill.outline);
    painter.setPen(QPen(createBrush(m_textFill.mode, m_textFill.colours, r), 0));
    painter.drawText(baseline, text);

    if (m_highlightPercent > 0) {
        painter.save();
        if (m_highlightPercent < 100)
            painter.setClipRect(QRectF(r.x(), r.y(), r.width() * m_highlightPercent / 100.0, r.height()));
        if (m_highlightFill.outline)
            strokeOutline(painter, path, *m_highlightFill.outline);
        // The highlight gradient spans the whole text, not only the clipped part.
        painter.setPen(QPen(createBrush(m_highlightFill.mode, m_highlightFill.colours, r), 0));
        painter.drawText(baseline, text);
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
