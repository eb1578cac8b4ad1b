/*
 * Implements the shared drawing kit and the picture writer. The colour helpers blend each channel
 * towards white or black, and the shape helpers save and restore the painter so callers keep their
 * pen and brush. keyedOnRed flattens a picture drawn with alpha onto the red key. Output turns
 * backslash program names into files under its root folder and chooses the format from the
 * extension. It counts every write and, when asked, keeps a copy of each picture for the contact
 * sheet.
 */
#include "Canvas.h"

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace assetgen {

// Moves each channel the given fraction of its distance to 255, with rounding: for kOrange at
// 0.35, green 0x99 becomes 189 and blue 0 becomes 89. The result is always fully opaque.
QColor lit(const QColor& colour, double amount) {
  auto towardsWhite = [amount](int channel) {
    return static_cast<int>(channel + (255 - channel) * amount + 0.5);
  };
  return QColor(towardsWhite(colour.red()), towardsWhite(colour.green()),
                towardsWhite(colour.blue()));
}

// Scales each channel by 1 - amount, with rounding; at 0.6, 0xFF becomes 102, and amount 1 gives
// black.
QColor dim(const QColor& colour, double amount) {
  auto towardsBlack = [amount](int channel) {
    return static_cast<int>(channel * (1.0 - amount) + 0.5);
  };
  return QColor(towardsBlack(colour.red()), towardsBlack(colour.green()),
                towardsBlack(colour.blue()));
}

// The fill is opaque, but the picture is premultiplied ARGB so later drawing can still blend with
// alpha.
QImage canvas(int width, int height, const QColor& fill) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The pen is cleared, so shapes filled next have no outline until a caller sets one.
void prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setPen(Qt::NoPen);
}

void pill(QPainter& painter, const QRectF& rect, const QColor& colour) {
  // Using half the shorter side as radius makes the short ends full semicircles; a 100 by 30 bar
  // gets radius 15.
  const double radius = std::min(rect.width(), rect.height()) / 2.0;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRoundedRect(rect, radius, radius);
  painter.restore();
}

// Joins a rounded rect 2r+1 wide at the rounded end with a plain rect covering the rest from r
// inwards. For 100 by 30 rounded on the left, that is a 31 px rounded part and an 85 px square
// part starting at x+15.
void halfPill(QPainter& painter, const QRectF& rect, const QColor& colour, bool roundLeft) {
  const double radius = std::min(rect.width(), rect.height()) / 2.0;
  QPainterPath path;
  // Winding fill plus simplified merge the overlap into one outline, so no seam or hole shows
  // where the two parts meet.
  path.setFillRule(Qt::WindingFill);
  if (roundLeft) {
    path.addRoundedRect(QRectF(rect.left(), rect.top(), radius * 2.0 + 1.0, rect.height()),
                        radius, radius);
    path.addRect(QRectF(rect.left() + radius, rect.top(), rect.width() - radius, rect.height()));
  } else {
    path.addRoundedRect(
        QRectF(rect.right() - radius * 2.0 - 1.0, rect.top(), radius * 2.0 + 1.0, rect.height()),
        radius, radius);
    path.addRect(QRectF(rect.left(), rect.top(), rect.width() - radius, rect.height()));
  }
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPath(path.simplified());
  painter.restore();
}

