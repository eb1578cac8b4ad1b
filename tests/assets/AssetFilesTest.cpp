// The program folder after a build: every picture, frame, sound and framework file the program
// loads is there under its exact name, in its format and size.

#include "effects/HoverHighlight.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every path the tests read is taken relative to this program folder, given as a macro.
const fs::path kProgram = VELTRO_PROGRAM_DIR;

// Little-endian readers, as BMP, ICO and WAV store their numbers: bytes 0x34 0x12 give 0x1234.
// b.at throws std::out_of_range on a short file instead of reading past its end.
std::uint32_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b.at(at)) | static_cast<std::uint8_t>(b.at(at + 1)) << 8;
}
std::uint32_t u32(const std::string& b, std::size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}
// Big-endian, as JPEG segment lengths and frame sizes are stored.
std::uint32_t u16be(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b.at(at)) << 8 | static_cast<std::uint8_t>(b.at(at + 1));
}

// An uncompressed Windows bitmap, 8 or 24 bits a pixel, read back to RGB.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 0;
  // The whole file; rgb() reads the header fields and pixels from it on each call.
  std::string bytes;
  // Rows are stored bottom-up and padded to four bytes. With width 33 at 24 bits the stride is
  // ((33*24+31)/32)*4 = 100 bytes, 99 of pixels and 1 of padding, and row y lies height-1-y
  // strides past the pixel-data offset kept at byte 10. x and y must lie inside the picture, as
  // nothing here checks them.
  std::uint32_t rgb(int x, int y) const {
    const std::uint32_t offset = u32(bytes, 10);
    const std::uint32_t stride = ((static_cast<std::uint32_t>(width) * bits + 31) / 32) * 4;
    const std::size_t row = offset + stride * static_cast<std::uint32_t>(height - 1 - y);
    // 24-bit pixels are stored blue, green, red and are reassembled here as 0xRRGGBB.
    if (bits == 24) {
      const std::size_t at = row + static_cast<std::size_t>(x) * 3;
      return static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
             static_cast<std::uint8_t>(bytes[at + 1]) << 8 | static_cast<std::uint8_t>(bytes[at]);
    }
    const std::size_t index = static_cast<std::uint8_t>(bytes[row + static_cast<std::size_t>(x)]);
    // An 8-bit pixel is a palette index. The palette follows the 14-byte file header and the info
    // header, whose own size is at byte 14, with four bytes (blue, green, red, unused) per entry.
    const std::size_t entry = 14 + u32(bytes, 14) + index * 4;
    return static_cast<std::uint8_t>(bytes[entry + 2]) << 16 |
           static_cast<std::uint8_t>(bytes[entry + 1]) << 8 | static_cast<std::uint8_t>(bytes[entry]);
  }
};

// Rejects a file that is shorter than 54 bytes, lacks "BM", is compressed (byte 30 nonzero), or is
// shorter than the pixel offset plus stride times height. Width, height and bit count come from
// bytes 18, 22 and 28.
Bitmap readBitmap(const fs::path& path) {
  Bitmap bmp;
  bmp.bytes = veltro::test::readFile(path);
  const std::string& b = bmp.bytes;
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0) throw std::runtime_error("not a BMP");
  if (u32(b, 30) != 0) throw std::runtime_error("compressed BMP");
  bmp.width = static_cast<int>(u32(b, 18));
  bmp.height = static_cast<int>(u32(b, 22));
  bmp.bits = static_cast<int>(u16(b, 28));
  const std::uint32_t stride = ((static_cast<std::uint32_t>(bmp.width) * bmp.bits + 31) / 32) * 4;
  if (b.size() < u32(b, 10) + stride * static_cast<std::uint32_t>(bmp.height))
    throw std::runtime_error("truncated BMP");
  return bmp;
}

struct JpegSize {
  int width = 0;
  int height = 0;
};

// Walks the segments after the FFD8 start marker. Each segment is FF, a marker byte and a two-byte
// length that counts itself, so the next one starts 2 + length bytes on. The first SOF0, SOF1 or
// SOF2 frame header gives the height at +5 and the width at +7, after its one-byte precision.
JpegSize readJpegSize(const fs::path& path) {
  const std::string b = veltro::test::readFile(path);
  if (b.size() < 4 || u16be(b, 0) != 0xFFD8) throw std::runtime_error("not a JPEG");
  std::size_t at = 2;
  while (at + 9 < b.size()) {
    if (static_cast<std::uint8_t>(b[at]) != 0xFF) throw std::runtime_error("broken JPEG");
    const unsigned marker = static_cast<std::uint8_t>(b[at + 1]);
    // Other segments, such as tables and comments, are skipped by their length.
    if (marker >= 0xC0 && marker <= 0xC2)
      return {static_cast<int>(u16be(b, at + 7)), static_cast<int>(u16be(b, at + 5))};
    at += 2 + u16be(b, at + 2);
  }
  throw std::runtime_error("JPEG without a frame header");
}

