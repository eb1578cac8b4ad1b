/*
 * Forwards play and stop to the owned output whenever one was given, while time and waiting stay
 * here: nowMs reads a clock started at construction, and waitMs runs the event loop with the
 * timers held instead of blocking in the output.
 */
#include "effects/ui/WindowsSoundDevice.h"

#include "effects/WinmmSoundDevice.h"
#include "effects/ui/TimerHold.h"

namespace veltro::effects::ui {

// The wave player's own wait is never used: the event loop waits instead (waitMs).
WindowsSoundDevice::WindowsSoundDevice() : WindowsSoundDevice(std::make_unique<WinmmSoundDevice>()) {}

WindowsSoundDevice::WindowsSoundDevice(std::unique_ptr<SoundDevice> output) : output_(std::move(output)) {
    clock_.start();
}

// Stopping in the destructor ends a sound still playing before the output it belongs to is
// destroyed.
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
