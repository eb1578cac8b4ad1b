// One picture showing every generated picture at twice its size (large ones at their own),
// each with its name, so the whole set can be judged at a glance.

#include "Generators.h"

#include <QFont>

#include <stdexcept>

namespace assetgen {
namespace {

// A linear search by exact name in which the first match wins. nullptr means the picture was not
// kept, either because keeping was off or because it was never written.
const QImage* find(const Output& out, std::string_view name) {
  for (const Output::Kept& kept : out.pictures())
    if (kept.name == name) return &kept.image;
  return nullptr;
}

// The main menu as the screen puts it together, to judge how the pieces meet: positions are
// the screen's control positions at 15 twips a pixel.
QImage mainMenuPreview(const Output& out) {
  // Missing pieces are skipped, so the preview still builds, with gaps.
  QImage screen(639, 479, QImage::Format_RGB32);
  screen.fill(QColor(0x40, 0x40, 0x40));
  QPainter p(&screen);
  auto place = [&](std::string_view name, int x, int y) {
    if (const QImage* image = find(out, name)) p.drawImage(x, y, *image);
  };
  place("\\Gfx\\MainMenu.bmp", 0, 0);
  place("\\Gfx\\MainScreen.bmp", 0, 88);
  place("\\Gfx\\ButtonMenu.bmp", 96, 24);
  place("\\Gfx\\ButtonMenu_Over.bmp", 96, 56);
  place("\\Gfx\\ButtonMenu.bmp", 208, 40);
  place("\\Gfx\\ButtonMenu.bmp", 320, 40);
  place("\\Gfx\\ButtonColumn.bmp", 539, 218);
  // The negative y cuts the logo's top 7 rows off at the screen edge.
  place("\\Gfx\\Logo.bmp", 424, -7);
  place("\\Gfx\\VideoFX\\LCARS_Main000.jpg", 80, 320);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setBold(true);
  font.setItalic(true);
  p.setFont(font);
  p.setPen(Qt::black);
  // The captions are drawn after all the pictures, so they sit on top of them.
  p.drawText(QRect(96, 28, 95, 17), Qt::AlignCenter, QStringLiteral("Open Veltro"));
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawText(QRect(96, 60, 91, 15), Qt::AlignCenter, QStringLiteral("Options"));
  p.setPen(Qt::black);
  p.drawText(QRect(216, 44, 79, 15), Qt::AlignCenter, QStringLiteral("Help"));
  p.drawText(QRect(332, 44, 73, 15), Qt::AlignCenter, QStringLiteral("Exit"));
  p.setPen(QColor(0xFF, 0xC0, 0x80));
  p.drawText(QRect(435, 94, 87, 17), Qt::AlignLeft, QStringLiteral("Main Menu"));
  font.setItalic(false);
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(Qt::black);
  // Sample numbers for the screen's number fields, each left-aligned in a box 16 px high.
  const struct { int x, y, w; const char* text; } digits[] = {
      {584, 132, 18, "123"}, {546, 132, 30, "12345"}, {351, 366, 12, "123"},
      {38, 371, 30, "123456"}, {21, 371, 12, "123"}, {576, 317, 18, "123456"},
      {546, 317, 24, "12345"}, {344, 366, 8, "0"}};
  for (const auto& d : digits)
    p.drawText(QRect(d.x, d.y, d.w, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(d.text));
  return screen;
}

// The options screen put together the same way.
QImage optionsPreview(const Output& out) {
  QImage screen(468, 352, QImage::Format_RGB32);
  screen.fill(Qt::black);
  QPainter p(&screen);
  // A non-zero width stretches the picture into width by height; zero draws it at its own size.
  auto place = [&](std::string_view name, int x, int y, int width = 0, int height = 0) {
    const QImage* image = find(out, name);
    if (!image) return;
    if (width) p.drawImage(QRect(x, y, width, height), *image);
    else p.drawImage(x, y, *image);
  };
  place("\\Gfx\\LongLabel.bmp", 8, 0, 440, 39);
  place("\\Gfx\\VideoFX\\LCARS_Options090.jpg", 8, 40);
  // The border strips are stretched to fill each run of the frame.
  place("\\Gfx\\BorderLeft.bmp", 208, 40, 9, 139);
  place("\\Gfx\\BorderRight.bmp", 440, 40, 9, 139);
  place("\\Gfx\\BorderLeft.bmp", 208, 179, 9, 35);
  place("\\Gfx\\BorderRight.bmp", 440, 179, 9, 35);
  // The same tab border is drawn three times, once per option row.
  for (int y : {232, 272, 312}) place("\\Gfx\\TabBorder.bmp", 8, y, 237, 21);
  place("\\Gfx\\Commands.bmp", 245, 214, 241, 126);
  place("\\Gfx\\ButtonBlue_Over.bmp", 352, 288);
  place("\\Gfx\\ButtonBlue.bmp", 352, 312);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setBold(true);
  font.setItalic(true);
  p.setFont(font);
  p.setPen(QColor(0x00, 0x00, 0x80));
  p.drawText(QRect(70, 11, 330, 17), Qt::AlignCenter,
             QStringLiteral("Current Selected Folder for Modifications"));
  p.setPen(QColor(0xFF, 0xC0, 0x80));
  p.drawText(QRect(222, 50, 210, 100), Qt::AlignLeft, QStringLiteral("C:\\\nGames\nBridge Commander"));
  p.setPen(QColor(0xC0, 0xC0, 0xFF));
  p.drawText(QRect(222, 188, 210, 17), Qt::AlignLeft, QStringLiteral("c: [System]"));
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(QColor(0x80, 0x80, 0xFF));
  p.drawText(QPoint(26, 236), QStringLiteral("Enable Chompa Helper on Startup"));
  p.drawText(QPoint(26, 276), QStringLiteral("Enable Sound FX!"));
  p.drawText(QPoint(26, 316), QStringLiteral("Enable Video FX!"));
  p.setPen(Qt::white);
  p.drawText(QRect(367, 290, 83, 16), Qt::AlignCenter, QStringLiteral("Save Changes"));
  p.setPen(Qt::black);
  p.drawText(QRect(365, 314, 87, 16), Qt::AlignCenter, QStringLiteral("Exit"));
  return screen;
}

} // namespace

// Lays every picture out in rows first, so the sheet's height is known, then draws the pictures
// with their labels.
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
  // The two previews come first, then the kept pictures in the order they were written.
  std::vector<Output::Kept> shown{{"main menu, put together", mainMenuPreview(out)},
                                  {"options screen, put together", optionsPreview(out)}};
  // placed keeps pointers into shown, so shown must not change after this point.
  shown.insert(shown.end(), out.pictures().begin(), out.pictures().end());
  for (const Output::Kept& kept : shown) {
    // Pictures up to 120 by 120 are doubled; a 64 by 64 frame takes a 128 by 142 box, label
    // included.
    const int scale = kept.image.width() <= 120 && kept.image.height() <= 120 ? 2 : 1;
    // Boxes are at least 110 wide so short names fit; a 33 by 34 icon doubles to 66 but still gets
    // a 110 box.
    const int width = std::max(kept.image.width() * scale, 110);
    const int height = kept.image.height() * scale + kLabel;
    // A box that would pass the right margin starts a new row, below the tallest box of the
    // current row.
    if (x + width > kSheetWidth - kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    placed.push_back({QRect(x, y, width, height), &kept, scale});
    x += width + kGap;
    rowHeight = std::max(rowHeight, height);
  }
  // The height is the last row's bottom plus one gap.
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
    // Labels show the part after the last backslash. The preview names have no backslash, and npos
    // + 1 wraps to 0, so they show whole.
    name = name.substr(name.rfind('\\') + 1);
    // QRect's bottom is top + height - 1, so the label starts 1 px below the scaled picture.
    p.drawText(QRect(place.box.left(), place.box.bottom() - kLabel + 2, place.box.width(), kLabel),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(name));
  }
  p.end();
  // Saved as PNG whatever the file's extension.
  if (!sheet.save(QString::fromStdString(file.string()), "PNG"))
    throw std::runtime_error("could not write " + file.string());
}

} // namespace assetgen