// Holds only 16-bit PCM, with samples interleaved over the channels.
struct Wave {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<std::int16_t> samples;
  // Sample count divided by rate and by channels: 4410 mono samples at 22050 Hz give 0.2 s.
  double seconds() const { return static_cast<double>(samples.size()) / rate / channels; }
};

Wave readWave(const fs::path& path) {
  const std::string b = veltro::test::readFile(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error("not a RIFF wave");
  // The RIFF size counts everything after its own 8 header bytes, so any truncated or padded file
  // fails here.
  if (u32(b, 4) != b.size() - 8) throw std::runtime_error("RIFF size does not match the file");
  Wave wave;
  bool format = false;
  // Each chunk has a 4-byte id, a 32-bit size and its payload; ids other than fmt and data are
  // skipped.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = u32(b, at + 4);
    if (at + 8 + size > b.size()) throw std::runtime_error("chunk runs past the end");
    if (id == "fmt ") {
      // The format tag must be 1 (PCM). Channels are at +10, rate at +12 and bits per sample at
      // +22, past the byte rate and block align.
      if (u16(b, at + 8) != 1) throw std::runtime_error("not PCM");
      wave.channels = static_cast<int>(u16(b, at + 10));
      wave.rate = static_cast<int>(u32(b, at + 12));
      wave.bits = static_cast<int>(u16(b, at + 22));
      format = true;
    } else if (id == "data") {
      if (!format || wave.bits != 16) throw std::runtime_error("data before a 16-bit format");
      // Pairs of bytes are read as little-endian signed samples, and an odd last byte is dropped.
      for (std::uint32_t i = 0; i + 1 < size; i += 2)
        wave.samples.push_back(static_cast<std::int16_t>(u16(b, at + 8 + i)));
    }
    // A chunk of odd size is followed by one pad byte.
    at += 8 + size + (size & 1);
  }
  if (wave.samples.empty()) throw std::runtime_error("no samples");
  return wave;
}

// The keyed kinds carry the transparent red in their corners; Bmp8Keyed is the 8-bit palette form.
enum class Kind { Bmp24, Bmp24Keyed, Bmp8Keyed, Jpeg, Png, Ico, Wave };

struct Expected {
  Kind kind;
  int width = 0; // 0: any size (the picture is stretched to its control)
  int height = 0;
};

