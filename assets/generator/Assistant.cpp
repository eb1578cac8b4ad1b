// The assistant's pictures: the figure Chompa in its five frame sets, the four kind icons of
// the stop button, and the input box's Yes and No pictures.

#include "Generators.h"

#include "effects/AssetPaths.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

using namespace lcars;
namespace names = veltro::assets;
// A full turn in radians; the walk cycle and the octagon's corners both divide it.
constexpr double kTau = 2.0 * std::numbers::pi;

// Every drawing function branches on the mood: it picks colours, eyes, brows, mouth shape and the
// small extra effects.
enum class Mood { Happy, Sad, Alarmed, Angry };

// Everything one frame of the figure needs; the defaults give a still, happy figure, not turned
// left, with its mouth closed.
struct Pose {
  Mood mood = Mood::Happy;
  bool facingLeft = false;
  double legPhase = 0.0;  // radians; walking swings the legs
  bool walking = false;
  double mouthOpen = 0.0; // 0 closed .. 1 wide open
  double dx = 0.0;        // the angry shake
  int frame = 0;          // for small effects that travel over a set
};

const QColor kOutline{0x5A, 0x2A, 0x00};
const QColor kLegColour{0x5A, 0x2A, 0x00};
const QColor kFootColour{0xB3, 0x5F, 0x00};

// Angry is the only mood with its own body colour; arms, gradient and eyelids all use this colour,
// so the lids always match the skin.
QColor bodyColour(Mood mood) {
  return mood == Mood::Angry ? QColor(0xE8, 0x5C, 0x3A) : kOrange;
}

// Legs hang from hips 6 px either side of cx at y 46, and a still foot rests at y 57.
void drawLegs(QPainter& p, const Pose& pose, double cx) {
  for (int side = 0; side < 2; ++side) {
    const double hip = cx + (side == 0 ? -6 : 6);
    double swing = 0.0;
    double lift = 0.0;
    if (pose.walking) {
      // The second leg runs half a cycle behind, so the legs alternate: at legPhase 0 the first
      // foot is lifted 3 px and the second sits on the floor.
      const double phase = pose.legPhase + (side == 0 ? 0.0 : std::numbers::pi);
      swing = 6.0 * std::sin(phase);
      // Clamped at zero, so a foot rises only during half of its swing and never sinks below the
      // floor line.
      lift = std::max(0.0, 3.0 * std::cos(phase));
    }
    const QPointF foot(hip + swing, 57 - lift);
    p.setPen(QPen(kLegColour, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(hip, 46), foot);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kFootColour);
    // Turned left, the foot ellipse moves 2.5 px so the toe points left.
    const double toe = pose.facingLeft ? -2.5 : 0.0;
    p.drawEllipse(QRectF(foot.x() - 5 + toe, foot.y() - 2, 10, 5));
  }
}

