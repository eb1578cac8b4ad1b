#pragma once

#include <cstdint>
#include <vector>

namespace veltro::effects {

// Colours as 0xRRGGBB. A lit caption stays easy to read on its lit face (a contrast of at least
// 4.5 to 1): the pale grey and the white it once had all but vanished there.
inline constexpr std::uint32_t kCaptionNormal = 0x000000;
inline constexpr std::uint32_t kCaptionLitMainMenu = 0x404040;
inline constexpr std::uint32_t kCaptionLitCommand = 0x101010;

// The two flavours of the buttons that light up under the pointer: the main menu darkens the
// caption once, when the face lights; the installer and options screens set the caption of
// whatever button the pointer is on, at every move.
enum class HoverStyle { MainMenu, CommandScreen };

// One screen's highlight state. A screen's buttons are images with a caption label on top; the
// first move over any of them lights that face and beeps, and nothing lights or beeps again
// until the pointer has been over the backdrop. The caption colour doubles as the record of
// which buttons are lit, exactly as a user sees it.
class HoverHighlight {
public:
    struct ButtonChange {
        int button;
        bool faceLit;            // load the lit face (true) or the normal one (false)
        bool faceChanged;        // the face picture has to be reloaded
        std::uint32_t caption;   // the caption's colour after the move
    };
    struct Outcome {
        std::vector<ButtonChange> changes;
        bool beep = false;       // play the hover beep
    };

    HoverHighlight(HoverStyle style, std::vector<int> buttons);

    // The pointer moved over button `button`'s face or caption label.
    Outcome pointerOverButton(int button);
    // The pointer moved over the screen's backdrop.
    Outcome pointerOverBackdrop();

    // The main menu's "Open Veltro" and "Options" keep their button lit after the click.
    void setHoverActive(bool active) { hoverActive_ = active; }
    bool hoverActive() const { return hoverActive_; }

    std::uint32_t captionColour(int button) const;
    bool faceLit(int button) const;

private:
    struct Button {
        int index;
        bool faceLit = false;
        std::uint32_t caption = kCaptionNormal;
    };
    Button* find(int button);
    const Button* find(int button) const;

    HoverStyle style_;
    std::vector<Button> buttons_;
    bool hoverActive_ = false;
};

} // namespace veltro::effects
