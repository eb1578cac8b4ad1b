/*
 * Checks four screen effects. DisplayPanel loads one frame per tick through a callback, loops over
 * its frame range, and on a missing frame stops and reports video off through a second callback.
 * digitsTick draws from a RandomSource to redraw some number columns. The unroll animations grow
 * to a final size. loadSkin loads pictures into a SkinTarget and counts only those that loaded.
 */
#include "effects/DisplayPanel.h"
#include "effects/MenuDigits.h"
#include "effects/OpeningAnimation.h"
#include "effects/Skins.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace veltro::effects;

TEST(DisplayPanel, FrameNamesOfTheThreePanels) {
    struct Case { PanelFrames frames; int frame; const char* name; };
    // Frame numbers are padded to each set's width: two digits for Graph, three for Main and
    // Options.
    const Case cases[] = {
        {kMainMenuFrames, 0, "LCARS_Main000.jpg"},   {kMainMenuFrames, 89, "LCARS_Main089.jpg"},
        {kPackagerFrames, 7, "LCARS_Graph07.jpg"},   {kPackagerFrames, 79, "LCARS_Graph79.jpg"},
        {kOptionsFrames, 90, "LCARS_Options090.jpg"}, {kOptionsFrames, 149, "LCARS_Options149.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(frameFileName(c.frames, c.frame), c.name);
    // framePath joins the folder with Gfx\VideoFX using backslashes, whatever the host system.
    EXPECT_EQ(framePath("C:\\Veltro", kMainMenuFrames, 45), "C:\\Veltro\\Gfx\\VideoFX\\LCARS_Main045.jpg");
}

namespace {

// Members are built in declaration order, so loaded, missing and videoOffStored exist before panel
// takes callbacks that capture this. The loader refuses any path in missing and records the rest.
struct PanelRig {
    std::vector<std::string> loaded;
    std::set<std::string> missing;
    int videoOffStored = 0;
    DisplayPanel panel;

    explicit PanelRig(PanelFrames frames)
        : panel(frames, "P",
                [this](const std::string& path) {
                    if (missing.count(path)) return false;
                    loaded.push_back(path);
                    return true;
                },
                [this] { ++videoOffStored; }) {}
};

} // namespace

TEST(DisplayPanel, LoopsThroughItsFramesAndWrapsToItsFirst) {
    struct Case { PanelFrames frames; int ticks; int firstFrame; int frameAfter; };
    // Main has frames 0 to 89. After 91 ticks, frames 0 to 89 and then 0 were loaded and
    // videoFrame reads 1, the next frame to load. Options spans 90 to 149, so 60 ticks bring it
    // back to 90.
    const Case cases[] = {
        {kMainMenuFrames, 90, 0, 0},
        {kMainMenuFrames, 91, 0, 1},
        {kPackagerFrames, 80, 0, 0},
        {kOptionsFrames, 60, 90, 90},
        {kOptionsFrames, 61, 90, 91},
    };
    for (const auto& c : cases) {
        PanelRig rig(c.frames);
        rig.panel.start(true);
        for (int i = 0; i < c.ticks; ++i) rig.panel.tick();
        EXPECT_EQ(rig.panel.videoFrame(), c.frameAfter);
        EXPECT_EQ(rig.loaded.front(), framePath("P", c.frames, c.firstFrame));
        // start loads nothing itself when video is on: every load comes from a tick.
        EXPECT_EQ(static_cast<int>(rig.loaded.size()), c.ticks);
        EXPECT_EQ(rig.videoOffStored, 0);
        int lowest = 1000;
        for (const auto& p : rig.loaded) {
            // The frame number sits just before the four characters of ".jpg".
            const auto digits = p.substr(p.size() - 4 - c.frames.digits, c.frames.digits);
            lowest = std::min(lowest, std::stoi(digits));
        }
        EXPECT_EQ(lowest, c.frames.first);  // the options panel never shows frames below 090
    }
}

TEST(DisplayPanel, AMissingFrameStopsThePanelOnTheFrameBeforeAndStoresVideoOff) {
    PanelRig rig(kMainMenuFrames);
    rig.missing.insert(framePath("P", kMainMenuFrames, 45));
    rig.panel.start(true);
    // Frame 45 is refused, so frames 0 to 44 load (45 loads). The remaining ticks of the 200 load
    // nothing and do not store video off again.
    for (int i = 0; i < 200; ++i) rig.panel.tick();
    EXPECT_FALSE(rig.panel.running());
    EXPECT_EQ(rig.panel.videoFrame(), 0);
    ASSERT_EQ(rig.loaded.size(), 45u);
    EXPECT_EQ(rig.loaded.back(), framePath("P", kMainMenuFrames, 44));
    EXPECT_EQ(rig.videoOffStored, 1);
}

TEST(DisplayPanel, WithVideoOffShowsTheStillPictureAndDoesNotRun) {
    struct Case { PanelFrames frames; const char* still; };
    const Case cases[] = {{kMainMenuFrames, "P\\Gfx\\VideoFX\\LCARS_Main000.jpg"},
                          {kPackagerFrames, "P\\Gfx\\VideoFX\\LCARS_Graph00.jpg"},
                          {kOptionsFrames, "P\\Gfx\\VideoFX\\LCARS_Options090.jpg"}};
    for (const auto& c : cases) {
        PanelRig rig(c.frames);
        // With video off, start loads the set's first frame as a still picture (090 for Options),
        // and the tick adds nothing.
        rig.panel.start(false);
        rig.panel.tick();
        EXPECT_FALSE(rig.panel.running());
        EXPECT_EQ(rig.loaded, std::vector<std::string>{c.still});
    }
}

namespace {

// Hands out the scripted values in order and counts reseeds. Each script must hold at least as
// many values as digitsTick draws.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<double> values) : values_(std::move(values)) {}
    void reseedFromClock() override { ++reseeds; }
    double next() override {
        const double v = values_.front();
        values_.pop_front();
        return v;
    }
    int reseeds = 0;

private:
    std::deque<double> values_;
};

} // namespace

TEST(MenuDigits, HalfTheColumnsChangeAndColumnZeroBeeps) {
    // Columns 0, 3 and 6 change; the others draw below one half and keep their text.
    ScriptedRandom random({0.5, 0.0, 0.1, 0.49, 0.99, 0.9999999999, 0.2, 0.0, 0.75, 0.5});
    const DigitsTick tick = digitsTick(random);
    EXPECT_EQ(random.reseeds, 1);
    EXPECT_EQ(tick.texts[0], "1");
    EXPECT_FALSE(tick.texts[1]);
    EXPECT_FALSE(tick.texts[2]);
    EXPECT_EQ(tick.texts[3], "1000000");
    EXPECT_FALSE(tick.texts[4]);
    EXPECT_FALSE(tick.texts[5]);
    EXPECT_EQ(tick.texts[6], "500001");
    EXPECT_TRUE(tick.beep);

    // Column 0 draws 0.2 and keeps its text, so no beep; column 1 changes. The five zeros serve
    // columns 2 to 6.
    ScriptedRandom quiet({0.2, 0.9, 0.123456, 0.0, 0.0, 0.0, 0.0, 0.0});
    const DigitsTick second = digitsTick(quiet);
    EXPECT_FALSE(second.beep);
    EXPECT_EQ(second.texts[1], "123457");
}

TEST(MenuDigits, ClockSeededNumbersStayInRange) {
    // The real clock-seeded source must keep every redrawn number within 1 to 1000000.
    ClockSeededRandom random;
    for (int i = 0; i < 1000; ++i) {
        const DigitsTick tick = digitsTick(random);
        for (const auto& text : tick.texts) {
            if (!text) continue;
            const long value = std::stol(*text);
            EXPECT_GE(value, 1);
            EXPECT_LE(value, 1000000);
        }
    }
}

TEST(OpeningAnimation, MainMenuUnrollsInSixtyFourTicks) {
    MainMenuUnroll unroll;
    int ticks = 0;
    while (unroll.running) {
        unroll.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 65);  // 64 widening ticks and the one that finds it wide enough
    EXPECT_EQ(unroll.width, 9601);
}

// The height passes 5100 on the second-to-last tick and settles at 5065; a tick after it stops
// leaves the height unchanged.
TEST(OpeningAnimation, ScreensSettleAtExactlyTheirFullHeight) {
    ScreenUnroll unroll;
    int ticks = 0;
    std::vector<int> heights;
    while (unroll.running) {
        unroll.tick();
        heights.push_back(unroll.height);
        ++ticks;
    }
    EXPECT_EQ(ticks, 35);
    EXPECT_EQ(heights[heights.size() - 2], 5100);
    EXPECT_EQ(unroll.height, 5065);
    unroll.tick();
    EXPECT_EQ(unroll.height, 5065);
}

namespace {

// Throws out_of_range for a control and index not in controls, and runtime_error for any path
// containing "Missing"; it records each successful load as "control(index)=path", marking
// stretched pictures.
class RecordingSkin final : public SkinTarget {
public:
    std::set<std::pair<std::string, int>> controls;
    std::vector<std::string> loads;
    void loadPicture(std::string_view control, int index, const std::string& path,
                     bool stretched) override {
        if (!controls.count({std::string(control), index}))
            throw std::out_of_range("no such control");
        if (path.find("Missing") != std::string::npos) throw std::runtime_error("no file");
        loads.push_back(std::string(control) + "(" + std::to_string(index) + ")=" + path +
                        (stretched ? " stretched" : ""));
    }
};

} // namespace

TEST(Skins, LoadersSkipControlsAScreenDoesNotHave) {
    RecordingSkin menu;
    menu.controls = {{"imgButton", 2}, {"imgButton", 3}, {"imgButton", 4}, {"imgButton", 5},
                     {"imgLCARS", -1}, {"imgMenuBorders", -1}};
    // The return value is the number of pictures that actually loaded, here one for each of the
    // six controls present.
    EXPECT_EQ(loadSkin(mainMenuSkin(), "C:\\V", menu), 6);
    EXPECT_EQ(menu.loads.front(), "imgButton(2)=C:\\V\\Gfx\\ButtonMenu.bmp");
    EXPECT_EQ(menu.loads.back(), "imgMenuBorders(-1)=C:\\V\\Gfx\\MainMenu.bmp");

    RecordingSkin options;
    options.controls = {{"imgBoxL", 0}, {"imgBoxR", 0}, {"imgBoxL", 1}, {"imgBoxR", 1},
                        {"imgCommand", 0}, {"imgCommand", 1}, {"imgBorder", 0}, {"imgBorder", 1},
                        {"imgBorder", 2}, {"imgCommandBorder", -1}, {"imgLongLabel", -1}};
    EXPECT_EQ(loadSkin(optionsSkin(), "C:\\V", options), 11);
    EXPECT_EQ(options.loads[0], "imgBoxL(0)=C:\\V\\Gfx\\BorderLeft.bmp stretched");
    EXPECT_EQ(options.loads[1], "imgBoxR(0)=C:\\V\\Gfx\\BorderRight.bmp stretched");
    EXPECT_EQ(options.loads[4], "imgCommand(0)=C:\\V\\Gfx\\ButtonBlue.bmp");

    RecordingSkin packager;
    packager.controls = {{"imgCommandBorder", 0}, {"imgCommandBorder", 1}, {"imgLabel", 0}};
    // Only three of the packager's controls exist, and the controls missing from the screen are
    // skipped without stopping the load.
    EXPECT_EQ(loadSkin(packagerSkin(), "C:\\V", packager), 3);
    EXPECT_EQ(packager.loads[1], "imgCommandBorder(1)=C:\\V\\Gfx\\Commands.bmp");

    RecordingSkin missingFiles;
    missingFiles.controls = menu.controls;
    // Every load throws here, yet loadSkin returns 0 rather than passing the errors on.
    EXPECT_EQ(loadSkin(mainMenuSkin(), "C:\\Missing", missingFiles), 0);
}