// Zero-pads to the given width, so digits(7, 3) gives "007"; the buffer holds at most seven
// digits.
std::string digits(int value, int width) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Every file the screens, the assistant and the start load, with the sizes their controls
// show them at (15 twips a pixel).
std::map<std::string, Expected> expectedFiles() {
  std::map<std::string, Expected> files{
      {"Gfx/ButtonMenu.bmp", {Kind::Bmp24, 96, 24}},
      {"Gfx/ButtonMenu_Over.bmp", {Kind::Bmp24, 96, 24}},
      {"Gfx/ButtonColumn.bmp", {Kind::Bmp24, 100, 44}},
      {"Gfx/ButtonColumn_Over.bmp", {Kind::Bmp24, 100, 44}},
      {"Gfx/ButtonBlue.bmp", {Kind::Bmp24, 110, 19}},
      {"Gfx/ButtonBlue_Over.bmp", {Kind::Bmp24, 110, 19}},
      {"Gfx/MainMenu.bmp", {Kind::Bmp24, 640, 96}},
      {"Gfx/MainScreen.bmp", {Kind::Bmp24, 639, 386}},
      // The installer shows it at its own size over a copy stretched to 3615 x 2085 twips: the
      // two must be one picture, not a second curve.
      {"Gfx/Commands.bmp", {Kind::Bmp24, 241, 139}},
      {"Gfx/LabelBlue.bmp", {Kind::Bmp24}},
      {"Gfx/LongLabel.bmp", {Kind::Bmp24}},
      {"Gfx/BorderLeft.bmp", {Kind::Bmp24}},
      {"Gfx/BorderRight.bmp", {Kind::Bmp24}},
      {"Gfx/TabBorder.bmp", {Kind::Bmp24}},
      {"Gfx/Logo.bmp", {Kind::Bmp24, 215, 87}},
      {"Gfx/About.bmp", {Kind::Bmp24}},
      {"Gfx/VeltroInstaller.png", {Kind::Png, 256, 256}},
      {"Gfx/VeltroInstaller.ico", {Kind::Ico, 256, 256}},
      {"Gfx/Chompa/IconInformation.bmp", {Kind::Bmp24Keyed, 33, 34}},
      {"Gfx/Chompa/IconQuestion.bmp", {Kind::Bmp24Keyed, 33, 34}},
      {"Gfx/Chompa/IconWarning.bmp", {Kind::Bmp24Keyed, 33, 34}},
      {"Gfx/Chompa/IconCritical.bmp", {Kind::Bmp24Keyed, 33, 34}},
      {"Gfx/Chompa/InputYes.bmp", {Kind::Bmp8Keyed, 80, 50}},
      {"Gfx/Chompa/InputNo.bmp", {Kind::Bmp8Keyed, 88, 50}},
  };
  for (const char* set : {"ChompaWalkL", "ChompaTalk", "ChompaSad", "ChompaCritical", "ChompaMad"})
    for (int frame = 0; frame <= 8; ++frame) {
      // Only Mad's frames 0 to 7 are 72 wide; its frame 8 and every frame of the other sets are
      // 64.
      const bool wide = std::string(set) == "ChompaMad" && frame < 8;
      files["Gfx/Chompa/" + std::string(set) + std::to_string(frame) + ".bmp"] = {
          Kind::Bmp24, wide ? 72 : 64, 64};
    }
  // Main frames 000 to 089 use three digits, Graph frames 00 to 79 use two and have no fixed size,
  // and Options frames run from 090 to 149.
  for (int frame = 0; frame <= 89; ++frame)
    files["Gfx/VideoFX/LCARS_Main" + digits(frame, 3) + ".jpg"] = {Kind::Jpeg, 249, 129};
  for (int frame = 0; frame <= 79; ++frame)
    files["Gfx/VideoFX/LCARS_Graph" + digits(frame, 2) + ".jpg"] = {Kind::Jpeg};
  for (int frame = 90; frame <= 149; ++frame)
    files["Gfx/VideoFX/LCARS_Options" + digits(frame, 3) + ".jpg"] = {Kind::Jpeg, 193, 145};
  for (const char* sound : {"SystemsOnline", "CriticalError", "Question", "Click", "OverBeep",
                            "Execute", "ShutDown", "CommandBeep", "Scroll", "BackgroundBeep"})
    files["Sfx/" + std::string(sound) + ".wav"] = {Kind::Wave};
  return files;
}

// Gives paths relative to root, with forward slashes and subfolders included. A missing root gives
// an empty set, so an absent folder shows up as all of its files missing rather than as an
// exception.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> found;
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) found.insert(entry.path().lexically_relative(root).generic_string());
  return found;
}