// leftEye tells which side faces the middle of the face; the eyelid slopes mirror on it.
void drawEye(QPainter& p, QPointF centre, bool leftEye, const Pose& pose) {
  // Alarmed eyes are larger and get a smaller pupil (1.6 against 2.6), which gives the staring
  // look.
  const bool wide = pose.mood == Mood::Alarmed;
  const double rx = wide ? 5.5 : 4.8;
  const double ry = wide ? 7.0 : 5.8;
  p.setPen(QPen(kOutline, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(centre, rx, ry);
  // The pupil looks left when the figure is turned, and lower when sad (1.5 px down instead of
  // 0.5).
  QPointF gaze(pose.facingLeft ? -1.8 : 0.0, pose.mood == Mood::Sad ? 1.5 : 0.5);
  const double pupil = wide ? 1.6 : 2.6;
  p.setPen(Qt::NoPen);
  p.setBrush(kBlack);
  p.drawEllipse(centre + gaze, pupil, pupil);
  p.setBrush(Qt::white);
  p.drawEllipse(centre + gaze + QPointF(-0.9, -1.0), 0.8, 0.8);

  // Eyelids carry most of the mood: drooping outwards when sad, pressed down towards the
  // middle when angry.
  if (pose.mood != Mood::Sad && pose.mood != Mood::Angry) return;
  // For the left eye the middle lies to the right, hence +1; the right eye mirrors with -1.
  const double inner = leftEye ? 1.0 : -1.0; // towards the face's middle
  // Negative y is up. With ry 5.8, a sad lid runs from -4.35 at the inner end to -0.29 at the
  // outer end, so it covers more of the outer half; angry swaps the two.
  const double innerY = pose.mood == Mood::Sad ? -ry * 0.75 : -ry * 0.05;
  const double outerY = pose.mood == Mood::Sad ? -ry * 0.05 : -ry * 0.75;
  // The lid is the quadrilateral above the slanted line, cut by the eye ellipse so its fill never
  // spills outside the eye.
  QPainterPath eye;
  eye.addEllipse(centre, rx, ry);
  QPainterPath lid;
  lid.moveTo(centre + QPointF(-inner * (rx + 1), outerY));
  lid.lineTo(centre + QPointF(inner * (rx + 1), innerY));
  lid.lineTo(centre + QPointF(inner * (rx + 1), -ry - 1));
  lid.lineTo(centre + QPointF(-inner * (rx + 1), -ry - 1));
  lid.closeSubpath();
  p.setBrush(bodyColour(pose.mood));
  p.drawPath(eye.intersected(lid));
  p.setPen(QPen(kOutline, 1.2));
  p.drawLine(centre + QPointF(-inner * rx * 0.95, outerY), centre + QPointF(inner * rx * 0.95, innerY));
  p.setPen(QPen(kOutline, 1));
  p.setBrush(Qt::NoBrush);
  // The outline is stroked again because the lid fill painted over the top of the first one.
  p.drawEllipse(centre, rx, ry);
}

// Brows sit 8 px above the eye centre; Happy draws none.
void drawBrow(QPainter& p, QPointF eye, bool leftEye, Mood mood) {
  // Outer and inner ends; the inner end is the one towards the face's middle.
  const double outerX = eye.x() + (leftEye ? -5 : 5);
  const double innerX = eye.x() + (leftEye ? 4 : -4);
  double outerY = eye.y() - 8;
  double innerY = eye.y() - 8;
  switch (mood) {
    case Mood::Happy: return;
    // With y pointing down, Sad lifts the inner end 2 px and drops the outer end 1.5 px; Angry
    // does the reverse, so its brows slant down towards the middle.
    case Mood::Sad: outerY += 1.5; innerY -= 2.0; break;
    case Mood::Alarmed: outerY -= 2.0; innerY -= 3.0; break;
    case Mood::Angry: outerY -= 2.5; innerY += 2.5; break;
  }
  p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(outerX, outerY), QPointF(innerX, innerY));
}

// A mouthOpen of zero or less picks a closed shape for the mood; any positive value draws an open
// mouth sized by it.
void drawMouth(QPainter& p, QPointF at, const Pose& pose) {
  const double open = pose.mouthOpen;
  p.setBrush(Qt::NoBrush);
  if (open <= 0.0) {
    QPainterPath line;
    switch (pose.mood) {
      case Mood::Happy:
        line.moveTo(at + QPointF(-6, -1));
        // The control point lies 5 px below the ends, so the curve sags into a smile; Sad puts it
        // above the ends for a frown.
        line.quadTo(at + QPointF(0, 5), at + QPointF(6, -1));
        break;
      case Mood::Sad:
        line.moveTo(at + QPointF(-5, 3));
        line.quadTo(at + QPointF(0, -3), at + QPointF(5, 3));
        break;
      case Mood::Alarmed:
        // Alarmed and Angry draw their own closed shapes and return, so only Happy and Sad reach
        // the stroke below.
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0x66, 0x10, 0x10));
        p.drawEllipse(at, 2.6, 3.2);
        return;
      case Mood::Angry:
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(at.x() - 6, at.y() - 1.5, 12, 4));
        p.drawLine(at + QPointF(-6, 0.5), at + QPointF(6, 0.5));
        return;
    }
    p.setPen(QPen(kOutline, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(line);
    return;
  }
  // The width depends on the mood: 13 for angry, 8 for sad, 10 otherwise.
  const double width = pose.mood == Mood::Angry ? 13 : (pose.mood == Mood::Sad ? 8 : 10);
  // The height grows from 2 px to 9 px; kMouth's 0.35 gives 4.45 px and 1.0 gives 9.
  const double height = 2.0 + 7.0 * open;
  const QRectF mouth(at.x() - width / 2, at.y() - height / 2 + 1, width, height);
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(0x66, 0x10, 0x10));
  // Alarmed opens into an oval a little taller than the box; the other moods use a rounded box.
  if (pose.mood == Mood::Alarmed) p.drawEllipse(mouth.center(), width / 2.4, height / 2 + 0.5);
  else p.drawRoundedRect(mouth, width / 2.5, height / 2.2);
  // Angry shows a strip of upper teeth instead of a tongue. The other moods show the tongue only
  // past 0.45 open, so the 0.35 and 0.2 frames have none.
  if (pose.mood == Mood::Angry) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(mouth.left() + 1.5, mouth.top() + 0.5, mouth.width() - 3, 1.6));
  } else if (open > 0.45) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x88, 0x88));
    p.drawEllipse(QPointF(mouth.center().x(), mouth.bottom() - 1.4), width / 4, 1.3);
  }
}

