// Windows' own wave player behind PlaySfx. Under Wine (scripts/test) the sound goes to the null
// sink of the test's PulseAudio server; the test listens to it through the system's wave input,
// whose default source there is that sink's monitor.

#ifdef _WIN32

#include "effects/SoundEffects.h"
#include "effects/SoundFlags.h"
#include "effects/WinmmSoundDevice.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::effects;

namespace {

constexpr int kRecordRate = 8000; // mono, 16 bits
constexpr int kSilence = 64;      // below this a sample is silence
constexpr int kBufferSamples = kRecordRate / 20;

std::string le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A loud 440 Hz tone of the given length: 22050 samples a second, 16 bits, mono.
std::string toneWave(int milliseconds) {
    constexpr std::uint32_t rate = 22050;
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
    std::string data;
    for (std::uint32_t i = 0; i < samples; ++i)
        data += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(
                       12000 * std::sin(2 * 3.14159265358979 * 440 * i / rate))),
                   2);
    std::string body = "WAVE";
    body += "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2);
    body += "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Records the default wave input and measures the sound in it, from its first loud sample to
// its last. Buffers of 50 ms go round, each handed back as soon as it is full.
class Listener {
public:
    Listener() {
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = kRecordRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = kRecordRate * 2;
        opened_ = waveInOpen(&input_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event_), 0,
                             CALLBACK_EVENT) == MMSYSERR_NOERROR;
        if (!opened_) return;
        for (std::size_t i = 0; i < headers_.size(); ++i) {
            samples_[i].resize(kBufferSamples);
            headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            headers_[i].dwBufferLength = kBufferSamples * 2;
            waveInPrepareHeader(input_, &headers_[i], sizeof(WAVEHDR));
            waveInAddBuffer(input_, &headers_[i], sizeof(WAVEHDR));
        }
        opened_ = waveInStart(input_) == MMSYSERR_NOERROR;
    }
    ~Listener() {
        if (input_ != nullptr) {
            waveInReset(input_);
            for (WAVEHDR& header : headers_) waveInUnprepareHeader(input_, &header, sizeof(WAVEHDR));
            waveInClose(input_);
        }
        CloseHandle(event_);
    }
    bool opened() const { return opened_; }

    // Waits until the first recorded buffer is back: Wine's capture from the sound server starts
    // a while after waveInStart on a busy machine, and a short sound played before then is lost.
    bool recording(DWORD limitMs) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (GetTickCount64() < end) {
            take();
            if (count_ > 0) return true;
            WaitForSingleObject(event_, 100);
        }
        return false;
    }

    // Takes what was recorded until the sound has been followed by half a second of silence, or
    // the time is up. Returns true when it fell quiet.
    bool listenUntilQuiet(DWORD limitMs) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (GetTickCount64() < end) {
            take();
            if (heard() && count_ - last_ > kRecordRate / 2) return true;
            WaitForSingleObject(event_, 100);
        }
        return false;
    }
    // Takes what was recorded until `milliseconds` of sound have been heard, or the time is up.
    bool listenUntilHeardFor(std::int64_t milliseconds, DWORD limitMs) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (GetTickCount64() < end) {
            take();
            if (soundMs() >= milliseconds) return true;
            WaitForSingleObject(event_, 100);
        }
        return false;
    }

    bool heard() const { return first_ >= 0; }
    std::int64_t soundMs() const { return first_ < 0 ? 0 : (last_ - first_ + 1) * 1000 / kRecordRate; }
    // Where the recording is now, in samples.
    std::int64_t position() const { return count_; }
    std::int64_t lastLoud() const { return last_; }

