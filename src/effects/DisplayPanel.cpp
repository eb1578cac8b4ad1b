/*
 * Plays a looping run of numbered JPEG frames into a panel through the injected loader, one frame
 * per tick once start has set it running; a failed load stops it and calls the store callback.
 */
#include "effects/DisplayPanel.h"

#include <cstdio>
#include <utility>

namespace veltro::effects {

std::string frameFileName(const PanelFrames& frames, int frame) {
    char digits[16];
    // The * width pads with zeros to frames.digits, so kPackagerFrames frame 7 gives "07".
    std::snprintf(digits, sizeof digits, "%0*d", frames.digits, frame);
    return std::string(frames.prefix) + digits + ".jpg";
}

std::string framePath(std::string_view programFolder, const PanelFrames& frames, int frame) {
    return std::string(programFolder) + "\\Gfx\\VideoFX\\" + frameFileName(frames, frame);
}

DisplayPanel::DisplayPanel(PanelFrames frames, std::string programFolder, LoadPicture load,
                           StoreVideoOff storeVideoOff)
    : frames_(frames), programFolder_(std::move(programFolder)), load_(std::move(load)),
      storeVideoOff_(std::move(storeVideoOff)), videoFrame_(frames.first) {}

void DisplayPanel::start(bool videoFX) {
    videoFrame_ = frames_.first;
    running_ = videoFX;
    if (!videoFX) load_(framePath(programFolder_, frames_, frames_.first));
}

void DisplayPanel::tick() {
    if (!running_) return;
    if (!load_(framePath(programFolder_, frames_, videoFrame_))) {
        running_ = false;
        videoFrame_ = 0;
        storeVideoOff_();
        return;
    }
    // Wraps when the frame reaches end, so the options frames run 90 to 149, then 90 again.
    if (++videoFrame_ == frames_.end) videoFrame_ = frames_.first;
}

} // namespace veltro::effects