// originX is the left edge of a 64 px cell; everything below is placed within that cell around cx.
void drawFigure(QPainter& p, const Pose& pose, double originX) {
  // Turning left moves the body 1 px left; the shadow below uses the position without that shift.
  const double cx = originX + 32 + pose.dx + (pose.facingLeft ? -1 : 0);
  // Walking lifts the body up to 1.5 px twice per stride. The legs are drawn before the translate,
  // so the feet stay on the floor.
  const double bob = pose.walking ? -std::abs(std::sin(pose.legPhase)) * 1.5 : 0.0;

  // Shadow on the floor.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x50, 0x00, 0x50));
  p.drawEllipse(QPointF(originX + 32 + pose.dx, 60), 15, 3);

  drawLegs(p, pose, cx);

  // save and restore confine the bob translation to the upper body and hand the painter back
  // unchanged.
  p.save();
  p.translate(0, bob);
  // Antenna with its light.
  const bool alarm = pose.mood == Mood::Alarmed || pose.mood == Mood::Angry;
  // Alarmed and Angry blink the antenna light, red on even frames and salmon on odd ones.
  const QColor light = alarm ? ((pose.frame % 2 == 0) ? QColor(0xFF, 0x40, 0x40) : kSalmon)
                             : kBlueViolet;
  p.setPen(QPen(kOutline, 1.5));
  p.drawLine(QPointF(cx + 2, 14), QPointF(cx + 6, 5));
  p.setBrush(light);
  p.drawEllipse(QPointF(cx + 6, 5), 3, 3);

  // Arms: little stubs that lift while talking.
  const double lift = pose.walking ? 0.0 : pose.mouthOpen * 4.0;
  p.setPen(QPen(kOutline, 1));
  p.setBrush(bodyColour(pose.mood));
  // Only when standing do the arms rise with the mouth, up to 4 px at full opening. The left arm
  // always follows the mouth; the right arm does so only when alarmed.
  p.drawEllipse(QPointF(cx - 18, 35 - lift), 4, 6);
  p.drawEllipse(QPointF(cx + 18, 35 - (pose.mood == Mood::Alarmed ? lift : 0)), 4, 6);

  // Body with a soft light from the top left, and the belly.
  QRadialGradient shade(QPointF(cx - 6, 20), 26);
  // The gradient centre sits above and left of the body's centre, and that side is lightened 35 %
  // towards white.
  shade.setColorAt(0.0, lit(bodyColour(pose.mood), 0.35));
  shade.setColorAt(1.0, bodyColour(pose.mood));
  p.setPen(QPen(kOutline, 1.5));
  p.setBrush(shade);
  p.drawEllipse(QPointF(cx, 31), 18.5, 17.5);
  p.setPen(Qt::NoPen);
  p.setBrush(pose.mood == Mood::Angry ? QColor(0xF4, 0xA0, 0x80) : kPeach);
  // The belly slides 2 px left with the face when the figure is turned.
  p.drawEllipse(QPointF(cx + (pose.facingLeft ? -2 : 0), 40), 10, 6.5);

  // Turning left shifts the eyes 5 px and the mouth 4 px, which makes the face seem to turn.
  const double eyeShift = pose.facingLeft ? -5 : 0;
  const QPointF leftEye(cx - 7 + eyeShift, 25);
  const QPointF rightEye(cx + 7 + eyeShift, 25);
  drawEye(p, leftEye, true, pose);
  drawEye(p, rightEye, false, pose);
  drawBrow(p, leftEye, true, pose.mood);
  drawBrow(p, rightEye, false, pose.mood);
  // Cheeks appear only on a standing happy figure; the walk frames keep the default Happy mood but
  // get none.
  if (pose.mood == Mood::Happy && !pose.walking) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x77, 0x66, 150));
    p.drawEllipse(QPointF(cx - 13, 33), 3, 2);
    p.drawEllipse(QPointF(cx + 13, 33), 3, 2);
  }
  drawMouth(p, QPointF(cx + eyeShift * 0.8, 38), pose);

  // Mood extras: a tear, drops of sweat, puffs of steam.
  p.setPen(Qt::NoPen);
  if (pose.mood == Mood::Sad) {
    // The tear slides 1.2 px a frame and starts over every nine frames; frame 8 puts it 9.6 px
    // below its start.
    const double fall = (pose.frame % 9) * 1.2;
    p.setBrush(QColor(0xAA, 0xDD, 0xFF));
    QPainterPath tear;
    const QPointF top(cx - 11, 29 + fall);
    tear.moveTo(top);
    tear.quadTo(top + QPointF(4, 5), top + QPointF(0, 7));
    tear.quadTo(top + QPointF(-4, 5), top);
    p.drawPath(tear);
  } else if (pose.mood == Mood::Alarmed) {
    p.setBrush(QColor(0xAA, 0xDD, 0xFF));
    // Sweat drops step 1 px a frame over a three-frame cycle; the left drop moves half as far.
    const double drip = (pose.frame % 3) * 1.0;
    p.drawEllipse(QPointF(cx + 20, 16 + drip), 1.8, 2.6);
    p.drawEllipse(QPointF(cx - 20, 18 + drip * 0.5), 1.5, 2.2);
  } else if (pose.mood == Mood::Angry && pose.frame < 8) {
    // Steam shows only on frames below 8, the shaking ones. The puffs rise 1.5 px a frame over
    // four frames and swap sides on each frame.
    p.setBrush(QColor(255, 255, 255, 200));
    const double rise = (pose.frame % 4) * 1.5;
    const double side = pose.frame % 2 == 0 ? -1 : 1;
    p.drawEllipse(QPointF(cx + side * 14, 10 - rise), 3.5, 2.5);
    p.drawEllipse(QPointF(cx + side * 18, 6 - rise), 2.5, 2);
    p.drawEllipse(QPointF(cx - side * 15, 12 - rise * 0.5), 2.2, 1.8);
  }
  p.restore();
}

