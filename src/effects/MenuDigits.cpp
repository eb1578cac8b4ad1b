/*
 * Draws one tick of the main menu's random digit columns from a RandomSource, by default a
 * clock-seeded xorshift generator.
 */
#include "effects/MenuDigits.h"

#include <chrono>
#include <cmath>

namespace veltro::effects {

ClockSeededRandom::ClockSeededRandom() { reseedFromClock(); }

void ClockSeededRandom::reseedFromClock() {
    // Setting the low bit keeps the state non-zero; an all-zero state would stay zero for ever.
    state_ = static_cast<unsigned long long>(
                 std::chrono::steady_clock::now().time_since_epoch().count()) |
             1u;
}

double ClockSeededRandom::next() {
    // xorshift64*: plenty for decoration, and cheap enough for a timer tick.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const unsigned long long r = state_ * 2685821657736338717ull;
    return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

DigitsTick digitsTick(RandomSource& random) {
    DigitsTick tick;
    random.reseedFromClock();
    for (int i = 0; i < kDigitColumns; ++i) {
        // Skips the column when the draw is below 0.5.
        if (static_cast<int>(random.next() * 2) == 0) continue;
        // A draw of 0 gives 1, and a draw of 0.5 gives 500000.5, rounded to 500001.
        const long long value = std::llround(random.next() * 999999.0 + 1.0);
        tick.texts[static_cast<std::size_t>(i)] = std::to_string(value);
        if (i == 0) tick.beep = true;
    }
    return tick;
}

} // namespace veltro::effects
