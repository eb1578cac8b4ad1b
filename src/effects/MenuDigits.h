#pragma once

#include <array>
#include <optional>
#include <string>

namespace veltro::effects {

inline constexpr int kDigitColumns = 7;

// The random numbers the digits draw; tests script them.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    virtual double next() = 0;   // uniform in [0, 1)
};

class ClockSeededRandom final : public RandomSource {
public:
    ClockSeededRandom();
    void reseedFromClock() override;
    double next() override;

private:
    unsigned long long state_;
};

// One Digits_Timer tick of the main menu: each column changes with one chance in two to a
// number from 1 to 1000000; a change of column 0 comes with a quiet beep.
struct DigitsTick {
    std::array<std::optional<std::string>, kDigitColumns> texts;
    bool beep = false;
};

DigitsTick digitsTick(RandomSource& random);

} // namespace veltro::effects
