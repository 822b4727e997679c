/*
 * Measures pictures for widget tests: the bounding box of pixels by alpha, the colour at that
 * box's centre, and a per-channel colour comparison with a tolerance.
 */
#include "support/Pixels.h"

#include <QColor>

#include <cstdlib>

namespace sorvane::support {

QRect inkBounds(const QImage &image, int minAlpha)
{
    // Converting to ARGB32 makes qAlpha read the same way whatever the source format.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= minAlpha)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRgb inkCentre(const QImage &image)
{
    const QRect box = inkBounds(image, 255);
    // A box of 255-alpha pixels, so a faded edge never sets the centre.
    return box.isEmpty() ? 0 : image.convertToFormat(QImage::Format_ARGB32).pixel(box.center());
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance
        && std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

std::string describe(QRgb colour)
{
    return QColor::fromRgba(colour).name(QColor::HexArgb).toStdString();
}

} // namespace sorvane::support
