// A reference for scripts/measure.sh: the least a Qt Widgets program does to show what
// the radio shows while it plays, and nothing else. One 500 ms timer; a window of 30 plain
// labels in which one label changes its text once a second and a 20 × 20 picture is
// repainted on every tick; a translucent tool window 150 pixels high across the screen
// in which a 600 × 130 picture changes every 2 s. The script measures its GUI thread
// beside the program's, at the same time, so the machine's cost of a repaint is known.
// Its windows keep clear of the program's: the window at the right, the strip at the top.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class Bars : public QWidget
{
public:
    using QWidget::QWidget;
    int frame = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < 4; ++i) {
            const int h = 3 + (frame + i * 2) % 6 * 3;
            painter.fillRect(2 + i * 4, height() - h, 3, h, QColor(26, 213, 152));
        }
    }
};

class Strip : public QWidget
{
public:
    Strip()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        picture.fill(Qt::transparent);
    }
    QImage picture { 600, 130, QImage::Format_ARGB32_Premultiplied };
    QPoint at { 340, 10 };

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.drawImage(at, picture);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("qt-floor"));
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().right() - 440, 300, 432, 210);
    QLabel *time = nullptr;
    for (int i = 0; i < 30; ++i) {
        auto *label = new QLabel(QStringLiteral("label %1").arg(i), &window);
        label->setGeometry(i % 3 * 140, 40 + i / 3 * 17, 130, 17);
        if (i == 4)
            time = label;
    }
    auto *bars = new Bars(&window);
    bars->setGeometry(32, 17, 20, 20);
    window.show();

    Strip strip;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    strip.setGeometry(screen.x(), screen.y(), screen.width(), 150);
    strip.show();

    int tick = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++tick;
        ++bars->frame;
        bars->update();
        if (tick % 2 == 0)
            time->setText(QStringLiteral("00:%1 | 04:00").arg(tick / 2 % 60, 2, 10, QLatin1Char('0')));
        if (tick % 4 == 0) {
            strip.picture.fill(qRgba(0, tick * 7 % 200, 0, 200));
            strip.update(QRect(strip.at, strip.picture.size()));
        }
    });
    timer.start(500);
    return app.exec();
}
