/*
 * Paints the two built-in pictures with QPainter onto black pixmaps of fixed size, without reading
 * any file. The logo is an elbow shape, a small rounded bar and two lines of text. The program
 * picture is a gradient-filled delta with a bar and an arrow. Each call returns a freshly painted
 * pixmap.
 */
#include "app/ui/ProgramPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace veltro::ui {

QPixmap veltroLogo() {
    // Every coordinate below assumes this 215 x 87 canvas.
    QPixmap logo(215, 87);
    logo.fill(Qt::black);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // An LCARS elbow in the corner, then the name in the panel colours.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x99, 0x00));
    QPainterPath elbow;
    // The outline runs up the left edge, rounds the outer corner with radius 18, runs along the
    // top to the right edge and back along a bar 10 pixels deep, rounds an inner corner of radius
    // 10 into an arm 20 pixels wide, then goes down to the bottom.
    elbow.moveTo(0, 87);
    elbow.lineTo(0, 18);
    elbow.quadTo(0, 0, 18, 0);
    elbow.lineTo(215, 0);
    elbow.lineTo(215, 10);
    elbow.lineTo(30, 10);
    elbow.quadTo(20, 10, 20, 20);
    elbow.lineTo(20, 87);
    elbow.closeSubpath();
    p.drawPath(elbow);
    p.setBrush(QColor(0xCC, 0x99, 0xCC));
    p.drawRoundedRect(QRectF(150, 74, 65, 13), 6, 6);
    // Qt substitutes another family if this one is absent, so the text's width can vary; the pixel
    // size keeps its height fixed.
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(38);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(QColor(0xFF, 0xC0, 0x80));
    // The title box starts at x 26, just right of the 20-pixel arm, and reaches the right edge (26
    // + 189 = 215).
    p.drawText(QRectF(26, 12, 189, 46), Qt::AlignCenter, QStringLiteral("VELTRO"));
    QFont sub(QStringLiteral("Liberation Sans Narrow"));
    sub.setPixelSize(12);
    sub.setBold(true);
    p.setFont(sub);
    p.setPen(QColor(0x99, 0x99, 0xFF));
    p.drawText(QRectF(26, 56, 120, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("PACKAGE INSTALLER"));
    return logo;
}

QPixmap programPicture() {
    QPixmap picture(89, 81);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs vertically over the picture's full 81-pixel height.
    QLinearGradient glow(0, 0, 0, 81);
    glow.setColorAt(0, QColor(0xFF, 0xC0, 0x80));
    glow.setColorAt(1, QColor(0xFF, 0x80, 0x00));
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    // A delta of the fleet, with the installer's arrow into it.
    QPainterPath delta;
    // 44.5 is the middle of the 89-pixel width, and the delta, bar and arrow are all centred on
    // it.
    delta.moveTo(44.5, 6);
    delta.lineTo(78, 74);
    delta.lineTo(44.5, 58);
    delta.lineTo(11, 74);
    delta.closeSubpath();
    p.drawPath(delta);
    p.setBrush(QColor(0x99, 0x99, 0xFF));
    // The bar spans x 40 to 49 and ends at y 40, overlapping the top of the arrow at y 38, so the
    // two read as one downward arrow.
    p.drawRect(QRectF(40, 22, 9, 18));
    QPainterPath arrow;
    arrow.moveTo(32, 38);
    arrow.lineTo(57, 38);
    arrow.lineTo(44.5, 52);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return picture;
}

} // namespace veltro::ui
