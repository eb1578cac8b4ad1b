#pragma once

// Drawing kit shared by every picture of the program: the LCARS palette, its rounded shapes,
// text, and the writer that saves pictures under their program-relative names.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

namespace lcars {
inline const QColor kOrange{0xFF, 0x99, 0x00};
inline const QColor kPeach{0xFF, 0xCC, 0x99};
inline const QColor kLilac{0xCC, 0x99, 0xCC};
inline const QColor kBlueViolet{0x99, 0x99, 0xFF};
inline const QColor kSalmon{0xCC, 0x66, 0x66};
inline const QColor kBlack{0, 0, 0};
inline const QColor kDeepBlue{0x22, 0x22, 0x55};
inline const QColor kTransparentKey{0xFF, 0x00, 0x00};
inline const QColor kAssistantBackground{0x80, 0x00, 0x80};
} // namespace lcars

// A lit variant of a colour: brighter, towards white.
QColor lit(const QColor& colour, double amount = 0.45);
// The same colour faded towards black (dim LCARS elements, unlit blocks).
QColor dim(const QColor& colour, double amount = 0.6);

// A fresh picture filled with one colour.
QImage canvas(int width, int height, const QColor& fill = lcars::kBlack);
// A painter with antialiasing switched on.
void prepare(QPainter& painter);

// Shapes of the style: a bar with both ends fully rounded, a bar rounded on one side only,
// and the elbow that joins a vertical side bar to a horizontal bar with a rounded corner.
void pill(QPainter& painter, const QRectF& rect, const QColor& colour);
void halfPill(QPainter& painter, const QRectF& rect, const QColor& colour, bool roundLeft);
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
void elbow(QPainter& painter, const QRectF& rect, double sideWidth, double barHeight,
           Corner corner, const QColor& colour);

// Narrow upper-case text in the style's manner, fitted into rect.
void text(QPainter& painter, const QRectF& rect, const QString& words, double pixelSize,
          const QColor& colour, Qt::Alignment align = Qt::AlignCenter, bool bold = true);

// A picture whose pixels are opaque where alpha is at least half, and pure red elsewhere:
// the red is the transparent colour of icons and button pictures, so no reddish fringe may
// surround the drawing.
QImage keyedOnRed(const QImage& argb);

// Saves the program's pictures, sounds and texts under their program-relative names
// ("\Gfx\Logo.bmp"), and remembers the pictures for the contact sheet.
class Output {
public:
  explicit Output(std::filesystem::path programFolder, bool keepPictures);

  // BMP in 24-bit colour, JPEG, or PNG keeping transparency, by the name's extension.
  void picture(std::string_view relativeName, const QImage& image);
  // BMP in 8-bit colour with the given palette (nearest colours).
  void picture8(std::string_view relativeName, const QImage& image,
                const QList<QRgb>& palette);
  void bytes(std::string_view relativeName, const std::string& content);

  struct Kept {
    std::string name;
    QImage image;
  };
  const std::vector<Kept>& pictures() const { return kept_; }
  std::size_t written() const { return written_; }
  const std::filesystem::path& root() const { return root_; }

private:
  std::filesystem::path pathOf(std::string_view relativeName) const;
  void keep(std::string_view relativeName, const QImage& image);

  std::filesystem::path root_;
  bool keepPictures_;
  std::vector<Kept> kept_;
  std::size_t written_ = 0;
};

} // namespace assetgen
