#pragma once

#include "effects/SoundFlags.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace veltro::effects {

// The audio output PlaySfx drives. The shell plays through Qt Multimedia; tests record.
//
// Whether a sound is still playing is never asked of the device: with no audio device Qt
// reports a sound as playing for ever. PlaySfx keeps its own account from the wave's length.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // A monotonic clock in milliseconds.
    virtual std::int64_t nowMs() = 0;
    // Starts the wave, replacing whatever plays; a looping wave repeats until stopped.
    virtual void play(const std::filesystem::path& wave, bool loop) = 0;
    virtual void stop() = 0;
    // Lets the given time pass before returning: the wait of a synchronous sound.
    virtual void waitMs(std::int64_t milliseconds) = 0;
};

// Playing time of a PCM wave file, from its header; nothing for a missing file or one that
// is not a wave we can play.
std::optional<std::int64_t> waveDurationMs(const std::filesystem::path& wave);

// PlaySfx with the wave player's four behaviours: asynchronous play that replaces the current
// sound, no-stop that plays nothing while a sound plays, looping until replaced, and
// synchronous play that returns when the sound has played. Nothing plays while the SoundFX
// flag is off, and a missing or unplayable file leaves the program silent.
class SoundEffects {
public:
    SoundEffects(SoundDevice& device, std::function<bool()> soundFX);

    // path: the program's backslash path of a wave file (program folder + "\Sfx\X.wav");
    // module: always none; flags: SND_* values. Always returns 0.
    std::int32_t PlaySfx(std::string_view path, const void* module, std::uint32_t flags);

    // A sound started by PlaySfx is still sounding (a loop until it is replaced).
    bool playing();

private:
    struct Current {
        std::int64_t startedMs;
        std::int64_t durationMs;
        bool loop;
    };

    SoundDevice& device_;
    std::function<bool()> soundFX_;
    std::optional<Current> current_;
};

} // namespace veltro::effects