// Builds one closed outline: up the outer edge, across the top of the bar, back along its
// underside, round the inner curve and down the side bar.
void elbow(QPainter& painter, const QRectF& rect, double sideWidth, double barHeight,
           Corner corner, const QColor& colour) {
  // Drawn as a top-left elbow in a local frame, then mirrored into the wanted corner.
  const double w = rect.width();
  const double h = rect.height();
  // The outer radius is capped by the rect: sideWidth 20 and barHeight 10 in a 200 by 100 rect
  // give min(200, 100, 42) = 42, and the inner radius is 0.9 × 10 = 9.
  const double outer = std::min({w, h, sideWidth * 1.6 + barHeight});
  const double inner = std::min(barHeight, sideWidth) * 0.9;
  QPainterPath path;
  path.moveTo(0, h);
  path.lineTo(0, outer);
  path.arcTo(QRectF(0, 0, outer * 2, outer * 2), 180, -90);
  path.lineTo(w, 0);
  path.lineTo(w, barHeight);
  path.lineTo(sideWidth + inner, barHeight);
  path.arcTo(QRectF(sideWidth, barHeight, inner * 2, inner * 2), 90, 90);
  path.lineTo(sideWidth, h);
  path.closeSubpath();

  painter.save();
  painter.translate(rect.topLeft());
  const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
  const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
  // Mirroring about the far edge keeps the shape inside rect: for a right corner the origin moves
  // to x = w and x is negated.
  painter.translate(right ? w : 0, bottom ? h : 0);
  painter.scale(right ? -1 : 1, bottom ? -1 : 1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPath(path);
  painter.restore();
}

void text(QPainter& painter, const QRectF& rect, const QString& words, double pixelSize,
          const QColor& colour, Qt::Alignment align, bool bold) {
  // The style's lettering is tall and narrow; DejaVu Sans, squeezed, comes close and is on
  // every Debian machine.
  constexpr double kSqueeze = 0.78;
  QFont font(QStringLiteral("DejaVu Sans"));
  // Rounded to whole pixels, and never below 1.
  font.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  painter.save();
  painter.setFont(font);
  painter.setPen(colour);
  painter.translate(rect.left(), rect.top());
  painter.scale(kSqueeze, 1.0);
  // The box is widened by 1/0.78 before the squeeze so that, after scaling, it matches rect; a 78
  // px rect lays its text out over 100 px.
  painter.drawText(QRectF(0, 0, rect.width() / kSqueeze, rect.height()), align, words);
  painter.restore();
}

QImage keyedOnRed(const QImage& argb) {
  // Converted to unpremultiplied ARGB first, so the colour channels are read without alpha
  // scaling.
  const QImage source = argb.convertToFormat(QImage::Format_ARGB32);
  QImage keyed(source.size(), QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      QRgb pixel = in[x];
      // Alpha below 128 becomes key red. Pixels at or above 128 keep their own colour and are not
      // blended against any background.
      if (qAlpha(pixel) < 128) {
        out[x] = qRgb(0xFF, 0, 0);
        continue;
      }
      // A drawn pixel must never become the key itself.
      if (qRed(pixel) == 0xFF && qGreen(pixel) == 0 && qBlue(pixel) == 0) pixel = qRgb(0xFE, 0, 0);
      out[x] = qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }
  }
  return keyed;
}

Output::Output(std::filesystem::path programFolder, bool keepPictures)
    : root_(std::move(programFolder)), keepPictures_(keepPictures) {}

std::filesystem::path Output::pathOf(std::string_view relativeName) const {
  std::string relative(relativeName);
  // One leading backslash is dropped and the others become slashes, so "\Gfx\Logo.bmp" maps to
  // root/Gfx/Logo.bmp.
  if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path path = root_ / relative;
  // Folders are created here, before the caller writes the file.
  std::filesystem::create_directories(path.parent_path());
  return path;
}

// Copies are stored only when keepPictures was set; otherwise pictures() stays empty.
void Output::keep(std::string_view relativeName, const QImage& image) {
  if (keepPictures_) kept_.push_back({std::string(relativeName), image});
}

void Output::picture(std::string_view relativeName, const QImage& image) {
  const std::filesystem::path path = pathOf(relativeName);
  // Icons keep their transparency.
  if (path.extension() == ".png" || path.extension() == ".ico") {
    // Extensions are compared exactly as written.
    if (!image.save(QString::fromStdString(path.string()), path.extension() == ".png" ? "PNG" : "ICO"))
      throw std::runtime_error("could not write " + path.string());
    ++written_;
    keep(relativeName, image);
    return;
  }
  // Only .jpg is written as JPEG, at quality 90; any other extension apart from .png and .ico
  // becomes BMP.
  const bool jpeg = path.extension() == ".jpg";
  // 24-bit BMP: Qt writes RGB32 pictures without alpha as 24 bits per pixel.
  const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
  const QString file = QString::fromStdString(path.string());
  const bool saved = jpeg ? opaque.save(file, "JPEG", 90) : opaque.save(file, "BMP");
  if (!saved) throw std::runtime_error("could not write " + path.string());
  ++written_;
  // The copy kept is the alpha-free picture that was saved.
  keep(relativeName, opaque);
}

void Output::picture8(std::string_view relativeName, const QImage& image,
                      const QList<QRgb>& palette) {
  const std::filesystem::path path = pathOf(relativeName);
  // Alpha is dropped before the palette conversion. The threshold and avoid-dither flags map each
  // pixel to a near palette entry without dither patterns.
  const QImage indexed = image.convertToFormat(QImage::Format_RGB32)
                             .convertToFormat(QImage::Format_Indexed8, palette,
                                              Qt::ThresholdDither | Qt::AvoidDither);
  if (!indexed.save(QString::fromStdString(path.string()), "BMP"))
    throw std::runtime_error("could not write " + path.string());
  ++written_;
  // The kept copy is the palette-reduced picture, so the contact sheet shows the 8-bit colours.
  keep(relativeName, indexed.convertToFormat(QImage::Format_RGB32));
}

void Output::bytes(std::string_view relativeName, const std::string& content) {
  const std::filesystem::path path = pathOf(relativeName);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  // Checked after close, so a failure to open, write or flush throws.
  if (!out) throw std::runtime_error("could not write " + path.string());
  ++written_;
}

} // namespace assetgen