private:
    // Buffers come back full in the order they were given; each goes round again at once.
    void take() {
        while (headers_[next_].dwFlags & WHDR_DONE) {
            WAVEHDR& header = headers_[next_];
            const std::vector<std::int16_t>& samples = samples_[next_];
            for (DWORD s = 0; s < header.dwBytesRecorded / 2; ++s) {
                if (std::abs(samples[s]) > kSilence) {
                    if (first_ < 0) first_ = count_;
                    last_ = count_;
                }
                ++count_;
            }
            header.dwFlags &= ~WHDR_DONE;
            waveInAddBuffer(input_, &header, sizeof(WAVEHDR));
            next_ = (next_ + 1) % headers_.size();
        }
    }

    HANDLE event_ = nullptr;
    HWAVEIN input_ = nullptr;
    bool opened_ = false;
    std::array<WAVEHDR, 16> headers_{};
    std::array<std::vector<std::int16_t>, 16> samples_;
    std::size_t next_ = 0;
    std::int64_t count_ = 0, first_ = -1, last_ = -1;
};

class WinmmSoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = veltro::test::makeTempDir("sfx");
        veltro::test::writeFile(folder / "Tone.wav", toneWave(600));
        veltro::test::writeFile(folder / "Beep.wav", toneWave(200));
    }
    // The program's way of naming a sound: its folder, then a backslash and the file.
    std::string sfx(const std::string& file) const { return folder.string() + "\\" + file; }

    fs::path folder;
};

// Listening needs the test's sound server; on a Windows without it the wave input is whatever
// microphone the machine has.
class HeardTest : public WinmmSoundDeviceTest {
protected:
    void SetUp() override {
        WinmmSoundDeviceTest::SetUp();
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "PULSE_SERVER is not set, so there is no sound server to listen on (scripts/test "
                            "starts one and runs this under Wine)";
    }
};

} // namespace

TEST_F(WinmmSoundDeviceTest, ASynchronousSoundWaitsTheWavesLengthThroughTheGivenWait) {
    std::vector<std::int64_t> waits;
    WinmmSoundDevice device([&](std::int64_t ms) { waits.push_back(ms); });
    SoundEffects sounds(device, [] { return true; });
    sounds.PlaySfx(sfx("Beep.wav"), nullptr, SND_FILENAME | SND_SYNC);
    EXPECT_EQ(waits, std::vector<std::int64_t>{200});
    device.stop();
    EXPECT_TRUE(device.lastAnswer());
}

TEST_F(HeardTest, AnAsynchronousSoundReachesTheSoundServerAndEndsByItself) {
    Listener listener;
    ASSERT_TRUE(listener.opened()) << "the wave input could not be opened";
    ASSERT_TRUE(listener.recording(10000)) << "the wave input opened but recorded nothing";
    WinmmSoundDevice device;
    SoundEffects sounds(device, [] { return true; });
    sounds.PlaySfx(sfx("Tone.wav"), nullptr, SND_FILENAME | SND_ASYNC);
    EXPECT_TRUE(device.lastAnswer());
    EXPECT_TRUE(listener.listenUntilQuiet(10000)) << "nothing was heard, or it never ended";
    EXPECT_TRUE(listener.heard()) << "nothing reached the sound server";
    // How long it sounded is not judged: on a busy machine Wine feeds the server in bursts, with
    // gaps and losses, so only a machine at rest would hear the wave's own 600 ms.
}

TEST_F(HeardTest, ALoopPlaysOnUntilStoppedAndThenFallsSilent) {
    Listener listener;
    ASSERT_TRUE(listener.opened()) << "the wave input could not be opened";
    ASSERT_TRUE(listener.recording(10000)) << "the wave input opened but recorded nothing";
    WinmmSoundDevice device;
    SoundEffects sounds(device, [] { return true; });
    sounds.PlaySfx(sfx("Beep.wav"), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP);
    ASSERT_TRUE(listener.listenUntilHeardFor(3 * 200, 10000)) << "the loop did not go on past its wave";
    EXPECT_TRUE(sounds.playing());
    const std::int64_t stoppedAt = listener.position();
    sounds.PlaySfx(sfx("Missing.wav"), nullptr, SND_FILENAME | SND_ASYNC); // replaces it with nothing
    EXPECT_FALSE(sounds.playing());
    EXPECT_TRUE(listener.listenUntilQuiet(10000)) << "the loop went on after it was replaced";
    EXPECT_LT(listener.lastLoud() - stoppedAt, kRecordRate) << "a second of sound after the stop";
}

#endif
