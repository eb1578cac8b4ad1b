#pragma once

#include "assistant/ChompaState.h"

#include <QPixmap>

#include <array>
#include <string>

namespace veltro::ui {

// The assistant's pictures from the program folder's Gfx\Chompa. A missing or unreadable file
// leaves a null picture, and a null picture draws nothing.
class ChompaPictures {
public:
    ChompaPictures() = default;
    explicit ChompaPictures(const std::string& programFolder);

    const QPixmap& frame(assistant::FigurePicture picture) const;
    // ImageList_vbType: 1 Information, 2 Question, 3 Warning, 4 Critical; pure red is clear.
    const QPixmap& kindIcon(int index) const;
    const QPixmap& yesPicture() const { return yes_; }
    const QPixmap& noPicture() const { return no_; }

private:
    std::array<std::array<QPixmap, 9>, 5> frames_;
    std::array<QPixmap, 4> kindIcons_;
    QPixmap yes_;
    QPixmap no_;
    QPixmap none_;
};

} // namespace veltro::ui