// Both lists must be empty, so a missing file and an unnamed extra file both fail. set_difference
// needs sorted input, which std::set and the map's keys provide.
TEST(AssetFiles, ProgramFolderHoldsExactlyTheNamedPicturesAndSounds) {
  const auto expected = expectedFiles();
  std::set<std::string> present;
  for (const char* folder : {"Gfx", "Sfx"})
    for (const std::string& name : filesUnder(kProgram / folder))
      present.insert(std::string(folder) + "/" + name);
  std::set<std::string> wanted;
  for (const auto& [name, _] : expected) wanted.insert(name);

  std::vector<std::string> missing;
  std::set_difference(wanted.begin(), wanted.end(), present.begin(), present.end(),
                      std::back_inserter(missing));
  std::vector<std::string> extra;
  std::set_difference(present.begin(), present.end(), wanted.begin(), wanted.end(),
                      std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(extra, std::vector<std::string>{});
  // 309 names in all: 18 single pictures, 6 keyed ones, 5 sets of 9 figure frames, 90 + 80 + 60
  // video frames and 10 sounds. A name built twice by the loops would leave the map smaller.
  EXPECT_EQ(expected.size(), 18u + 6u + 45u + 230u + 10u);
}

TEST(AssetFiles, PicturesHaveTheirFormatAndSize) {
  constexpr std::uint32_t kRed = 0xFF0000;
  std::map<std::string, int> graphSizes;
  for (const auto& [name, want] : expectedFiles()) {
    SCOPED_TRACE(name);
    const fs::path path = kProgram / name;
    // Sounds have their own tests, and a missing file is already reported by the test above.
    if (want.kind == Kind::Wave || !fs::exists(path)) continue;
    if (want.kind == Kind::Png) {
      // The signature, then the header chunk's width and height (big-endian).
      const std::string bytes = veltro::test::readFile(path);
      ASSERT_GE(bytes.size(), 24u);
      EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
      // Width at byte 16 and height at byte 20 follow the 8-byte signature and the header chunk's
      // length and type.
      const auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<int>(value);
      };
      EXPECT_EQ(number(16), want.width);
      EXPECT_EQ(number(20), want.height);
      continue;
    }
    if (want.kind == Kind::Ico) {
      // An icon directory (reserved 0, type 1) of one picture; a size byte of 0 means 256.
      const std::string bytes = veltro::test::readFile(path);
      ASSERT_GE(bytes.size(), 22u);
      EXPECT_EQ(bytes.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
      // The first directory entry starts at byte 6 with its width byte, then its height byte. The
      // 22 bytes cover the 6-byte directory header and one 16-byte entry.
      const auto size = [&](std::size_t at) { return bytes[at] == 0 ? 256 : static_cast<unsigned char>(bytes[at]); };
      EXPECT_EQ(size(6), want.width);
      EXPECT_EQ(size(7), want.height);
      continue;
    }
    if (want.kind == Kind::Jpeg) {
      const JpegSize size = readJpegSize(path);
      if (want.width) {
        EXPECT_EQ(size.width, want.width);
        EXPECT_EQ(size.height, want.height);
      } else {
        // Graph frames have no fixed size, so each size seen is counted and the check after the
        // loop demands exactly one.
        graphSizes[std::to_string(size.width) + "x" + std::to_string(size.height)]++;
      }
      continue;
    }
    const Bitmap bmp = readBitmap(path);
    EXPECT_EQ(bmp.bits, want.kind == Kind::Bmp8Keyed ? 8 : 24);
    // rgb() reads rows bottom-up, so it needs a positive height.
    EXPECT_GT(bmp.height, 0) << "bottom-up rows, as every reader expects";
    if (want.width) {
      EXPECT_EQ(bmp.width, want.width);
      EXPECT_EQ(bmp.height, want.height);
    }
    // The corners must be pure red 0xFF0000 and the centre must not be, for both the 24-bit and
    // the palette forms.
    if (want.kind == Kind::Bmp24Keyed || want.kind == Kind::Bmp8Keyed) {
      // The corners are transparent, and the drawing itself is there and never the key.
      for (auto [x, y] : {std::pair{0, 0}, {bmp.width - 1, 0}, {0, bmp.height - 1},
                          {bmp.width - 1, bmp.height - 1}})
        EXPECT_EQ(bmp.rgb(x, y), kRed) << "corner " << x << "," << y;
      EXPECT_NE(bmp.rgb(bmp.width / 2, bmp.height / 2), kRed);
    } else {
      // Only icons and button pictures may carry the transparent colour.
      int red = 0;
      // Every pixel is scanned, so a single stray pure-red pixel fails.
      for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) red += bmp.rgb(x, y) == kRed;
      EXPECT_EQ(red, 0);
    }
  }
  // The installer's panel sizes itself to its pictures, so all of them share one size.
  EXPECT_EQ(graphSizes.size(), 1u);
}

