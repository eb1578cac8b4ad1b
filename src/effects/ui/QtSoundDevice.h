#pragma once

#include "effects/SoundEffects.h"
#include "effects/ui/TimerHold.h"

#include <QElapsedTimer>
#include <QSoundEffect>

#include <map>
#include <memory>
#include <string>

namespace veltro::effects::ui {

// PlaySfx's output through Qt Multimedia. Each wave is decoded once and kept, so a hover beep
// starts at once the second time. With no audio device Qt stays silent; PlaySfx's own
// bookkeeping of each wave's length keeps every rule working regardless.
class QtSoundDevice : public SoundDevice {
public:
    QtSoundDevice();
    ~QtSoundDevice() override;

    std::int64_t nowMs() override;
    void play(const std::filesystem::path& wave, bool loop) override;
    void stop() override;
    void waitMs(std::int64_t milliseconds) override;

private:
    QElapsedTimer clock_;
    std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
    QSoundEffect* current_ = nullptr;
};

} // namespace veltro::effects::ui
