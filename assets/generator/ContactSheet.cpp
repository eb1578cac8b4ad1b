// One picture showing every generated picture at twice its size (large ones at their own),
// each with its name, so the whole set can be judged at a glance.

#include "Generators.h"

#include <QFont>

#include <stdexcept>

namespace assetgen {

void writeContactSheet(const Output& out, const std::filesystem::path& file) {
  constexpr int kSheetWidth = 2200;
  constexpr int kGap = 10;
  constexpr int kLabel = 14;
  struct Placed {
    QRect box;
    const Output::Kept* picture;
    int scale;
  };
  std::vector<Placed> placed;
  int x = kGap;
  int y = kGap;
  int rowHeight = 0;
  for (const Output::Kept& kept : out.pictures()) {
    const int scale = kept.image.width() <= 120 && kept.image.height() <= 120 ? 2 : 1;
    const int width = std::max(kept.image.width() * scale, 110);
    const int height = kept.image.height() * scale + kLabel;
    if (x + width > kSheetWidth - kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    placed.push_back({QRect(x, y, width, height), &kept, scale});
    x += width + kGap;
    rowHeight = std::max(rowHeight, height);
  }
  QImage sheet(kSheetWidth, y + rowHeight + kGap, QImage::Format_RGB32);
  sheet.fill(QColor(0x30, 0x30, 0x30));
  QPainter p(&sheet);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(Qt::white);
  for (const Placed& place : placed) {
    const QImage& image = place.picture->image;
    p.drawImage(QRect(place.box.left(), place.box.top(), image.width() * place.scale,
                      image.height() * place.scale),
                image);
    std::string name = place.picture->name;
    name = name.substr(name.rfind('\\') + 1);
    p.drawText(QRect(place.box.left(), place.box.bottom() - kLabel + 2, place.box.width(), kLabel),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(name));
  }
  p.end();
  if (!sheet.save(QString::fromStdString(file.string()), "PNG"))
    throw std::runtime_error("could not write " + file.string());
}

} // namespace assetgen
