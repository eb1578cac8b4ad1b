#pragma once

#include "effects/SoundEffects.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace veltro::effects {

// PlaySfx's output on Windows: winmm's wave player, PlaySoundW, the call the program's sound
// flags were made for. Every wave is started asynchronously (a new one replaces the playing one,
// a loop repeats until stopped); the wait of a synchronous sound is the caller's, so a program
// with windows can go on drawing while it holds still.
//
// Built for Windows only.
class WinmmSoundDevice final : public SoundDevice {
public:
    // `wait` lets the given milliseconds pass; by default the thread sleeps, as PlaySound's own
    // synchronous play blocks it.
    explicit WinmmSoundDevice(std::function<void(std::int64_t)> wait = {});
    ~WinmmSoundDevice() override;
    WinmmSoundDevice(const WinmmSoundDevice&) = delete;
    WinmmSoundDevice& operator=(const WinmmSoundDevice&) = delete;

    std::int64_t nowMs() override;
    void play(const std::filesystem::path& wave, bool loop) override;
    void stop() override;
    void waitMs(std::int64_t milliseconds) override;

    // What the wave player answered to the last play or stop: false when it could not start the
    // sound. (Wine's asynchronous play answers true for a missing file too.) PlaySfx ignores it,
    // as the program does; it is there for the tests.
    bool lastAnswer() const { return lastAnswer_; }

private:
    std::function<void(std::int64_t)> wait_;
    bool lastAnswer_ = true;
};

} // namespace veltro::effects
