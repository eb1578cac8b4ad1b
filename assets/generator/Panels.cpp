// The three display panels. Every movement is a whole number of cycles over the set, so the
// last frame leads back into the first without a jump.

#include "Generators.h"

#include "effects/DisplayPanel.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

using namespace lcars;
namespace effects = veltro::effects;
constexpr double kTau = 2.0 * std::numbers::pi;

// t runs over [0, 1) across the set; cycles is a whole number.
double wave(double t, int cycles, double phase = 0.0) {
  return std::sin(kTau * (t * cycles + phase));
}
// On for half of each cycle.
bool blink(double t, int cycles, double phase = 0.0) {
  const double position = t * cycles + phase;
  return position - std::floor(position) < 0.5;
}

void grid(QPainter& p, const QRectF& area, double step, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, 1));
  for (double x = area.left(); x <= area.right() + 0.1; x += step)
    p.drawLine(QPointF(x + 0.5, area.top()), QPointF(x + 0.5, area.bottom()));
  for (double y = area.top(); y <= area.bottom() + 0.1; y += step)
    p.drawLine(QPointF(area.left(), y + 0.5), QPointF(area.right(), y + 0.5));
  p.restore();
}

// A blinking status block with its number. Lit, the number is black on the block's colour;
// dark, it is lit in that colour on the darkened block, so it can be read either way.
void statusBlock(QPainter& p, const QRectF& block, const QRectF& label, const QColor& colour, bool on,
                 double dimmed, const QString& number, bool roundRight = false) {
  const QColor fill = on ? colour : dim(colour, dimmed);
  if (roundRight) halfPill(p, block, fill, false);
  else p.fillRect(block, fill);
  text(p, label, number, 10, on ? kBlack : colour, Qt::AlignRight | Qt::AlignVCenter);
}

// Main menu: a sensor scan with two traces, a sweeping cursor, level bars and status blocks.
QImage mainFrame(double t) {
  QImage image = canvas(249, 129);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(0, 0, 60, 12), kOrange, true);
  p.fillRect(QRectF(63, 0, 120, 12), kPeach);
  text(p, QRectF(66, 0, 114, 12), QStringLiteral("SENSOR SCAN"), 10, kBlack,
       Qt::AlignRight | Qt::AlignVCenter);
  halfPill(p, QRectF(186, 0, 63, 12), blink(t, 3) ? kSalmon : dim(kSalmon, 0.5), false);

  // Status blocks on the left, each blinking at its own pace.
  const QColor blockColours[] = {kBlueViolet, kLilac, kPeach, kOrange, kBlueViolet};
  const int paces[] = {2, 3, 5, 6, 9};
  for (int i = 0; i < 5; ++i)
    statusBlock(p, QRectF(0, 15 + i * 19, 34, 17), QRectF(2, 15 + i * 19, 30, 17), blockColours[i],
                blink(t, paces[i], i * 0.13), 0.65, QString::number(10 + i * 17 + paces[i]));

  // The scan field.
  const QRectF field(40, 16, 160, 92);
  grid(p, field, 16, kDeepBlue);
  p.setBrush(Qt::NoBrush);
  QPainterPath first;
  QPainterPath second;
  for (int x = 0; x <= 160; ++x) {
    const double u = x / 160.0;
    const double y1 = field.center().y() + 26 * std::sin(kTau * (u * 2 + t)) *
                                               (0.6 + 0.4 * std::cos(kTau * (u + 2 * t)));
    const double y2 = field.center().y() + 18 * std::sin(kTau * (u * 5 - 2 * t) + 1.0);
    if (x == 0) {
      first.moveTo(field.left() + x, y1);
      second.moveTo(field.left() + x, y2);
    } else {
      first.lineTo(field.left() + x, y1);
      second.lineTo(field.left() + x, y2);
    }
  }
  p.setPen(QPen(kOrange, 1.6));
  p.drawPath(first);
  p.setPen(QPen(kBlueViolet, 1.2));
  p.drawPath(second);
  // The cursor crosses the field twice a loop.
  const double cursor = field.left() + field.width() * (t * 2 - std::floor(t * 2));
  QLinearGradient trail(cursor - 30, 0, cursor, 0);
  trail.setColorAt(0, QColor(255, 204, 153, 0));
  trail.setColorAt(1, QColor(255, 204, 153, 90));
  p.fillRect(QRectF(cursor - 30, field.top(), 30, field.height()), trail);
  p.fillRect(QRectF(cursor, field.top(), 1.5, field.height()), kPeach);

  // Level bars under the field.
  for (int i = 0; i < 4; ++i) {
    const double level = 0.55 + 0.4 * wave(t, 1 + i, i * 0.21);
    p.fillRect(QRectF(40, 111 + i * 4.5, 160 * level, 3), i % 2 ? kLilac : kPeach);
  }

  // Right column: a count-up read-out and a bar meter.
  p.fillRect(QRectF(206, 16, 43, 16), kLilac);
  text(p, QRectF(206, 16, 41, 16), QString::number(4700 + static_cast<int>(t * 90)), 11, kBlack,
       Qt::AlignRight | Qt::AlignVCenter);
  for (int i = 0; i < 8; ++i) {
    const bool on = (0.5 + 0.5 * wave(t, 2)) * 8 > i;
    p.fillRect(QRectF(206, 104 - i * 10, 43, 8), on ? (i > 5 ? kSalmon : kBlueViolet)
                                                   : dim(kBlueViolet, 0.75));
  }
  halfPill(p, QRectF(206, 114, 43, 15), kOrange, false);
  return image;
}