// The figure is centred in the picture: width 64 gives originX 0, and the 72 px mad frames give 4
// px spare on each side for the shake.
QImage figureFrame(const Pose& pose, int width) {
  QImage image = canvas(width, 64, kAssistantBackground);
  QPainter p(&image);
  prepare(p);
  drawFigure(p, pose, (width - 64) / 2.0);
  return image;
}

// How far the mouth is open on each talking frame; frame 8 is the resting, closed mouth.
constexpr double kMouth[9] = {0.35, 0.85, 0.5, 1.0, 0.2, 0.75, 0.45, 0.95, 0.0};
// The angry shake, left and right within the wider mad frames.
constexpr double kShake[8] = {-3, 3, -2, 4, -4, 2, -3, 3};

// Each frame index writes one picture in each of the five sets, so every set has
// names::kFigureFrames frames.
void writeFigure(Output& out) {
  for (int frame = 0; frame < names::kFigureFrames; ++frame) {
    Pose walk;
    walk.facingLeft = true;
    walk.walking = true;
    // The phase spreads over one full turn, so the last frame leads back into the first.
    walk.legPhase = kTau * frame / names::kFigureFrames;
    walk.frame = frame;
    out.picture(names::figureFrame(names::FigureSet::WalkL, frame), figureFrame(walk, 64));

    // The three talking sets share one mouth sequence and differ only in mood.
    const std::pair<names::FigureSet, Mood> talkingSets[] = {
        {names::FigureSet::Talk, Mood::Happy},
        {names::FigureSet::Sad, Mood::Sad},
        {names::FigureSet::Critical, Mood::Alarmed}};
    for (const auto& [set, mood] : talkingSets) {
      Pose talk;
      talk.mood = mood;
      talk.mouthOpen = kMouth[frame];
      talk.frame = frame;
      out.picture(names::figureFrame(set, frame), figureFrame(talk, 64));
    }

    Pose mad;
    mad.mood = Mood::Angry;
    mad.frame = frame;
    // Frames 0 to 7 talk and shake inside 72 px; later frames are still, closed and 64 px wide.
    mad.mouthOpen = frame < 8 ? kMouth[frame] : 0.0;
    mad.dx = frame < 8 ? kShake[frame] : 0.0;
    out.picture(names::figureFrame(names::FigureSet::Mad, frame),
                figureFrame(mad, frame < 8 ? 72 : 64));
  }
}

