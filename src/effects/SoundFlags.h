#pragma once

#include <cstdint>

namespace veltro::effects {

// The flags PlaySfx takes, with the values of the Windows wave player so that a call reads the
// same on every platform. Every call names a file.
inline constexpr std::uint32_t SND_SYNC = 0x0;
inline constexpr std::uint32_t SND_ASYNC = 0x1;       // return at once; replaces a playing sound
inline constexpr std::uint32_t SND_LOOP = 0x8;        // with SND_ASYNC: repeat until replaced
inline constexpr std::uint32_t SND_NOSTOP = 0x10;     // play nothing while a sound is playing
inline constexpr std::uint32_t SND_FILENAME = 0x20000;

} // namespace veltro::effects
