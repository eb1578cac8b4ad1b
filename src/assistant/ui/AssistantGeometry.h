#pragma once

#include <QRect>

#include <cmath>

namespace veltro::ui {

// The assistant's windows are laid out in twips, 15 to a pixel.
inline int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }
inline int pixelsToTwips(int pixels) { return pixels * 15; }
inline QRect twipsToPixels(double left, double top, double width, double height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace veltro::ui
