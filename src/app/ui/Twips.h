#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

namespace veltro::ui {

// Window geometry is designed in twips: 15 to a pixel at 96 dots per inch, more on a screen
// set to a higher DPI.
int px(double twips);
QRect twipsRect(double left, double top, double width, double height);

// The screens are drawn with Windows fonts; where those are missing their look-alikes from
// Debian's fonts-comic-neue and fonts-liberation stand in. Safe to call more than once.
void installFontLookalikes();

QFont designFont(const QString& family, double points, bool bold, bool italic = false,
                 bool underline = false);

inline QColor rgb(std::uint32_t rrggbb) { return QColor::fromRgb(rrggbb); }

} // namespace veltro::ui
