// The program's sound effects, synthesised here: 16-bit mono PCM at 22050 Hz.

#include "Generators.h"

#include "effects/AssetPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace assetgen {
namespace {

namespace names = veltro::assets;
constexpr int kRate = 22050;
constexpr double kTau = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

int samplesFor(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

// Attack and release ramps keep every sound free of clicks at its edges.
double envelope(int i, int count, double attack, double release) {
  const double t = static_cast<double>(i) / kRate;
  const double left = static_cast<double>(count - i) / kRate;
  double gain = 1.0;
  if (attack > 0 && t < attack) gain *= t / attack;
  if (release > 0 && left < release) gain *= left / release;
  return gain;
}

// A tone gliding exponentially from one frequency to another, with a few harmonics for the
// bright, electronic colour of the style. Added into out at the given start time.
void tone(Samples& out, double start, double seconds, double fromHz, double toHz, double level,
          double attack = 0.004, double release = 0.02, double brightness = 0.25) {
  const int first = samplesFor(start);
  const int count = samplesFor(seconds);
  if (out.size() < static_cast<std::size_t>(first + count)) out.resize(first + count, 0.0);
  double phase = 0.0;
  for (int i = 0; i < count; ++i) {
    const double u = static_cast<double>(i) / count;
    const double hz = fromHz * std::pow(toHz / fromHz, u);
    phase += kTau * hz / kRate;
    const double voice = std::sin(phase) + brightness * std::sin(3 * phase) / 3.0 +
                         brightness * 0.5 * std::sin(5 * phase) / 5.0;
    out[static_cast<std::size_t>(first + i)] += level * voice * envelope(i, count, attack, release);
  }
}

void decayingTone(Samples& out, double start, double seconds, double hz, double level,
                  double decayPerSecond) {
  const int first = samplesFor(start);
  const int count = samplesFor(seconds);
  if (out.size() < static_cast<std::size_t>(first + count)) out.resize(first + count, 0.0);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[static_cast<std::size_t>(first + i)] +=
        level * std::sin(kTau * hz * t) * std::exp(-decayPerSecond * t) *
        envelope(i, count, 0.0008, 0.004);
  }
}

std::string waveFile(const Samples& samples) {
  auto put16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  auto put32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string file = "RIFF";
  put32(file, 36 + dataBytes);
  file += "WAVEfmt ";
  put32(file, 16);
  put16(file, 1); // PCM
  put16(file, 1); // mono
  put32(file, kRate);
  put32(file, kRate * 2);
  put16(file, 2);
  put16(file, 16);
  file += "data";
  put32(file, dataBytes);
  for (double sample : samples) {
    const double clamped = std::clamp(sample, -1.0, 1.0);
    put16(file, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767))));
  }
  return file;
}

Samples click() {
  Samples s;
  decayingTone(s, 0.0, 0.035, 2400, 0.45, 120);
  decayingTone(s, 0.0, 0.035, 1200, 0.25, 90);
  return s;
}

Samples overBeep() {
  Samples s;
  tone(s, 0.0, 0.07, 1760, 1760, 0.4, 0.003, 0.025, 0.15);
  return s;
}

Samples execute() {
  Samples s;
  const double notes[] = {988, 1319, 1760};
  for (int i = 0; i < 3; ++i) tone(s, i * 0.055, 0.045, notes[i], notes[i] * 1.02, 0.42);
  return s;
}

Samples commandBeep() {
  Samples s;
  tone(s, 0.0, 0.075, 1175, 1175, 0.45);
  tone(s, 0.08, 0.075, 1568, 1568, 0.45);
  return s;
}

Samples backgroundBeep() {
  Samples s;
  tone(s, 0.0, 0.11, 880, 1100, 0.3, 0.006, 0.05, 0.1);
  return s;
}

Samples question() {
  Samples s;
  tone(s, 0.0, 0.12, 784, 784, 0.42);
  tone(s, 0.14, 0.21, 880, 1320, 0.42, 0.005, 0.05);
  return s;
}

Samples systemsOnline() {
  Samples s;
  const double notes[] = {523.25, 659.25, 783.99, 1046.5, 1318.5};
  for (int i = 0; i < 5; ++i) tone(s, i * 0.07, 0.09, notes[i], notes[i], 0.3);
  // The closing chord shimmers a little.
  const int first = samplesFor(0.35);
  const int count = samplesFor(0.45);
  s.resize(static_cast<std::size_t>(first + count), 0.0);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double shimmer = 0.75 + 0.25 * std::sin(kTau * 9 * t);
    const double chord = std::sin(kTau * 1046.5 * t) + std::sin(kTau * 1318.5 * t) * 0.8 +
                         std::sin(kTau * 1568.0 * t) * 0.6;
    s[static_cast<std::size_t>(first + i)] +=
        0.16 * chord * shimmer * envelope(i, count, 0.01, 0.25);
  }
  return s;
}

Samples shutDown() {
  Samples s;
  // Power winding down: a falling sweep with a detuned twin, fading out.
  tone(s, 0.0, 0.9, 1400, 110, 0.38, 0.005, 0.35, 0.35);
  tone(s, 0.0, 0.9, 1410, 108, 0.18, 0.005, 0.35, 0.1);
  return s;
}

Samples criticalError() {
  Samples s;
  for (int i = 0; i < 3; ++i) tone(s, i * 0.3, 0.28, 500, 1100, 0.45, 0.01, 0.03, 0.9);
  return s;
}

// A data chatter that loops: blips of 40 ms, each a whole number of cycles long and starting
// at phase zero, over a drone that also fits whole cycles into every blip, so the sound has
// no edge where it wraps around.
Samples scroll() {
  constexpr int kBlip = kRate / 25; // 882 samples: any multiple of 25 Hz fits exactly
  constexpr int kBlips = 20;
  const int steps[kBlips] = {40, 52, 36, 60, 44, 68, 48, 56, 34, 64,
                             42, 58, 38, 66, 50, 54, 46, 62, 40, 70};
  Samples s(static_cast<std::size_t>(kBlip * kBlips), 0.0);
  for (int b = 0; b < kBlips; ++b) {
    const double hz = steps[b] * 25.0;
    for (int i = 0; i < kBlip; ++i) {
      const double u = static_cast<double>(i) / kBlip;
      const double t = static_cast<double>(i) / kRate;
      const double swell = 0.7 + 0.3 * std::pow(std::sin(std::numbers::pi * u), 2);
      s[static_cast<std::size_t>(b * kBlip + i)] =
          0.22 * swell * std::sin(kTau * hz * t) + 0.08 * std::sin(kTau * 100.0 * t);
    }
  }
  return s;
}

} // namespace

void writeSounds(Output& out) {
  out.bytes(names::kClick, waveFile(click()));
  out.bytes(names::kOverBeep, waveFile(overBeep()));
  out.bytes(names::kExecute, waveFile(execute()));
  out.bytes(names::kCommandBeep, waveFile(commandBeep()));
  out.bytes(names::kBackgroundBeep, waveFile(backgroundBeep()));
  out.bytes(names::kQuestion, waveFile(question()));
  out.bytes(names::kSystemsOnline, waveFile(systemsOnline()));
  out.bytes(names::kShutDown, waveFile(shutDown()));
  out.bytes(names::kCriticalError, waveFile(criticalError()));
  out.bytes(names::kScroll, waveFile(scroll()));
}

} // namespace assetgen
