#include "effects/WinmmSoundDevice.h"

#include <windows.h>
#include <mmsystem.h>

namespace veltro::effects {

WinmmSoundDevice::WinmmSoundDevice(std::function<void(std::int64_t)> wait) : wait_(std::move(wait)) {}

WinmmSoundDevice::~WinmmSoundDevice() { stop(); }

std::int64_t WinmmSoundDevice::nowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void WinmmSoundDevice::play(const std::filesystem::path& wave, bool loop) {
    // SND_NODEFAULT: a wave that cannot be played leaves the program silent instead of ringing
    // the system's default sound. PlaySoundW replaces whatever plays by itself.
    DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;
    if (loop) flags |= SND_LOOP;
    lastAnswer_ = PlaySoundW(wave.c_str(), nullptr, flags) != FALSE;
}

void WinmmSoundDevice::stop() { lastAnswer_ = PlaySoundW(nullptr, nullptr, 0) != FALSE; }

void WinmmSoundDevice::waitMs(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    if (wait_) {
        wait_(milliseconds);
        return;
    }
    Sleep(static_cast<DWORD>(milliseconds));
}

} // namespace veltro::effects