// Installer: a data stream, bars that rise and fall, and a scrolling signal.
QImage graphFrame(double t) {
  QImage image = canvas(193, 145);
  QPainter p(&image);
  prepare(p);
  halfPill(p, QRectF(0, 0, 40, 12), kLilac, true);
  p.fillRect(QRectF(43, 0, 150, 12), kBlueViolet);
  text(p, QRectF(46, 0, 142, 12), QStringLiteral("DATA STREAM"), 10, kBlack,
       Qt::AlignRight | Qt::AlignVCenter);

  const QRectF chart(0, 16, 193, 78);
  grid(p, chart, 13, kDeepBlue);
  for (int i = 0; i < 12; ++i) {
    const double level = 0.5 + 0.42 * wave(t, 1 + i % 4, i * 0.17);
    const double height = chart.height() * level;
    const QColor colour = i % 3 == 0 ? kOrange : (i % 3 == 1 ? kPeach : kLilac);
    p.fillRect(QRectF(4 + i * 15.8, chart.bottom() - height, 11, height), colour);
    // A marker rides just above each bar.
    p.fillRect(QRectF(4 + i * 15.8, chart.bottom() - height - 4, 11, 2), kBlueViolet);
  }

  // The signal scrolls by one whole period of its pattern per loop.
  const QRectF strip(0, 100, 193, 30);
  p.fillRect(strip, QColor(10, 10, 30));
  QPainterPath signal;
  for (int x = 0; x <= 193; ++x) {
    const double u = x / 193.0 + t;
    const double y = strip.center().y() +
                     11 * std::sin(kTau * u * 3) * std::sin(kTau * u * 2 + 0.5) +
                     3 * std::sin(kTau * u * 17);
    if (x == 0) signal.moveTo(x, y);
    else signal.lineTo(x, y);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPeach, 1.4));
  p.drawPath(signal);

  for (int i = 0; i < 6; ++i) {
    const QColor c = blink(t, 4, i / 6.0) ? kOrange : dim(kOrange, 0.7);
    p.fillRect(QRectF(i * 32.5, 134, 30, 11), c);
  }
  return image;
}

// Options: a turning scanner with blips, and blinking status blocks.
QImage optionsFrame(double t) {
  QImage image = canvas(193, 145);
  QPainter p(&image);
  prepare(p);
  const QPointF centre(72, 76);
  const double radius = 62;
  p.setBrush(QColor(8, 8, 24));
  p.setPen(QPen(kDeepBlue, 1));
  p.drawEllipse(centre, radius, radius);
  p.setBrush(Qt::NoBrush);
  for (int ring = 1; ring <= 3; ++ring)
    p.drawEllipse(centre, radius * ring / 4.0, radius * ring / 4.0);
  p.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
  p.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));

  // One full turn per loop.
  // The beam turns counter-clockwise; its glow trails behind it in thin slices that fade.
  const double angle = 360.0 * t;
  const QRectF disc(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
  p.setPen(Qt::NoPen);
  constexpr int kTrail = 70;
  for (int behind = 0; behind < kTrail; ++behind) {
    p.setBrush(QColor(255, 153, 0, static_cast<int>(170 * (1.0 - behind / double(kTrail)))));
    p.drawPie(disc, static_cast<int>((angle - behind - 1.5) * 16), 24);
  }
  const double radians = -angle * std::numbers::pi / 180.0;
  p.setPen(QPen(kPeach, 1.5));
  p.drawLine(centre, centre + QPointF(std::cos(radians), std::sin(radians)) * radius);

  // Blips glow when the beam passes them and fade over the turn.
  const QPointF blips[] = {{40, 50}, {100, 56}, {86, 110}, {48, 98}, {110, 88}};
  for (const QPointF& blip : blips) {
    const QPointF d = blip - centre;
    double at = -std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi;
    if (at < 0) at += 360.0;
    double since = angle - at;
    if (since < 0) since += 360.0;
    const int alpha = static_cast<int>(255 * std::max(0.0, 1.0 - since / 300.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(204, 153, 204, alpha));
    p.drawEllipse(blip, 3.2, 3.2);
  }

  // Status column.
  const QColor colours[] = {kOrange, kLilac, kBlueViolet, kPeach, kSalmon, kOrange};
  const int paces[] = {2, 3, 4, 6, 5, 10};
  for (int i = 0; i < 6; ++i)
    statusBlock(p, QRectF(143, 2 + i * 23, 50, 20), QRectF(145, 2 + i * 23, 44, 20), colours[i],
                blink(t, paces[i], i * 0.11), 0.7,
                QString::number(21 + i * 13) + "-" + QString::number(paces[i] * 7), i == 0);
  return image;
}

template <typename Draw>
void writeSet(Output& out, const effects::PanelFrames& set, Draw draw) {
  const int count = set.end - set.first;
  for (int i = 0; i < count; ++i)
    out.picture("\\Gfx\\VideoFX\\" + effects::frameFileName(set, set.first + i),
                draw(static_cast<double>(i) / count));
}

} // namespace

void writePanels(Output& out) {
  writeSet(out, effects::kMainMenuFrames, mainFrame);
  writeSet(out, effects::kPackagerFrames, graphFrame);
  writeSet(out, effects::kOptionsFrames, optionsFrame);
}

} // namespace assetgen
