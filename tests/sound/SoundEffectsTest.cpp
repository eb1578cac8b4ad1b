/*
 * Tests PlaySfx against a fake device whose clock moves only when a test or a synchronous wait
 * moves it, so a sound's end is decided purely by the wave lengths made in SetUp. Each test plays
 * sounds with some mix of flags, then checks the device's log of calls, its clock and playing().
 * The last test checks waveDurationMs on its own, against a table of good and broken wave files.
 */
#include "effects/SoundEffects.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::effects;

namespace {

// A device that records what PlaySfx asks of it; its clock moves only when told to, or by
// the wait of a synchronous sound.
class RecordingDevice : public SoundDevice {
public:
    // Starting the clock at 5000 lets tests tell apart "no wait happened" (still 5000) from a
    // synchronous wait (5000 + 900 = 5900 for ShutDown.wav).
    std::int64_t now = 5000;
    std::vector<std::string> calls;

    std::int64_t nowMs() override { return now; }
    void play(const fs::path& wave, bool loop) override {
        // Only the file name is logged, so the expected logs do not depend on the temporary
        // folder.
        calls.push_back((loop ? "loop " : "play ") + wave.filename().string());
    }
    void stop() override { calls.push_back("stop"); }
    void waitMs(std::int64_t milliseconds) override {
        calls.push_back("wait " + std::to_string(milliseconds));
        // Advancing the clock here is what makes a synchronously played sound count as over once
        // PlaySfx returns.
        now += milliseconds;
    }
};

// Lowest byte first; le(16, 4) gives the bytes 0x10, 0, 0, 0.
std::string le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A PCM wave of the given length: 8000 samples a second, 8 bits, mono. An extra chunk before
// the format, as some editors write, must not confuse the reader.
std::string waveBytes(int milliseconds, std::uint16_t format = 1) {
    // At 8000 one-byte samples a second each millisecond is 8 bytes, so waveBytes(40) carries 320
    // data bytes.
    const std::uint32_t data = static_cast<std::uint32_t>(milliseconds) * 8;
    std::string body = "WAVE";
    // A LIST chunk whose 4-byte payload is just "INFO".
    body += "LIST" + le(4, 4) + "INFO";
    // Format tag (1 is PCM, anything else should be refused), 1 channel, 8000 samples a second,
    // 8000 bytes a second, 1-byte blocks, 8 bits a sample.
    body += "fmt " + le(16, 4) + le(format, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) +
            le(8, 2);
    // 0x80 is the midpoint of unsigned 8-bit PCM, so the data is silence.
    body += "data" + le(data, 4) + std::string(data, '\x80');
    // The RIFF size counts every byte after the size field itself.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

class PlaySfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lengths written here (40, 70, 800, 110 and 900 ms) are the durations the tests'
        // clock arithmetic relies on.
        program = veltro::test::makeTempDir("program");
        fs::create_directories(program / "Sfx");
        veltro::test::writeFile(program / "Sfx/Click.wav", waveBytes(40));
        veltro::test::writeFile(program / "Sfx/OverBeep.wav", waveBytes(70));
        veltro::test::writeFile(program / "Sfx/Scroll.wav", waveBytes(800));
        veltro::test::writeFile(program / "Sfx/BackgroundBeep.wav", waveBytes(110));
        veltro::test::writeFile(program / "Sfx/ShutDown.wav", waveBytes(900));
    }

    // The program's own way of naming a sound: program folder + "\Sfx\" + file.
    std::string sfx(const std::string& file) const { return program.string() + "\\Sfx\\" + file; }

    std::int32_t play(const std::string& file, std::uint32_t flags) {
        // SND_FILENAME is always added and no module handle is passed, so every test names its
        // sound by path.
        return sounds.PlaySfx(sfx(file), nullptr, SND_FILENAME | flags);
    }

    fs::path program;
    bool soundFX = true;
    RecordingDevice device;
    // Declared after device and soundFX because members are built in declaration order; the lambda
    // reads soundFX at each call, so a test can switch sound off after construction.
    SoundEffects sounds{device, [this] { return soundFX; }};
};

TEST_F(PlaySfxTest, SoundSwitchedOffPlaysNothingAndReturnsAtOnce) {
    soundFX = false;
    // Every mode, the synchronous one included, must return 0 without touching the device or the
    // clock.
    for (std::uint32_t flags : {SND_ASYNC, SND_ASYNC | SND_NOSTOP, SND_ASYNC | SND_LOOP, SND_SYNC}) {
        EXPECT_EQ(play("ShutDown.wav", flags), 0);
    }
    EXPECT_EQ(device.calls, std::vector<std::string>{});
    EXPECT_EQ(device.now, 5000);
    EXPECT_FALSE(sounds.playing());
}

