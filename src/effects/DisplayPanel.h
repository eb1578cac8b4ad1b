#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace veltro::effects {

// One screen's looping picture panel: frames prefix + number (zero-padded to `digits`) + ".jpg"
// in the program folder's Gfx\VideoFX folder, played from `first` up to `end` - 1 and round again.
struct PanelFrames {
    std::string_view prefix;
    int digits;
    int first;
    int end;
};

inline constexpr PanelFrames kMainMenuFrames{"LCARS_Main", 3, 0, 90};
inline constexpr PanelFrames kPackagerFrames{"LCARS_Graph", 2, 0, 80};
inline constexpr PanelFrames kOptionsFrames{"LCARS_Options", 3, 90, 150};

std::string frameFileName(const PanelFrames& frames, int frame);
// program folder + "\Gfx\VideoFX\" + frame file name
std::string framePath(std::string_view programFolder, const PanelFrames& frames, int frame);

// The panel's tick: loads the frame `VideoFrame` names and moves on. A frame that cannot be
// loaded stops this panel for good and stores "VideoFX" = "0", so the next start shows still
// pictures; the in-memory VideoFX flag stays as it is, so other screens still try theirs.
class DisplayPanel {
public:
    // Loads one picture into the panel; false when the file is missing or unreadable.
    using LoadPicture = std::function<bool(const std::string& path)>;
    // Stores the switch VideoFX as off for the next start.
    using StoreVideoOff = std::function<void()>;

    DisplayPanel(PanelFrames frames, std::string programFolder, LoadPicture load,
                 StoreVideoOff storeVideoOff);

    // At load: with video on the panel runs from its first frame; with it off the still
    // picture (the first frame) is shown and the panel does not run.
    void start(bool videoFX);
    // One VideoFX_Timer tick; does nothing while the panel is stopped.
    void tick();

    bool running() const { return running_; }
    int videoFrame() const { return videoFrame_; }
    const PanelFrames& frames() const { return frames_; }

private:
    PanelFrames frames_;
    std::string programFolder_;
    LoadPicture load_;
    StoreVideoOff storeVideoOff_;
    int videoFrame_;
    bool running_ = false;
};

} // namespace veltro::effects
