// Reading pictures in widget tests: where the ink is and how close a colour comes.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <string>

namespace sorvane::support {

// The bounding box of every pixel whose alpha is at least `minAlpha` (empty when none).
QRect inkBounds(const QImage &image, int minAlpha = 1);
// The colour at the centre of the fully opaque ink, or 0 when there is none.
QRgb inkCentre(const QImage &image);
// Each channel, alpha included, within `tolerance` of the expected one.
bool near(QRgb actual, QRgb expected, int tolerance = 3);
// "#AARRGGBB", for failure messages.
std::string describe(QRgb colour);

} // namespace sorvane::support
