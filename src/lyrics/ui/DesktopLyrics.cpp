/*
 * Pairs a lyrics window that is created on demand with a LyricsRenderer that holds the font,
 * colours and text. The setters store into the renderer. redraw renders a frame into the window
 * only while it is visible; otherwise it marks the frame stale, and the event filter renders it
 * when the window is next shown. Every window operation first checks exists(), so without a window
 * they do nothing or return 0. The draggable and no-close choices are kept in fields and applied
 * when a window is created.
 */
#include "lyrics/ui/DesktopLyrics.h"

#include "lyrics/ui/LyricsWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace sorvane::lyrics {

QString desktopLyricsText(const text::GbString &text)
{
    // A GB18030 character of n bytes is at most n UTF-16 units and at least one, so this
    // many bytes hold all the renderer keeps: a huge text is never converted whole.
    constexpr std::size_t kBytes = 2 * static_cast<std::size_t>(LyricsRenderer::kMaxTextUnits);
    // The text is converted, then cut to kMaxTextUnits without splitting a surrogate pair. If the
    // unit at kMaxTextUnits-1 is a high surrogate, it is dropped as well, leaving kMaxTextUnits-1
    // units.
    QString converted = QString::fromStdU16String(text::gbToUtf16(text::cutToLength(text, kBytes)));
    if (converted.size() > LyricsRenderer::kMaxTextUnits) {
        qsizetype units = LyricsRenderer::kMaxTextUnits;
        if (converted.at(units - 1).isHighSurrogate())
            --units;
        converted.truncate(units);
    }
    return converted;
}

DesktopLyrics::DesktopLyrics(QObject *parent)
    : QObject(parent)
{
}

DesktopLyrics::~DesktopLyrics()
{
    destroyWindow();
}

bool DesktopLyrics::create(std::optional<int> width, std::optional<int> height)
{
    // Fails when a window already exists or when the size is not positive. Without a primary
    // screen, a 1024x768 area is assumed.
    if (exists())
        return false;
    QRect area(0, 0, 1024, 768);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int w = width.value_or(area.width());
    const int h = height.value_or(kDefaultHeight);
    if (w <= 0 || h <= 0)
        return false;

    m_window = new LyricsWindow;
    m_window->installEventFilter(this);
    // Centred horizontally, with its bottom on the bottom of the available area. For an area of
    // 0,0 1920x1040 with w 800 and h 100, this gives x 560 and y 940.
    m_window->setGeometry(area.x() + (area.width() - w) / 2, area.y() + area.height() - h, w, h);
    // The drawing size is fixed here. move() resizes the window, but later frames are still
    // rendered at this size.
    m_drawingSize = QSize(w, h);
    // Choices set before any window existed are applied to the new one.
    m_window->setNoClose(m_noClose);
    setDraggable(true);
    redraw();
    return true;
}

bool DesktopLyrics::destroyWindow()
{
    if (!exists())
        return false;
    m_window->setNoClose(false);
    delete m_window.data();
    return true;
}

bool DesktopLyrics::exists() const
{
    return !m_window.isNull();
}

QWidget *DesktopLyrics::handle() const
{
    return m_window.data();
}

void DesktopLyrics::setFont(const QString &name, int pixelSize, bool bold, bool italic, bool underline)
{
    m_renderer.setFont(name, pixelSize, bold, italic, underline);
}

void DesktopLyrics::setBackground(ColorRef colour, int alpha, bool redrawNow)
{
    m_renderer.setBackground(colour, alpha);
    if (redrawNow && exists())
        redraw();
}

void DesktopLyrics::setShadow(ColorRef colour, int alpha, int offset, bool redrawNow)
{
    m_renderer.setShadow(colour, alpha, offset);
    if (redrawNow && exists())
        redraw();
}

void DesktopLyrics::setTextColours(
    ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode)
{
    // Colour setters do not redraw; the change shows with the next setText or redraw.
    m_renderer.setTextColours(colour1, colour2, outline, fillMode);
}

void DesktopLyrics::setHighlightColours(
    ColorRef colour1, ColorRef colour2, std::optional<ColorRef> outline, int fillMode)
{
    m_renderer.setHighlightColours(colour1, colour2, outline, fillMode);
}

void DesktopLyrics::show()
{
    if (exists())
        m_window->show();
}

void DesktopLyrics::hide()
{
    if (exists())
        m_window->hide();
}

bool DesktopLyrics::isShown() const
{
    return exists() && m_window->isVisible();
}

void DesktopLyrics::move(std::optional<int> x, std::optional<int> y, std::optional<int> width,
    std::optional<int> height, bool noRedraw)
{
    // A missing coordinate keeps the current one. For example, move(100, nullopt, ...) keeps y,
    // and a call with no size leaves the size alone.
    if (!exists())
        return;
    const QRect now = m_window->geometry();
    if (x || y)
        m_window->move(x.value_or(now.x()), y.value_or(now.y()));
    if (width || height)
        m_window->resize(width.value_or(now.width()), height.value_or(now.height()));
    if (!noRedraw)
        m_window->update();
}

int DesktopLyrics::width() const
{
    return exists() ? m_window->width() : 0;
}

int DesktopLyrics::height() const
{
    return exists() ? m_window->height() : 0;
}

int DesktopLyrics::top() const
{
    return exists() ? m_window->y() : 0;
}

int DesktopLyrics::left() const
{
    return exists() ? m_window->x() : 0;
}

void DesktopLyrics::setTopmost(bool on)
{
    if (!exists())
        return;
    // Changing window flags hides a shown window; show it again afterwards.
    const bool shown = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        m_window->show();
}

void DesktopLyrics::setDraggable(bool on)
{
    m_draggable = on;
    if (exists())
        m_window->setDraggable(on);
}

void DesktopLyrics::setNoClose(bool on)
{
    m_noClose = on;
    if (exists())
        m_window->setNoClose(on);
}

void DesktopLyrics::forceClose()
{
    // Clearing no-close through setNoClose also clears the stored field, so it stays off for a
    // window created later.
    setNoClose(false);
    if (exists())
        m_window->close();
}

void DesktopLyrics::setText(const text::GbString &text, int highlightPercent)
{
    // The text is always stored, even when there is no window or the window is hidden, so a later
    // redraw shows it.
    m_renderer.setText(desktopLyricsText(text), highlightPercent);
    redraw();
}

void DesktopLyrics::redraw()
{
    if (!exists())
        return;
    // Rendering into a hidden window is put off. The stale flag makes eventFilter render once at
    // the next Show.
    if (!m_window->isVisible()) {
        m_stale = true;
        return;
    }
    render();
}

void DesktopLyrics::render()
{
    m_stale = false;
    // At the window's device pixel ratio, so a HiDPI screen shows crisp letters; only the
    // part the letters can reach is drawn and sent.
    const QRect part = m_renderer.inkRect(m_drawingSize);
    m_window->setFrame(m_renderer.render(m_drawingSize, m_window->devicePixelRatioF(), part), part.topLeft());
}

bool DesktopLyrics::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends the show event before the window is mapped, so the first frame the
    // desktop sees is the current one.
    if (event->type() == QEvent::Show && watched == m_window.data() && m_stale)
        render();
    return QObject::eventFilter(watched, event);
}

} // namespace sorvane::lyrics