// Kind icons, drawn with alpha and then keyed on red so no red fringe remains.
QImage icon(int kind) {
  // Starts fully transparent, so keyedOnRed turns the background into the key colour.
  QImage image(33, 34, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  prepare(p);
  const QRectF box(1.5, 2, 30, 30);
  p.setPen(QPen(kBlack, 1.5));
  // Kinds 0 to 2 are as labelled here; any other value draws the critical sign.
  switch (kind) {
    case 0: // Information
      p.setBrush(kBlueViolet);
      p.drawEllipse(box);
      text(p, box, QStringLiteral("i"), 24, kBlack, Qt::AlignCenter);
      break;
    case 1: // Question
      p.setBrush(kLilac);
      p.drawEllipse(box);
      text(p, box, QStringLiteral("?"), 24, kBlack, Qt::AlignCenter);
      break;
    case 2: { // Warning
      QPainterPath triangle;
      triangle.moveTo(16.5, 1.5);
      triangle.lineTo(32, 31.5);
      triangle.lineTo(1, 31.5);
      triangle.closeSubpath();
      p.setBrush(kOrange);
      p.drawPath(triangle);
      text(p, QRectF(1, 8, 31, 24), QStringLiteral("!"), 21, kBlack, Qt::AlignCenter);
      break;
    }
    default: { // Critical
      QPainterPath octagon;
      for (int i = 0; i < 8; ++i) {
        // The half-step offset puts the corners 22.5° off the axes, which gives flat edges at the
        // top, bottom and sides; centre (16.5, 17) with radius 15.5 fills the picture.
        const double a = kTau * (i + 0.5) / 8.0;
        const QPointF corner(16.5 + 15.5 * std::cos(a), 17 + 15.5 * std::sin(a));
        if (i == 0) octagon.moveTo(corner);
        else octagon.lineTo(corner);
      }
      octagon.closeSubpath();
      p.setBrush(kSalmon);
      p.drawPath(octagon);
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10.5, 11), QPointF(22.5, 23));
      p.drawLine(QPointF(22.5, 11), QPointF(10.5, 23));
      break;
    }
  }
  p.end();
  // Antialiased edges under half opacity become key red; the rest stays opaque.
  return keyedOnRed(image);
}

// The palette of the 8-bit button pictures: the key, then ramps of the colours they use.
QList<QRgb> buttonPalette() {
  // The key is entry 0. Each of the seven bases then adds 21 dimmed steps (step 0 is the base
  // itself, step 20 is black) and 6 lit steps, 190 entries in all.
  QList<QRgb> palette{qRgb(0xFF, 0, 0)};
  const QColor bases[] = {kOrange, kPeach, kSalmon, kBlueViolet, QColor(0x80, 0x80, 0xFF),
                          QColor(Qt::white), QColor(0x44, 0xAA, 0x44)};
  for (const QColor& base : bases) {
    for (int step = 0; step <= 20; ++step) palette.push_back(dim(base, step / 20.0).rgb());
    for (int step = 1; step <= 6; ++step) palette.push_back(lit(base, step / 7.0).rgb());
  }
  return palette;
}

QImage answerPicture(bool yes) {
  const int width = yes ? 80 : 88;
  QImage image(width, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  prepare(p);
  const QColor face = yes ? kOrange : kSalmon;
  pill(p, QRectF(2, 5, width - 4, 40), face);
  // A black 2 px stripe 22 px from the right edge splits the pill; the mark sits in the larger
  // left part.
  p.fillRect(QRectF(width - 22, 5, 2, 40), kBlack);
  // The mark, in black with a light inner line so it reads on the pill.
  QPainterPath mark;
  if (yes) {
    mark.moveTo(18, 25);
    mark.lineTo(29, 35);
    mark.lineTo(48, 14);
  } else {
    mark.moveTo(22, 14);
    mark.lineTo(44, 36);
    mark.moveTo(44, 14);
    mark.lineTo(22, 36);
  }
  p.setBrush(Qt::NoBrush);
  // The wide black stroke goes first and the narrow white one on top, which leaves a 2.5 px black
  // border on each side of the white line.
  p.setPen(QPen(kBlack, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(mark);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(mark);
  p.end();
  return keyedOnRed(image);
}

} // namespace

// Writes the figure sets first, then the four kind icons, then the two answer pictures in 8-bit
// colour sharing one palette.
void writeAssistantPictures(Output& out) {
  writeFigure(out);
  // icon's kind number doubles as the index into names::kKindIcons.
  for (int kind = 0; kind < 4; ++kind) out.picture(names::kKindIcons[static_cast<std::size_t>(kind)], icon(kind));
  const QList<QRgb> palette = buttonPalette();
  out.picture8(names::kInputYes, answerPicture(true), palette);
  out.picture8(names::kInputNo, answerPicture(false), palette);
}

} // namespace assetgen
