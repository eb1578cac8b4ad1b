/*
 * Loads the figure's frames, the four kind icons and the input box's yes and no pictures from the
 * program folder once, at construction, and hands them out by figure picture or icon index. A
 * picture that fails to load stays null. The kind icons and the answer pictures get their pure red
 * masked out, while the figure frames are used as loaded.
 */
#include "assistant/ui/ChompaPictures.h"

#include "effects/AssetPaths.h"
#include "platform/NativePath.h"

#include <QBitmap>
#include <QImage>

namespace veltro::ui {
namespace {

QPixmap loadPicture(const std::string& programFolder, std::string_view relative) {
    const std::filesystem::path path = nativePath(programFolder + std::string(relative));
    QImage image;
    // A failed load gives a null pixmap, not an error.
    if (!image.load(QString::fromStdString(path.string()))) return {};
    return QPixmap::fromImage(image);
}

// Pure red is the pictures' see-through colour.
QPixmap withRedClear(QPixmap picture) {
    if (picture.isNull()) return picture;
    // MaskInColor makes the red pixels transparent and keeps every other pixel.
    picture.setMask(picture.createMaskFromColor(QColor(0xFF, 0x00, 0x00), Qt::MaskInColor));
    return picture;
}

assets::FigureSet assetSet(assistant::FrameSet set) {
    switch (set) {
    case assistant::FrameSet::Talk: return assets::FigureSet::Talk;
    case assistant::FrameSet::Sad: return assets::FigureSet::Sad;
    case assistant::FrameSet::Critical: return assets::FigureSet::Critical;
    case assistant::FrameSet::Mad: return assets::FigureSet::Mad;
    // Both WalkL and None map to the walking set, but frame() never passes None.
    default: return assets::FigureSet::WalkL;
    }
}

} // namespace

ChompaPictures::ChompaPictures(const std::string& programFolder) {
    for (const assets::FigureSet set : assets::kFigureSets)
        for (int frame = 0; frame < assets::kFigureFrames; ++frame)
            frames_[static_cast<std::size_t>(set)][static_cast<std::size_t>(frame)] =
                loadPicture(programFolder, assets::figureFrame(set, frame));
    for (std::size_t i = 0; i < kindIcons_.size(); ++i)
        kindIcons_[i] = withRedClear(loadPicture(programFolder, assets::kKindIcons[i]));
    yes_ = withRedClear(loadPicture(programFolder, assets::kInputYes));
    no_ = withRedClear(loadPicture(programFolder, assets::kInputNo));
}

const QPixmap& ChompaPictures::frame(assistant::FigurePicture picture) const {
    // None and frames outside 0..8 return the shared empty pixmap, so the caller always gets a
    // valid reference.
    if (picture.Set == assistant::FrameSet::None || picture.Frame < 0 || picture.Frame > 8) return none_;
    return frames_[static_cast<std::size_t>(assetSet(picture.Set))][static_cast<std::size_t>(picture.Frame)];
}

const QPixmap& ChompaPictures::kindIcon(int index) const {
    // Index 0 (no picture yet) and anything above 4 give the empty pixmap; 1..4 map to slots 0..3,
    // so 3 picks kindIcons_[2].
    if (index < 1 || index > 4) return none_;
    return kindIcons_[static_cast<std::size_t>(index - 1)];
}

} // namespace veltro::ui
