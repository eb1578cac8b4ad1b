#include "effects/SoundEffects.h"

#include "platform/NativePath.h"

#include <array>
#include <fstream>
#include <string>

namespace veltro::effects {

namespace {

std::uint32_t littleEndian(const char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

} // namespace

std::optional<std::int64_t> waveDurationMs(const std::filesystem::path& wave) {
    std::ifstream in(wave, std::ios::binary);
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), riff.size()) || std::string(riff.data(), 4) != "RIFF" ||
        std::string(riff.data() + 8, 4) != "WAVE")
        return std::nullopt;
    std::uint32_t bytesPerSecond = 0;
    std::array<char, 8> chunk{};
    while (in.read(chunk.data(), chunk.size())) {
        const std::string id(chunk.data(), 4);
        const std::uint32_t size = littleEndian(chunk.data() + 4, 4);
        if (id == "fmt ") {
            std::array<char, 16> format{};
            if (size < format.size() || !in.read(format.data(), format.size())) return std::nullopt;
            if (littleEndian(format.data(), 2) != 1) return std::nullopt; // PCM only
            bytesPerSecond = littleEndian(format.data() + 8, 4);
            in.seekg(size - format.size() + (size & 1), std::ios::cur);
        } else if (id == "data") {
            if (bytesPerSecond == 0) return std::nullopt;
            return static_cast<std::int64_t>(size) * 1000 / bytesPerSecond;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return std::nullopt;
}

SoundEffects::SoundEffects(SoundDevice& device, std::function<bool()> soundFX)
    : device_(device), soundFX_(std::move(soundFX)) {}

bool SoundEffects::playing() {
    if (!current_) return false;
    if (current_->loop) return true;
    return device_.nowMs() - current_->startedMs < current_->durationMs;
}

std::int32_t SoundEffects::PlaySfx(std::string_view path, const void* /*module*/,
                                   std::uint32_t flags) {
    if (!soundFX_()) return 0;
    if ((flags & SND_NOSTOP) && playing()) return 0;

    // Any call that gets this far ends the current sound, even when its own file cannot be
    // played: a loop must never outlive the request that was meant to replace it.
    if (current_) {
        device_.stop();
        current_.reset();
    }
    const std::filesystem::path wave = nativePath(path);
    const std::optional<std::int64_t> duration = waveDurationMs(wave);
    if (!duration) return 0;

    const bool async = (flags & SND_ASYNC) != 0;
    // A loop only makes sense in the background; a synchronous loop would never return.
    const bool loop = async && (flags & SND_LOOP) != 0;
    device_.play(wave, loop);
    current_ = Current{device_.nowMs(), *duration, loop};
    if (async) return 0;
    // The wait is the wave's own length, so a silent device can never hold the program up
    // for longer. Timers may fire meanwhile; their no-stop sounds see this one playing.
    device_.waitMs(*duration);
    return 0;
}

} // namespace veltro::effects
