/*
 * Checks WindowsSoundDevice, which wraps another SoundDevice: play and stop go through to the
 * wrapped output. Its wait instead runs on the device's own clock with the program's timers held,
 * and is not passed to the output's waitMs. A 1 ms QTimer started beforehand counts any tick that
 * gets through during the 30 ms wait.
 */
#include "effects/SoundEffects.h"
#include "effects/ui/WindowsSoundDevice.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::effects;
using veltro::effects::ui::WindowsSoundDevice;

namespace {

// What reaches the output the device plays through; its own clock never moves.
class RecordingOutput final : public SoundDevice {
public:
    explicit RecordingOutput(std::vector<std::string>& calls) : calls_(calls) {}
    // Fixed at zero, so any time that passes in the test can only come from the device's own
    // clock.
    std::int64_t nowMs() override { return 0; }
    void play(const fs::path& wave, bool loop) override {
        // Records each call as "loop" or "play" plus only the file's name, so the checks stay
        // independent of the folder in the path.
        calls_.push_back((loop ? "loop " : "play ") + wave.filename().string());
    }
    void stop() override { calls_.push_back("stop"); }
    void waitMs(std::int64_t) override { calls_.push_back("output waited"); }

private:
    std::vector<std::string>& calls_;
};

} // namespace

TEST(WindowsSoundDevice, PlaysThroughItsOutputAndWaitsWithTheProgramsTimersHeld) {
    std::vector<std::string> calls;
    WindowsSoundDevice device(std::make_unique<RecordingOutput>(calls));
    int ticks = 0;
    QTimer figure;
    QObject::connect(&figure, &QTimer::timeout, [&] { ++ticks; });
    figure.start(1);

    device.play("C:\\Program\\Sfx\\Loop.wav", true);
    device.play("C:\\Program\\Sfx\\Beep.wav", false);
    const std::int64_t before = device.nowMs();
    device.waitMs(30);
    device.stop();

    // No "output waited" entry here: the device's wait never reached the wrapped output.
    EXPECT_EQ(calls, (std::vector<std::string>{"loop Loop.wav", "play Beep.wav", "stop"}));
    EXPECT_GE(device.nowMs() - before, 30) << "the wait lets the sound's time pass on the device's own clock";
    EXPECT_EQ(ticks, 0) << "a 1 ms timer ticked while a synchronous sound played";
}
