#include "effects/ui/WindowsSoundDevice.h"

#include "effects/ui/TimerHold.h"

namespace veltro::effects::ui {

// Silent until the core's winmm device is there to play through.
WindowsSoundDevice::WindowsSoundDevice() : WindowsSoundDevice(nullptr) {}

WindowsSoundDevice::WindowsSoundDevice(std::unique_ptr<SoundDevice> output) : output_(std::move(output)) {
    clock_.start();
}

WindowsSoundDevice::~WindowsSoundDevice() { stop(); }

std::int64_t WindowsSoundDevice::nowMs() { return clock_.elapsed(); }

void WindowsSoundDevice::play(const std::filesystem::path& wave, bool loop) {
    if (output_) output_->play(wave, loop);
}

void WindowsSoundDevice::stop() {
    if (output_) output_->stop();
}

void WindowsSoundDevice::waitMs(std::int64_t milliseconds) { waitWithTimersHeld(milliseconds); }

} // namespace veltro::effects::ui
