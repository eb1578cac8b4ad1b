/*
 * Tracks which hover buttons of one screen are lit and turns each pointer move into the face and
 * caption updates the screen must draw, plus a beep flag. A move over a button sets hoverActive_,
 * which blocks further lighting and beeping. A move over the backdrop clears it and resets every
 * caption that is not normal.
 */
#include "effects/HoverHighlight.h"

#include <utility>

namespace veltro::effects {

HoverHighlight::HoverHighlight(HoverStyle style, std::vector<int> buttons) : style_(style) {
    for (int index : buttons) buttons_.push_back(Button{index});
}

HoverHighlight::Button* HoverHighlight::find(int button) {
    for (auto& b : buttons_)
        if (b.index == button) return &b;
    return nullptr;
}

const HoverHighlight::Button* HoverHighlight::find(int button) const {
    // Reuses the non-const search; nothing is modified through the cast.
    return const_cast<HoverHighlight*>(this)->find(button);
}

HoverHighlight::Outcome HoverHighlight::pointerOverButton(int button) {
    Outcome outcome;
    Button* b = find(button);
    // An index not in the list yields an empty outcome and leaves hoverActive_ unchanged.
    if (b == nullptr) return outcome;
    bool faceChanged = false;
    bool captionChanged = false;
    if (!hoverActive_) {
        faceChanged = !b->faceLit;
        b->faceLit = true;
        outcome.beep = true;
        if (style_ == HoverStyle::MainMenu) {
            captionChanged = b->caption != kCaptionLitMainMenu;
            b->caption = kCaptionLitMainMenu;
        }
    }
    hoverActive_ = true;
    if (style_ == HoverStyle::CommandScreen && b->caption != kCaptionLitCommand) {
        b->caption = kCaptionLitCommand;
        captionChanged = true;
    }
    // Only real differences are reported, so a second move over the same command button returns no
    // change.
    if (faceChanged || captionChanged)
        outcome.changes.push_back(ButtonChange{b->index, b->faceLit, faceChanged, b->caption});
    return outcome;
}

HoverHighlight::Outcome HoverHighlight::pointerOverBackdrop() {
    Outcome outcome;
    if (!hoverActive_) return outcome;
    for (auto& b : buttons_) {
        // Buttons whose caption is normal are left out, whatever their face shows.
        if (b.caption == kCaptionNormal) continue;
        // The face goes back to normal whenever the caption says the button was lit; a face
        // that is already normal is reloaded all the same, which costs nothing visible.
        const bool faceChanged = b.faceLit;
        b.faceLit = false;
        b.caption = kCaptionNormal;
        outcome.changes.push_back(ButtonChange{b.index, false, faceChanged, kCaptionNormal});
    }
    hoverActive_ = false;
    return outcome;
}

std::uint32_t HoverHighlight::captionColour(int button) const {
    const Button* b = find(button);
    return b ? b->caption : kCaptionNormal;
}

bool HoverHighlight::faceLit(int button) const {
    const Button* b = find(button);
    return b != nullptr && b->faceLit;
}

} // namespace veltro::effects
