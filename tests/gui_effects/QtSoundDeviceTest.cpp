#include "effects/SoundEffects.h"
#include "effects/SoundFlags.h"
#include "effects/ui/QtSoundDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace veltro::effects;
using veltro::effects::ui::QtSoundDevice;

// Heard on a sound server: scripts/test starts a PulseAudio server with a null sink and points
// PULSE_SERVER at it. The sink's monitor is recorded while the program plays, and the sound
// found in the recording must be as long as the wave. This waits for the sound itself, so it takes its real length.

namespace {

constexpr int kRecordRate = 8000;   // mono, 16 bits
constexpr int kSilence = 64;        // below this a sample is silence

std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The sink's monitor, or the reason there is none to listen to.
std::string soundServerProblem(QString& monitor) {
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (server.isEmpty()) return "PULSE_SERVER is not set, so there is no sound server to listen on (scripts/test starts one)";
    if (!run(QStringLiteral("pactl"), {QStringLiteral("info")}))
        return "the sound server " + server.toStdString() + " does not answer 'pactl info'";
    const std::optional<QString> sink = run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    if (!sink || sink->isEmpty()) return "the sound server " + server.toStdString() + " has no default sink";
    monitor = *sink + QStringLiteral(".monitor");
    return {};
}

// Records the monitor and measures the sound in it: from its first loud sample to its last.
// Everything runs on the program's event loop, which also feeds the sound to the server.
class Listener {
public:
    explicit Listener(const QString& monitor) {
        QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, [this] { take(); });
        recorder_.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=") + monitor, QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(kRecordRate),
                         QStringLiteral("--latency-msec=20")});
        started_ = recorder_.waitForStarted(5000);
    }
    ~Listener() {
        recorder_.kill();
        recorder_.waitForFinished(5000);
    }
    bool started() const { return started_; }

    // Runs the event loop until the sound has been followed by half a second of silence, or
    // the time is up. The recorder delivers every few milliseconds, silence included.
    void listenUntilQuiet(std::int64_t limitMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs && !(heard() && samples_ - last_ > kRecordRate / 2))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    bool heard() const { return first_ >= 0; }
    std::int64_t soundMs() const { return first_ < 0 ? 0 : (last_ - first_ + 1) * 1000 / kRecordRate; }

private:
    void take() {
        const QByteArray bytes = pending_ + recorder_.readAllStandardOutput();
        const qsizetype whole = bytes.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2) {
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                          static_cast<std::uint8_t>(bytes[i + 1]) << 8);
            if (std::abs(sample) > kSilence) {
                if (first_ < 0) first_ = samples_;
                last_ = samples_;
            }
            ++samples_;
        }
        pending_ = bytes.mid(whole);
    }

    QProcess recorder_;
    bool started_ = false;
    QByteArray pending_;
    std::int64_t samples_ = 0, first_ = -1, last_ = -1;
};

class HeardTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string problem = soundServerProblem(monitor);
        if (!problem.empty()) GTEST_SKIP() << problem;
        ASSERT_TRUE(waveDurationMs(wave)) << wave << " is not a wave the program can play";
        durationMs = *waveDurationMs(wave);
    }

    // The program's own start sound, as the build made it.
    const std::string programFolder = VELTRO_PROGRAM_DIR;
    const std::filesystem::path wave = std::filesystem::path(VELTRO_PROGRAM_DIR) / "Sfx" / "SystemsOnline.wav";
    QString monitor;
    std::int64_t durationMs = 0;
};

void expectTheWholeWave(const Listener& listener, std::int64_t durationMs) {
    ASSERT_TRUE(listener.heard()) << "nothing reached the sound server";
    // The wave may begin and end softly. A sound cut short is too short; one with a gap of
    // silence in it is too long (a busy machine may let the output run dry for a moment).
    EXPECT_GE(listener.soundMs(), durationMs * 8 / 10) << "of a wave of " << durationMs << " ms";
    EXPECT_LE(listener.soundMs(), durationMs + 150) << "of a wave of " << durationMs << " ms";
}

} // namespace

TEST_F(HeardTest, TheStartSoundReachesTheSoundServerWhole) {
    Listener listener(monitor);
    ASSERT_TRUE(listener.started()) << "parec could not be started";
    QtSoundDevice device;
    SoundEffects sounds(device, [] { return true; });
    sounds.PlaySfx(programFolder + "\\Sfx\\SystemsOnline.wav", nullptr, SND_ASYNC | SND_FILENAME);
    // The asynchronous sound plays while the program's event loop runs.
    listener.listenUntilQuiet(durationMs + 5000);
    expectTheWholeWave(listener, durationMs);
}

TEST_F(HeardTest, ASynchronousSoundHoldsTheTimersAndStillReachesTheServerWhole) {
    Listener listener(monitor);
    ASSERT_TRUE(listener.started()) << "parec could not be started";
    int ticks = 0;
    QTimer figure;
    QObject::connect(&figure, &QTimer::timeout, [&] { ++ticks; });
    figure.start(10);
    QtSoundDevice device;
    SoundEffects sounds(device, [] { return true; });
    sounds.PlaySfx(programFolder + "\\Sfx\\SystemsOnline.wav", nullptr, SND_SYNC | SND_FILENAME);
    EXPECT_EQ(ticks, 0) << "a 10 ms timer ticked while the synchronous sound played";
    listener.listenUntilQuiet(durationMs + 3000);
    expectTheWholeWave(listener, durationMs);
}
