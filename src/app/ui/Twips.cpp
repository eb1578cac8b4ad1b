/*
 * Turns design measurements in twips into screen pixels at the primary screen's logical DPI,
 * registers look-alike fonts, and builds fonts from design properties.
 */
#include "app/ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace veltro::ui {

namespace {

double pixelsPerTwip() {
    // Worked out once, at the first call: a screen at 144 DPI gives 144 / 96 / 15 = 0.1 pixel a
    // twip.
    static const double scale = [] {
        double dpi = 96.0;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInch();
        // No screen, or a reading below 48, counts as 96 DPI.
        if (dpi < 48.0) dpi = 96.0;
        return dpi / 96.0 / 15.0;
    }();
    return scale;
}

} // namespace

// At 96 DPI, 1500 twips round to 100 pixels; lround sends halves away from zero, so 7.5 twips make
// 1 pixel.
int px(double twips) { return static_cast<int>(std::lround(twips * pixelsPerTwip())); }

QRect twipsRect(double left, double top, double width, double height) {
    return QRect(px(left), px(top), px(width), px(height));
}

void installFontLookalikes() {
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("Franklin Gothic Medium"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

QFont designFont(const QString& family, double points, bool bold, bool italic, bool underline) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

} // namespace veltro::ui
