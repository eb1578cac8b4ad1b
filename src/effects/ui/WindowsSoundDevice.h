#pragma once

#include "effects/SoundEffects.h"

#include <QElapsedTimer>

#include <memory>

namespace veltro::effects::ui {

// PlaySfx's output on Windows, where the program has no Qt Multimedia: the sound itself goes
// through `output` (winmm's PlaySound, the call the program's sound flags were made for); the
// wait of a synchronous sound runs the event loop with the timers held, as on Linux, so the
// windows keep drawing. With no output the program is silent and every rule still holds.
class WindowsSoundDevice final : public SoundDevice {
public:
    // The program's own output.
    WindowsSoundDevice();
    explicit WindowsSoundDevice(std::unique_ptr<SoundDevice> output);
    ~WindowsSoundDevice() override;

    std::int64_t nowMs() override;
    void play(const std::filesystem::path& wave, bool loop) override;
    void stop() override;
    void waitMs(std::int64_t milliseconds) override;

private:
    std::unique_ptr<SoundDevice> output_;
    QElapsedTimer clock_;
};

} // namespace veltro::effects::ui