TEST_F(PlaySfxTest, NoStopSkipsWhileASoundPlaysAndPlaysOnceItHasEnded) {
    EXPECT_EQ(play("BackgroundBeep.wav", SND_ASYNC | SND_NOSTOP), 0);
    // At 109 ms the 110 ms beep is still playing, so the SND_NOSTOP request is skipped.
    device.now += 109;
    EXPECT_EQ(play("OverBeep.wav", SND_ASYNC | SND_NOSTOP), 0);
    EXPECT_EQ(device.calls, std::vector<std::string>{"play BackgroundBeep.wav"});

    device.now += 1; // the beep's 110 ms are over
    EXPECT_FALSE(sounds.playing());
    // The log shows a stop before the new play even though the beep had already ended by the
    // clock.
    play("OverBeep.wav", SND_ASYNC | SND_NOSTOP);
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"play BackgroundBeep.wav", "stop", "play OverBeep.wav"}));
}

TEST_F(PlaySfxTest, AsynchronousPlayReplacesThePlayingSound) {
    play("BackgroundBeep.wav", SND_ASYNC | SND_NOSTOP);
    device.now += 10;
    EXPECT_EQ(play("OverBeep.wav", SND_ASYNC), 0);
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"play BackgroundBeep.wav", "stop", "play OverBeep.wav"}));
    EXPECT_TRUE(sounds.playing());
}

TEST_F(PlaySfxTest, LoopRepeatsUntilAnotherSoundReplacesIt) {
    play("Scroll.wav", SND_ASYNC | SND_LOOP);
    // A looping sound has no end by time; only a replacement ends it.
    device.now += 60'000; // far past the wave's own 800 ms
    EXPECT_TRUE(sounds.playing());
    play("Click.wav", SND_ASYNC | SND_NOSTOP); // a click during the scrolling is skipped
    play("BackgroundBeep.wav", SND_ASYNC);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"loop Scroll.wav", "stop",
                                                      "play BackgroundBeep.wav"}));
    device.now += 110;
    EXPECT_FALSE(sounds.playing());
}

TEST_F(PlaySfxTest, SynchronousPlayReturnsOnlyAfterTheSoundHasPlayed) {
    play("Scroll.wav", SND_ASYNC | SND_LOOP);
    // The synchronous play stops the loop, plays, then waits the full 900 ms, moving the clock
    // from 5000 to 5900.
    EXPECT_EQ(play("ShutDown.wav", SND_SYNC), 0);
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"loop Scroll.wav", "stop", "play ShutDown.wav", "wait 900"}));
    EXPECT_EQ(device.now, 5900);
    EXPECT_FALSE(sounds.playing());
}

TEST_F(PlaySfxTest, LoopWithoutAsyncPlaysOnceAndWaits) {
    // Without SND_ASYNC the loop flag is ignored: the log shows "play", not "loop", followed by a
    // 40 ms wait.
    play("Click.wav", SND_SYNC | SND_LOOP);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"play Click.wav", "wait 40"}));
    EXPECT_FALSE(sounds.playing());
}

TEST_F(PlaySfxTest, MissingOrBrokenFileIsSilentButStillEndsTheLoop) {
    veltro::test::writeFile(program / "Sfx/Broken.wav", "RIFF....WAVEjunk");
    play("Scroll.wav", SND_ASYNC | SND_LOOP);
    EXPECT_EQ(play("Missing.wav", SND_ASYNC), 0);
    EXPECT_EQ(play("Broken.wav", SND_SYNC), 0);
    // Neither the missing nor the broken file reaches the device, yet the first of them still
    // stops the loop.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"loop Scroll.wav", "stop"}));
    EXPECT_EQ(device.now, 5000) << "nothing to wait for";
    EXPECT_FALSE(sounds.playing());
}

TEST_F(PlaySfxTest, ProgramPathsMatchTheFolderWhateverItsCase) {
    // The program still names the folder "Sfx", so the lookup must match the renamed "SFX".
    fs::rename(program / "Sfx", program / "SFX");
    play("Click.wav", SND_ASYNC);
    EXPECT_EQ(device.calls, std::vector<std::string>{"play Click.wav"});
}

TEST(WaveDuration, ReadsPcmHeadersAndRefusesEverythingElse) {
    const fs::path folder = veltro::test::makeTempDir("waves");
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> duration;
    };
    // The truncated case keeps 30 bytes: the 12-byte RIFF header, the 12-byte LIST chunk, "fmt "
    // and only two of its four size bytes.
    const Case cases[] = {
        {"pcm.wav", waveBytes(250), 250},
        {"empty-data.wav", waveBytes(0), 0},
        {"compressed.wav", waveBytes(250, 2), std::nullopt},
        {"not-riff.wav", "ID3\x04 some mp3 bytes", std::nullopt},
        {"truncated.wav", waveBytes(250).substr(0, 30), std::nullopt},
        {"empty.wav", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltro::test::writeFile(folder / c.name, c.bytes);
        EXPECT_EQ(waveDurationMs(folder / c.name), c.duration);
    }
    EXPECT_EQ(waveDurationMs(folder / "missing.wav"), std::nullopt);
}

} // namespace
