// The skin bitmaps of the three screens, the logo and the About picture. Sizes of the pictures
// that are shown unstretched are the sizes of their controls at 15 twips a pixel; the
// decorations are placed so that the labels lying over them (the menu's digits, titles and
// captions) land on a colour that carries them.

#include "Generators.h"

#include "effects/AssetPaths.h"
#include "effects/Skins.h"

#include <QPainterPath>

#include <functional>
#include <map>
#include <stdexcept>

namespace assetgen {
namespace {

using namespace lcars;
namespace names = veltro::assets;

// Digits of the data read-outs; a fixed sequence so every build draws the same pictures.
QString readout(int seed, int length) {
  QString digits;
  unsigned value = static_cast<unsigned>(seed) * 2654435761u + 12345u;
  for (int i = 0; i < length; ++i) {
    value = value * 1103515245u + 12345u;
    digits += QChar('0' + static_cast<int>((value >> 16) % 10));
  }
  return digits;
}

QImage menuButton(bool over) {
  QImage image = canvas(96, 24);
  QPainter p(&image);
  prepare(p);
  const QColor face = over ? lit(kOrange, 0.55) : kOrange;
  pill(p, QRectF(0, 0, 96, 24), face);
  if (over) {
    // A glow along the rim makes the lit state obvious even at a glance.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawRoundedRect(QRectF(1.5, 1.5, 93, 21), 10.5, 10.5);
  }
  // The classic thin black cut near the right end of an LCARS button.
  p.fillRect(QRectF(85, 0, 2, 24), kBlack);
  return image;
}

// A block of the main panel's right column that is a menu entry: square like the blocks above
// and below it, its caption at the bottom right.
QImage columnButton(bool over) {
  QImage image = canvas(100, 44);
  QPainter p(&image);
  prepare(p);
  p.fillRect(QRectF(0, 0, 100, 44), over ? lit(kLilac, 0.55) : kLilac);
  if (over) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawRect(QRectF(1, 1, 98, 42));
  }
  // The thin black cut that marks an LCARS block as a button.
  p.fillRect(QRectF(0, 8, 100, 2), kBlack);
  return image;
}

QImage blueButton(bool over) {
  QImage image = canvas(110, 19);
  QPainter p(&image);
  prepare(p);
  if (!over) {
    pill(p, QRectF(0, 0, 110, 19), kBlueViolet);
  } else {
    // Lit: a deeper, glowing violet under a bright rim, so the white caption of a lit button
    // stays readable.
    QLinearGradient glow(0, 0, 0, 19);
    glow.setColorAt(0.0, QColor(0xA0, 0xA0, 0xFF));
    glow.setColorAt(0.45, QColor(0x70, 0x70, 0xFF));
    glow.setColorAt(1.0, QColor(0x55, 0x55, 0xE0));
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(0, 0, 110, 19), 9.5, 9.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.drawRoundedRect(QRectF(1, 1, 108, 17), 8.5, 8.5);
  }
  p.fillRect(QRectF(12, 0, 2, 19), kBlack);
  return image;
}

QImage mainMenuStrip() {
  QImage image = canvas(640, 96);
  QPainter p(&image);
  prepare(p);
  // Side column and top bar join in the elbow; the bar stops short of the logo.
  elbow(p, QRectF(0, 0, 410, 60), 80, 14, Corner::TopLeft, kOrange);
  text(p, QRectF(300, 1, 100, 13), QStringLiteral("VELTRO 0113"), 11, kBlack,
       Qt::AlignRight | Qt::AlignVCenter);
  p.fillRect(QRectF(0, 60, 80, 3), kBlack);
  p.fillRect(QRectF(0, 63, 80, 33), kLilac); // runs on into the main panel's column
  text(p, QRectF(4, 63, 72, 23), QStringLiteral("47-1130"), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  text(p, QRectF(4, 28, 72, 20), QStringLiteral("MENU"), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  return image;
}

QImage mainScreen() {
  QImage image = canvas(639, 386);
  QPainter p(&image);
  prepare(p);

  // Left column: top elbow into the bar that carries the title, blocks, bottom elbow.
  // The column comes down from the menu strip above, so its outer corner is square.
  p.fillRect(QRectF(0, 0, 60, 60), kPeach);
  elbow(p, QRectF(0, 0, 330, 120), 80, 20, Corner::TopLeft, kPeach);
  halfPill(p, QRectF(333, 0, 92, 20), kOrange, false);
  p.fillRect(QRectF(333, 0, 60, 20), kOrange);
  halfPill(p, QRectF(533, 0, 106, 20), kLilac, true);
  p.fillRect(QRectF(560, 0, 79, 20), kLilac);
  text(p, QRectF(4, 96, 72, 20), (QStringLiteral("02-") + readout(1, 3)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);

  p.fillRect(QRectF(0, 123, 80, 57), kBlueViolet);
  text(p, QRectF(4, 160, 72, 18), (QStringLiteral("03-") + readout(2, 4)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  p.fillRect(QRectF(0, 183, 80, 82), kLilac);
  text(p, QRectF(4, 245, 72, 18), (QStringLiteral("04-") + readout(3, 3)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  p.fillRect(QRectF(0, 268, 80, 32), kPeach); // under digit columns 3 and 4
  elbow(p, QRectF(0, 303, 335, 83), 80, 14, Corner::BottomLeft, kOrange);
  halfPill(p, QRectF(338, 372, 190, 14), kBlueViolet, false);
  p.fillRect(QRectF(338, 372, 150, 14), kBlueViolet);

  // Right column: blocks under digit columns 0 and 1, and 5 and 6.
  elbow(p, QRectF(531, 303, 108, 83), 100, 14, Corner::BottomRight, kLilac);
  p.fillRect(QRectF(539, 23, 100, 14), kOrange);
  p.fillRect(QRectF(539, 40, 100, 24), kPeach);
  p.fillRect(QRectF(539, 67, 100, 60), kOrange);
  text(p, QRectF(543, 105, 92, 20), (QStringLiteral("05-") + readout(4, 4)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  // 130 to 174 is the "Installed Veltros" entry's block (ButtonColumn.bmp).
  p.fillRect(QRectF(539, 177, 100, 44), kSalmon);
  text(p, QRectF(543, 199, 92, 20), (QStringLiteral("06-") + readout(5, 4)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  p.fillRect(QRectF(539, 224, 100, 26), kPeach);
  p.fillRect(QRectF(539, 253, 100, 47), kBlueViolet);
  text(p, QRectF(543, 278, 92, 20), (QStringLiteral("07-") + readout(6, 3)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);

  // The small read-out block beside the display panel, under digit column 2.
  pill(p, QRectF(338, 272, 38, 28), kPeach);
  halfPill(p, QRectF(380, 272, 60, 28), kOrange, false);

  // A bracket holding level bars, right of the display panel.
  elbow(p, QRectF(450, 232, 80, 60), 12, 6, Corner::TopRight, kBlueViolet);
  elbow(p, QRectF(450, 306, 80, 56), 12, 6, Corner::BottomRight, kBlueViolet);
  const double levels[] = {0.8, 0.45, 0.95, 0.6, 0.3, 0.7};
  for (int i = 0; i < 6; ++i)
    halfPill(p, QRectF(458, 248 + i * 16, 50 * levels[i], 9), i % 2 ? kPeach : kLilac, false);

  // Data columns in the middle of the panel.
  const QColor columns[] = {kOrange, kPeach, kBlueViolet, kLilac, kPeach, kOrange};
  for (int column = 0; column < 6; ++column) {
    for (int row = 0; row < 9; ++row) {
      const QColor colour = (row + column) % 4 == 0 ? columns[column] : dim(columns[column], 0.45);
      text(p, QRectF(100 + column * 72, 40 + row * 20, 66, 16),
           readout(column * 31 + row, 2 + (row * 7 + column) % 5), 12, colour,
           Qt::AlignRight | Qt::AlignVCenter, false);
    }
  }
  text(p, QRectF(90, 212, 300, 16), QStringLiteral("VELTRO PACKAGE SYSTEMS ONLINE"), 12,
       kOrange, Qt::AlignLeft | Qt::AlignVCenter);
  return image;
}

// The backdrop of two command buttons. The installer shows it twice at one place, stretched
// and at its own size, so its own size is the stretched one (241 x 139): the two copies are one.
// The options screen shows only its left 215 pixels, so the bars end in caps before that.
QImage commandsBackdrop() {
  QImage image = canvas(241, 139);
  QPainter p(&image);
  prepare(p);
  elbow(p, QRectF(0, 0, 196, 66), 60, 14, Corner::TopLeft, kLilac);
  halfPill(p, QRectF(199, 0, 14, 14), kLilac, false);
  text(p, QRectF(4, 42, 52, 20), (QStringLiteral("41-") + readout(7, 2)), 11, kBlack,
       Qt::AlignRight | Qt::AlignBottom);
  elbow(p, QRectF(0, 69, 196, 70), 60, 8, Corner::BottomLeft, kOrange);
  halfPill(p, QRectF(199, 131, 14, 8), kOrange, false);
  text(p, QRectF(4, 72, 52, 20), (QStringLiteral("42-") + readout(8, 2)), 11, kBlack,
       Qt::AlignRight | Qt::AlignTop);
  return image;
}

QImage longLabel() {
  QImage image = canvas(440, 39);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(0, 0, 40, 39), kOrange, true);
  p.fillRect(QRectF(43, 0, 354, 39), kPeach);
  halfPill(p, QRectF(400, 0, 40, 39), kOrange, false);
  return image;
}

QImage labelBlue() {
  QImage image = canvas(160, 22);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(0, 0, 24, 22), dim(kBlueViolet, 0.25), true);
  halfPill(p, QRectF(27, 0, 133, 22), kBlueViolet, false);
  return image;
}

QImage border(bool right) {
  QImage image = canvas(9, 139);
  QPainter p(&image);
  prepare(p);
  QPainterPath bracket;
  bracket.addRoundedRect(QRectF(0, 0, 9, 139), 4.5, 4.5);
  p.setBrush(kLilac);
  p.drawPath(bracket);
  // Segment cuts near both ends, as on a LCARS frame.
  p.fillRect(QRectF(0, 12, 9, 2), kBlack);
  p.fillRect(QRectF(0, 125, 9, 2), kBlack);
  p.fillRect(QRectF(right ? 0 : 6, 14, 3, 111), dim(kLilac, 0.3));
  return image;
}

QImage tabBorder() {
  QImage image = canvas(237, 21);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(0, 13, 190, 8), kBlueViolet, true);
  halfPill(p, QRectF(193, 13, 44, 8), kOrange, false);
  return image;
}

QImage logo() {
  QImage image = canvas(215, 87);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(2, 10, 26, 44), kOrange, true);
  text(p, QRectF(32, 2, 181, 58), QStringLiteral("VELTRO"), 54, kOrange,
       Qt::AlignLeft | Qt::AlignVCenter);
  halfPill(p, QRectF(2, 60, 26, 18), kLilac, true);
  p.fillRect(QRectF(31, 60, 96, 18), kPeach);
  text(p, QRectF(34, 60, 92, 18), QStringLiteral("INSTALLER"), 15, kBlack,
       Qt::AlignRight | Qt::AlignVCenter);
  halfPill(p, QRectF(130, 60, 83, 18), kBlueViolet, false);
  text(p, QRectF(134, 60, 60, 18), QStringLiteral("1.3"), 15, kBlack,
       Qt::AlignLeft | Qt::AlignVCenter);
  return image;
}

// The desktop's icon: a black rounded tile holding an LCARS elbow and the V of the logo.
QImage menuIcon() {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  prepare(p);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlack);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);
  elbow(p, QRectF(28, 28, 200, 96), 44, 30, Corner::TopLeft, kOrange);
  halfPill(p, QRectF(28, 132, 44, 44), kLilac, true);
  halfPill(p, QRectF(28, 184, 44, 44), kBlueViolet, true);
  text(p, QRectF(80, 66, 160, 170), QStringLiteral("V"), 170, kPeach);
  return image;
}

QImage aboutPicture() {
  QImage image = canvas(89, 81);
  QPainter p(&image);
  prepare(p);
  // A world with an orbit and a ship's swept "V" crossing it.
  QRadialGradient world(QPointF(38, 36), 30, QPointF(30, 28));
  world.setColorAt(0.0, lit(kBlueViolet, 0.5));
  world.setColorAt(1.0, dim(kBlueViolet, 0.55));
  p.setBrush(world);
  p.drawEllipse(QPointF(44, 42), 24, 24);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOrange, 3));
  p.save();
  p.translate(44, 42);
  p.rotate(-18);
  p.drawEllipse(QPointF(0, 0), 40, 12);
  p.restore();
  QPainterPath chevron;
  chevron.moveTo(30, 20);
  chevron.lineTo(44, 48);
  chevron.lineTo(58, 20);
  chevron.lineTo(51, 20);
  chevron.lineTo(44, 35);
  chevron.lineTo(37, 20);
  chevron.closeSubpath();
  p.setPen(QPen(kBlack, 1.5));
  p.setBrush(kPeach);
  p.drawPath(chevron);
  p.setPen(Qt::NoPen);
  halfPill(p, QRectF(2, 70, 40, 9), kOrange, true);
  halfPill(p, QRectF(45, 70, 42, 9), kLilac, false);
  return image;
}

} // namespace

void writeSkins(Output& out) {
  namespace effects = veltro::effects;
  const std::map<std::string_view, std::function<QImage()>> skins{
      {effects::kButtonMenu, [] { return menuButton(false); }},
      {effects::kButtonMenuOver, [] { return menuButton(true); }},
      {effects::kButtonColumn, [] { return columnButton(false); }},
      {effects::kButtonColumnOver, [] { return columnButton(true); }},
      {effects::kButtonBlue, [] { return blueButton(false); }},
      {effects::kButtonBlueOver, [] { return blueButton(true); }},
      {"MainMenu.bmp", mainMenuStrip},
      {"MainScreen.bmp", mainScreen},
      {"Commands.bmp", commandsBackdrop},
      {"LongLabel.bmp", longLabel},
      {"LabelBlue.bmp", labelBlue},
      {"BorderLeft.bmp", [] { return border(false); }},
      {"BorderRight.bmp", [] { return border(true); }},
      {"TabBorder.bmp", tabBorder},
  };
  // The screens' skin tables decide which files exist; each must have its drawing here.
  for (const auto& table : {effects::mainMenuSkin(), effects::optionsSkin(), effects::packagerSkin(),
                            effects::installedVeltrosSkin()})
    for (const effects::SkinAssignment& assignment : table)
      if (!skins.contains(assignment.file))
        throw std::runtime_error("no drawing for the skin " + std::string(assignment.file));
  for (const auto& [file, draw] : skins) out.picture("\\Gfx\\" + std::string(file), draw());
  out.picture(names::kLogo, logo());
  out.picture(names::kAboutPicture, aboutPicture());
  out.picture(names::kMenuIcon, menuIcon());
  out.picture(names::kTypeIcon, menuIcon());
}

} // namespace assetgen
