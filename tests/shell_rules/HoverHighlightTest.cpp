/*
 * Checks HoverHighlight, which turns pointer moves over buttons or the backdrop into an outcome
 * holding a beep flag and a list of per-button changes. On the main menu only the first button
 * entered lights up until the backdrop is reached. On command screens every caption reached turns
 * white. setHoverActive keeps a clicked entry lit until the backdrop.
 */
#include "effects/HoverHighlight.h"

#include <gtest/gtest.h>

using namespace veltro::effects;

namespace {

// Beeps heard along a pointer path: 'b<n>' over button n, '-' over the backdrop.
int beepsAlong(HoverHighlight& hover, const std::vector<int>& path) {
    // A negative entry in the path stands for the backdrop.
    int beeps = 0;
    for (int where : path) {
        const auto outcome = where < 0 ? hover.pointerOverBackdrop() : hover.pointerOverButton(where);
        beeps += outcome.beep ? 1 : 0;
    }
    return beeps;
}

} // namespace

TEST(HoverHighlight, BeepsOnceOnEnteringAndAgainOnlyAfterTheBackdrop) {
    struct Case { HoverStyle style; std::vector<int> path; int beeps; };
    // For instance {-1, -1, 3, -1, 4, 4} beeps twice: the backdrop alone is silent, 3 beeps, the
    // backdrop re-arms, 4 beeps, and staying on 4 is silent.
    const Case cases[] = {
        {HoverStyle::MainMenu, {2, 2, 2, 2}, 1},          // resting on a button
        {HoverStyle::MainMenu, {2, 3, 4, 5, 2}, 1},       // sliding along without the backdrop
        {HoverStyle::MainMenu, {2, -1, 2}, 2},            // back over the backdrop, then again
        {HoverStyle::MainMenu, {-1, -1, 3, -1, 4, 4}, 2},
        {HoverStyle::CommandScreen, {0, 0, 1, 1}, 1},
        {HoverStyle::CommandScreen, {0, -1, 1, -1, 0}, 3},
        {HoverStyle::CommandScreen, {7}, 0},              // not a button of this screen
    };
    for (const auto& c : cases) {
        // The main menu's buttons are 2 to 5 and a command screen's are 0 and 1, so 7 is no button
        // of the command screen.
        HoverHighlight hover(c.style, c.style == HoverStyle::MainMenu ? std::vector{2, 3, 4, 5}
                                                                     : std::vector{0, 1});
        EXPECT_EQ(beepsAlong(hover, c.path), c.beeps);
    }
}

TEST(HoverHighlight, MainMenuGreysTheLitCaptionAndTheBackdropRestoresIt) {
    HoverHighlight hover(HoverStyle::MainMenu, {2, 3, 4, 5});
    auto first = hover.pointerOverButton(3);
    ASSERT_EQ(first.changes.size(), 1u);
    EXPECT_EQ(first.changes[0].button, 3);
    EXPECT_TRUE(first.changes[0].faceLit);
    EXPECT_TRUE(first.changes[0].faceChanged);
    EXPECT_EQ(first.changes[0].caption, kCaptionLitMainMenu);
    EXPECT_TRUE(hover.hoverActive());

    // Moving on to the next entry lights nothing new on the main menu.
    EXPECT_TRUE(hover.pointerOverButton(4).changes.empty());
    EXPECT_EQ(hover.captionColour(4), kCaptionNormal);
    EXPECT_FALSE(hover.faceLit(4));

    auto back = hover.pointerOverBackdrop();
    ASSERT_EQ(back.changes.size(), 1u);
    EXPECT_EQ(back.changes[0].button, 3);
    EXPECT_FALSE(back.changes[0].faceLit);
    EXPECT_EQ(back.changes[0].caption, kCaptionNormal);
    EXPECT_FALSE(hover.hoverActive());
    EXPECT_FALSE(hover.faceLit(3));
    // With nothing lit, a second backdrop has nothing to restore.
    EXPECT_TRUE(hover.pointerOverBackdrop().changes.empty());
}

TEST(HoverHighlight, CommandScreensWhitenEveryCaptionThePointerReaches) {
    HoverHighlight hover(HoverStyle::CommandScreen, {0, 1});
    hover.pointerOverButton(0);
    auto second = hover.pointerOverButton(1);
    // No beep, because the pointer slid from one button to the next without crossing the backdrop.
    EXPECT_FALSE(second.beep);
    ASSERT_EQ(second.changes.size(), 1u);
    EXPECT_FALSE(second.changes[0].faceChanged);  // only the first face lit up
    EXPECT_EQ(hover.captionColour(0), kCaptionLitCommand);
    EXPECT_EQ(hover.captionColour(1), kCaptionLitCommand);
    EXPECT_TRUE(hover.faceLit(0));
    EXPECT_FALSE(hover.faceLit(1));

    auto back = hover.pointerOverBackdrop();
    // One change per whitened caption, two here, each back to normal.
    EXPECT_EQ(back.changes.size(), 2u);
    EXPECT_EQ(hover.captionColour(0), kCaptionNormal);
    EXPECT_EQ(hover.captionColour(1), kCaptionNormal);
    EXPECT_FALSE(hover.faceLit(0));
}

TEST(HoverHighlight, AClickedEntryStaysLitUntilTheBackdrop) {
    HoverHighlight hover(HoverStyle::MainMenu, {2, 3, 4, 5});
    hover.pointerOverButton(2);
    hover.pointerOverBackdrop();
    hover.pointerOverButton(3);
    // This marks the entry as clicked; the pointer over 3 again neither beeps nor changes its lit
    // caption, and only the backdrop restores it.
    hover.setHoverActive(true);  // "Options" clicked
    EXPECT_FALSE(hover.pointerOverButton(3).beep);
    EXPECT_EQ(hover.captionColour(3), kCaptionLitMainMenu);
    hover.pointerOverBackdrop();
    EXPECT_EQ(hover.captionColour(3), kCaptionNormal);
}