// A lit button's caption is read on its lit face: a contrast of at least 4.5 to 1 (the WCAG
// measure), taken where the caption stands, in the middle of the face.
TEST(AssetFiles, LitCaptionsStandOutOnTheirLitFaces) {
  // Relative luminance: each sRGB channel is linearised (divided by 12.92 up to 0.03928, the 2.4
  // power curve above it) and weighted 0.2126, 0.7152 and 0.0722, so white gives 1 and black gives
  // 0.
  const auto luminance = [](std::uint32_t rgb) {
    const auto channel = [](std::uint32_t value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) + 0.0722 * channel(rgb & 0xFF);
  };
  // Lighter plus 0.05 over darker plus 0.05, whatever the argument order: white against black
  // gives 1.05 / 0.05 = 21.
  const auto contrast = [&](std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  const struct {
    const char* face;
    std::uint32_t caption;
  } lit[] = {{"ButtonMenu_Over.bmp", veltro::effects::kCaptionLitMainMenu},
             {"ButtonColumn_Over.bmp", veltro::effects::kCaptionLitMainMenu},
             {"ButtonBlue_Over.bmp", veltro::effects::kCaptionLitCommand}};
  for (const auto& c : lit) {
    SCOPED_TRACE(c.face);
    const Bitmap face = readBitmap(kProgram / "Gfx" / c.face);
    // Only the single pixel at the face's centre is taken as the background.
    EXPECT_GE(contrast(face.rgb(face.width / 2, face.height / 2), c.caption), 4.5);
  }
}

// Frames are compared as whole file contents: nine frames with at least eight distinct contents
// allow one repeat at most. The Mad set is not checked here.
TEST(AssetFiles, FigureFramesAnimate) {
  // Walking moves the legs and talking moves the mouth: consecutive frames differ, and the
  // resting frame 8 of a talking set differs from its talking frames.
  for (const char* set : {"ChompaWalkL", "ChompaTalk", "ChompaSad", "ChompaCritical"}) {
    SCOPED_TRACE(set);
    std::set<std::string> distinct;
    for (int frame = 0; frame <= 8; ++frame)
      distinct.insert(veltro::test::readFile(kProgram / "Gfx/Chompa" /
                                             (std::string(set) + std::to_string(frame) + ".bmp")));
    EXPECT_GE(distinct.size(), 8u);
  }
}

// Each sound must be mono, 16-bit and 22050 Hz, and must last between its two bounds in seconds.
TEST(AssetFiles, WavesArePlayablePcmWithSaneLengths) {
  struct Case {
    const char* name;
    double shortest;
    double longest;
  };
  const Case cases[] = {{"Click", 0.02, 0.12},        {"OverBeep", 0.03, 0.2},
                        {"Execute", 0.08, 0.5},       {"CommandBeep", 0.08, 0.5},
                        {"BackgroundBeep", 0.05, 0.4}, {"Question", 0.15, 0.8},
                        {"SystemsOnline", 0.3, 1.5},  {"ShutDown", 0.4, 1.5},
                        {"CriticalError", 0.4, 1.5},  {"Scroll", 0.3, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wave wave = readWave(kProgram / "Sfx" / (std::string(c.name) + ".wav"));
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.rate, 22050);
    EXPECT_GE(wave.seconds(), c.shortest);
    EXPECT_LE(wave.seconds(), c.longest);
    int peak = 0;
    // abs works on int, so a sample of -32768 gives 32768 and also fails the clip check below.
    for (std::int16_t s : wave.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 6000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
    // Edges start and end near silence, so playing the sound does not click.
    EXPECT_LT(std::abs(static_cast<int>(wave.samples.front())), 1200);
    if (std::string(c.name) != "Scroll") { // a loop's end joins its start instead (below)
      EXPECT_LT(std::abs(static_cast<int>(wave.samples.back())), 1200);
    }
  }
}

TEST(AssetFiles, ScrollSoundLoopsWithoutAJump) {
  const Wave wave = readWave(kProgram / "Sfx/Scroll.wav");
  // Wrapping from the last sample to the first is no larger a step than the sound's own.
  int largestStep = 0;
  // The int16 samples are promoted to int before subtracting, so no step overflows.
  for (std::size_t i = 1; i < wave.samples.size(); ++i)
    largestStep = std::max(largestStep, std::abs(wave.samples[i] - wave.samples[i - 1]));
  EXPECT_LE(std::abs(wave.samples.front() - wave.samples.back()), largestStep);
}

TEST(AssetFiles, FoundationCopyGivesTheFrameworkScripts) {
  // The program copies every folder inside Foundation into the game folder; files lying
  // directly in Foundation stay behind.
  const fs::path game = veltro::test::makeTempDir("game");
  // Only the top level of Foundation is listed; each subfolder is copied whole with everything
  // under it.
  for (const auto& entry : fs::directory_iterator(kProgram / "Foundation"))
    if (entry.is_directory())
      fs::copy(entry.path(), game / entry.path().filename(), fs::copy_options::recursive);

  const std::set<std::string> expected{
      "scripts/Foundation.py",
      "scripts/FoundationMenu.py",
      "scripts/LoadBridge.py",
      "scripts/loadspacehelper.py",
      "scripts/LoadTacticalSounds.py",
      "scripts/Registry.py",
      "scripts/StaticDefs.py",
      "scripts/Icons/ShipIcons.py",
      "scripts/QuickBattle/QuickBattle.py",
      "scripts/Tactical/Interface/ShieldsDisplay.py",
      "scripts/Tactical/Interface/WeaponsDisplay.py",
      "scripts/MainMenu/mainmenu.py",
      "scripts/Custom/FoundationConfig.py",
      "scripts/AI/FoundationAI.py",
      "scripts/AI/Compound/BasicAttack.py",
      "scripts/Systems/FoundationUtils.py",
  };
  // The set must match exactly, so any extra or missing script in the copied folders fails.
  EXPECT_EQ(filesUnder(game), expected);
  const std::string marker = veltro::test::readFile(game / "scripts/Custom/FoundationConfig.py");
  EXPECT_NE(marker.find("stand-in"), std::string::npos) << "says what it is";
}

} // namespace
