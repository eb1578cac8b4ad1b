/*
 * Drives the assistant figure by hand through ChompaHelper. Each test calls AnimationTick for
 * figure steps, TimerBufferTick for the pump that hands queued messages to the figure, and the
 * Say, Ask, Goodbye and window calls a program makes. It then reads the shared ChompaState and
 * what RecordingView and RecordingDevice recorded. Messages wait in ten slots and, past them, in
 * HeldMessages. A question runs a modal box whose body is the test's whileModal callback, which
 * answers it there. The on flag is held by reference, so a test can switch the assistant off or on
 * between calls.
 */
#include "RecordingView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltro::assistant::test {
namespace {

// Exactly 40 characters, checked on the first line of its test: the length that is spoken for 50
// ticks.
const std::string kForty = "Choose your package and press Install!!!";

// Members are initialised in declaration order: view, device and sound must exist before chompa is
// built on them, and s refers into chompa, so it comes last.
class ChompaTest : public ::testing::Test {
protected:
    bool on = true;
    RecordingView view;
    RecordingDevice device;
    effects::SoundEffects sound{device, [] { return true; }};
    ChompaHelper chompa{view, on, &sound, programFolderWithClick()};
    ChompaState& s = chompa.state();

    // Stops at the limit rather than hanging; a condition still unmet fails the test, but the
    // count is returned anyway.
    int tickUntil(const std::function<bool()>& done, int limit = 5000) {
        int ticks = 0;
        while (!done() && ticks < limit) {
            chompa.AnimationTick();
            ++ticks;
        }
        EXPECT_TRUE(done()) << "still waiting after " << limit << " ticks";
        return ticks;
    }

    // Start-up with the assistant on: the figure walks in, speaks its empty bubble and stands.
    void startIdle() {
        chompa.ChompaStart();
        // An empty ChompaMode marks the idle figure.
        tickUntil([&] { return s.ChompaMode.empty(); });
    }

    // The program running: the pump ticks once for every 50 figure ticks.
    void runTicks(int ticks) {
        // Stops as soon as the view reports the program ended; the pump runs at ticks 50, 100 and
        // so on.
        for (int i = 1; i <= ticks && !view.ended; ++i) {
            chompa.AnimationTick();
            if (i % 50 == 0) chompa.TimerBufferTick();
        }
    }

    // MsgKind[0] holds the kind of the message being said (see the MsgKind[0] checks below), so
    // the kind of waiting slot i is MsgKind[i + 1]. Each entry reads text/kind.
    std::vector<std::string> waiting() const {
        std::vector<std::string> texts;
        for (int i = 0; i < kWaitingSlots; ++i)
            if (!s.MsgText[i].empty()) texts.push_back(s.MsgText[i] + "/" + s.MsgKind[i + 1]);
        return texts;
    }
};

TEST_F(ChompaTest, IdleFigureTakesEvenTheBubbleTextButBusyFigureIgnoresIt) {
    startIdle();
    chompa.ChompaSay("Standing By", "Information");
    tickUntil([&] { return s.ChompaMode.empty(); });
    ASSERT_EQ(s.Helper.LabelText, "Standing By");

    // Idle: taken at once although it equals the bubble text.
    chompa.ChompaSay("Standing By", "Information");
    // The walk restarts one 3-twip step right of the stopping point.
    EXPECT_EQ(s.ChompaMode, "Walk");
    EXPECT_EQ(s.ChompaX, chompa.stoppingPoint() + 3.0f);
    EXPECT_TRUE(waiting().empty());

    // Busy: the same text is ignored, another one waits with its own kind.
    chompa.ChompaSay("Standing By", "Critical");
    chompa.ChompaSay("Disk full", "Critical");
    EXPECT_EQ(waiting(), (std::vector<std::string>{"Disk full/Critical"}));
    EXPECT_EQ(s.CurrentMsg, "Standing By");
}

// No message is lost to a full queue: past the ten slots they wait in turn, and each is said.
TEST_F(ChompaTest, TenMessagesWaitInTheSlotsAndMoreWaitBehindThemToBeSaidInTurn) {
    startIdle();
    chompa.ChompaSay("first", "Information");
    // Twelve more messages arrive behind a talking figure: waiting 0 to 9 fill the ten slots, slot
    // 10 stays empty, and waiting 10 and 11 are held.
    for (int i = 0; i < 12; ++i) chompa.ChompaSay("waiting " + std::to_string(i), i % 2 ? "Critical" : "Information");
    const auto queued = waiting();
    ASSERT_EQ(queued.size(), 10u);
    EXPECT_EQ(queued.front(), "waiting 0/Information");
    EXPECT_EQ(queued.back(), "waiting 9/Critical");
    EXPECT_TRUE(s.MsgText[10].empty());
    ASSERT_EQ(s.HeldMessages.size(), 2u);

    std::vector<std::string> said;
    // Each round lets the figure finish and then pumps once. A message is counted when it first
    // becomes current, so waiting 11 being last shows the held messages follow the slots.
    for (int round = 0; round < 13 && said.size() < 12; ++round) {
        tickUntil([&] { return s.ChompaMode.empty(); });
        chompa.TimerBufferTick();
        if (!s.CurrentMsg.empty() && (said.empty() || said.back() != s.CurrentMsg)) said.push_back(s.CurrentMsg);
    }
    ASSERT_EQ(said.size(), 12u);
    EXPECT_EQ(said.back(), "waiting 11");
}

TEST_F(ChompaTest, PumpWaitsWhileTalkingAndHandsOverWithKindWhenIdle) {
    startIdle();
    chompa.ChompaSay("first", "Information");
    chompa.ChompaSay("second", "Critical");
    // One tick turns the walk into talking, and the pump then leaves slot 0 alone.
    chompa.AnimationTick();
    ASSERT_EQ(s.ChompaMode, "Talk");
    chompa.TimerBufferTick();
    EXPECT_EQ(s.MsgText[0], "second");

    tickUntil([&] { return s.ChompaMode.empty(); });
    // Now idle, the pump makes "second" current with its kind in MsgKind[0]. The next tick shows
    // it with StopIcon 4 for Critical; later tests show 1 for Information and 3 for Warning.
    chompa.TimerBufferTick();
    EXPECT_EQ(s.CurrentMsg, "second");
    EXPECT_EQ(s.MsgKind[0], "Critical");
    EXPECT_TRUE(waiting().empty());
    chompa.AnimationTick();
    EXPECT_EQ(s.Helper.LabelText, "second");
    EXPECT_EQ(s.Helper.StopIcon, 4);
}

TEST_F(ChompaTest, PumpSkipsWhileTheFigureWalksInWithAnotherMessage) {
    chompa.ChompaStart();
    chompa.ChompaSay("Hello", "Information");
    chompa.ChompaSay("Next", "Question");
    // ChompaStart's walk-in has taken Hello as its message, and the pump hands nothing over while
    // the figure walks.
    chompa.AnimationTick();
    ASSERT_EQ(s.ChompaMode, "Walk");
    chompa.TimerBufferTick();
    EXPECT_EQ(s.CurrentMsg, "Hello");
    EXPECT_EQ(waiting(), (std::vector<std::string>{"Next/Question"}));
}

TEST_F(ChompaTest, AssistantOffShowsMessageBoxesWithTheKindsIcon) {
    on = false;
    const struct {
        const char* kind;
        MessageIcon icon;
    } cases[] = {{"Information", MessageIcon::Information}, {"Question", MessageIcon::Question},
                 {"Warning", MessageIcon::Exclamation},     {"Critical", MessageIcon::Critical},
                 {"Mad", MessageIcon::None},                {"information", MessageIcon::None}};
    // Warning maps to the exclamation icon. Mad and lower-case information show no box at all, so
    // kinds must match exactly.
    for (const auto& c : cases) {
        view.messageBoxes.clear();
        chompa.ChompaSay("Something happened", c.kind);
        if (c.icon == MessageIcon::None) {
            EXPECT_TRUE(view.messageBoxes.empty()) << c.kind;
        } else {
            ASSERT_EQ(view.messageBoxes.size(), 1u) << c.kind;
            EXPECT_EQ(view.messageBoxes[0].first, "Something happened");
            EXPECT_EQ(view.messageBoxes[0].second, c.icon) << c.kind;
        }
    }
    // Nothing passes through the figure while it is off: no current message, and the helper is
    // never loaded.
    EXPECT_TRUE(s.CurrentMsg.empty());
    EXPECT_FALSE(s.Helper.Loaded);
}

TEST_F(ChompaTest, WarningQuestionOffersThreeButtonsAndAnswersAll) {
    startIdle();
    const std::string question = "File Ship.py already exists!!!  Would you like to Overwrite???";
    // Runs inside ChompaAsk while the box is modal; the pump is off for that time, and the All
    // answer ends the wait.
    view.whileModal = [&] {
        EXPECT_TRUE(view.box.ThreeButtons);
        EXPECT_TRUE(view.box.ButtonsEnabled);
        EXPECT_FALSE(view.box.PlainButtons);
        EXPECT_EQ(view.box.Question, question);
        EXPECT_FALSE(s.TimerBufferEnabled);
        chompa.InputBoxAnswer("All");
    };
    EXPECT_EQ(chompa.ChompaAsk(question, "Warning"), "All");
    // Afterwards the pump is back on, the box is unloaded and one Click.wav has played for the
    // answer.
    EXPECT_TRUE(s.TimerBufferEnabled);
    EXPECT_FALSE(s.InputBox.Loaded);
    EXPECT_TRUE(view.saw("unload box"));
    ASSERT_EQ(device.played.size(), 1u);
    EXPECT_EQ(device.played[0].filename(), "Click.wav");
}

TEST_F(ChompaTest, QuestionOffersYesAndNoOnly) {
    startIdle();
    view.whileModal = [&] {
        EXPECT_FALSE(view.box.ThreeButtons);
        chompa.InputBoxAnswer("All");   // no such button
        EXPECT_TRUE(s.InputBox.Loaded);
        chompa.InputBoxAnswer("No");
    };
    EXPECT_EQ(chompa.ChompaAsk("Install Foundation Now?", "Question"), "No");
}

TEST_F(ChompaTest, TheSameQuestionTwiceIsAskedTwice) {
    // Two files of one name in different folders: the second question has the first one's words
    // and finds them still in the bubble, idle or busy.
    startIdle();
    // Odd-numbered answers are Yes and even ones No, so each ChompaAsk result shows which run
    // answered it.
    int answered = 0;
    view.whileModal = [&] {
        chompa.AnimationTick();
        // Ticks, pumping every 50, until the question reaches the figure and enables the buttons,
        // for at most 1000 ticks.
        for (int tick = 1; tick <= 1000 && !s.InputBox.ButtonsEnabled; ++tick) {
            chompa.AnimationTick();
            if (tick % 50 == 0) chompa.TimerBufferTick();
        }
        ++answered;
        chompa.InputBoxAnswer(answered % 2 == 1 ? "Yes" : "No");
    };
    const std::string question = "File VeltroScout.py already exists!!!  Would you like to Overwrite???";
    ASSERT_EQ(chompa.ChompaAsk(question, "Warning"), "Yes");
    ASSERT_EQ(s.Helper.LabelText, question);
    ASSERT_EQ(s.ChompaMode, "Talk");
    // Asked again while the same words are still being spoken, it must still open a box rather
    // than be dropped as a repeat.
    EXPECT_EQ(chompa.ChompaAsk(question, "Warning"), "No");
    tickUntil([&] { return s.ChompaMode.empty(); });
    ASSERT_EQ(s.Helper.LabelText, question);
    // Asked a third time once idle with those words still in the bubble, giving three boxes in
    // all.
    EXPECT_EQ(chompa.ChompaAsk(question, "Warning"), "Yes");
    EXPECT_EQ(view.modalRuns, 3);
}

TEST_F(ChompaTest, QuestionBehindABusyFigureUnlocksWhenDelivered) {
    startIdle();
    chompa.ChompaSay("Reading package", "Information");
    // One tick, so the figure is already talking when the question arrives.
    chompa.AnimationTick();
    view.whileModal = [&] {
        EXPECT_TRUE(s.InputBox.Loaded);
        EXPECT_FALSE(s.InputBox.ButtonsEnabled);
        chompa.InputBoxAnswer("Yes");   // disabled: nothing happens
        EXPECT_TRUE(s.InputBox.Loaded);

        chompa.TimerBufferTick();       // still talking
        EXPECT_FALSE(s.InputBox.ButtonsEnabled);
        tickUntil([&] { return s.ChompaMode.empty(); });
        chompa.TimerBufferTick();
        EXPECT_TRUE(s.InputBox.ButtonsEnabled);
        EXPECT_FALSE(s.TimerBufferEnabled);
        // Once delivered, the buttons are enabled, the pump is off and the current message is
        // marked as a question.
        EXPECT_TRUE(s.MsgAsk[0]);

        // Armed: the pump hands over nothing until the box closes.
        chompa.ChompaSay("Meanwhile", "Information");
        tickUntil([&] { return s.ChompaMode.empty(); });
        chompa.TimerBufferTick();
        EXPECT_EQ(s.MsgText[0], "Meanwhile");
        chompa.InputBoxAnswer("Yes");
    };
    EXPECT_EQ(chompa.ChompaAsk("Install Foundation Now?", "Question"), "Yes");
    // The answer turns the pump back on, and the next pump makes Meanwhile current.
    EXPECT_TRUE(s.TimerBufferEnabled);
    chompa.TimerBufferTick();
    EXPECT_EQ(s.CurrentMsg, "Meanwhile");
}

TEST_F(ChompaTest, QuestionFindingTheBufferFullIsHeldUntilASlotFrees) {
    startIdle();
    chompa.ChompaSay("busy", "Information");
    for (int i = 0; i < 10; ++i) chompa.ChompaSay("waiting " + std::to_string(i), "Information");
    std::string armedWith;
    view.whileModal = [&] {
        // All ten slots are full, so the question itself is held rather than set pending.
        EXPECT_EQ(s.HeldMessages.size(), 1u);
        EXPECT_FALSE(s.AskPending);
        // Up to 20000 ticks let busy and the ten waiting messages be said before the question
        // arms.
        for (int tick = 1; tick <= 20000 && !s.InputBox.ButtonsEnabled; ++tick) {
            chompa.AnimationTick();
            if (tick % 50 == 0) chompa.TimerBufferTick();
        }
        armedWith = s.CurrentMsg;
        chompa.AnimationTick();
        chompa.InputBoxAnswer("Yes");
    };
    EXPECT_EQ(chompa.ChompaAsk("Overwrite?", "Warning"), "Yes");
    EXPECT_EQ(armedWith, "Overwrite?");
    EXPECT_EQ(view.spoken.back(), "Overwrite?");
    EXPECT_EQ(view.spoken.size(), 13u);   // the empty start bubble, busy, ten waiting, the question
}

TEST_F(ChompaTest, InformationOfFortyCharactersIsSpokenForFiftyTicks) {
    ASSERT_EQ(kForty.size(), 40u);
    startIdle();
    chompa.ChompaSay(kForty, "Information");
    chompa.AnimationTick();
    ASSERT_EQ(s.ChompaMode, "Talk");
    ASSERT_TRUE(s.Helper.BubbleVisible);
    EXPECT_EQ(s.Helper.StopIcon, 1);
    for (int tick = 2; tick <= 50; ++tick) {
        chompa.AnimationTick();
        ASSERT_EQ(s.ChompaMode, "Talk") << tick;
        EXPECT_EQ(s.Helper.Picture.Set, FrameSet::Talk);
    }
    // Ticks 1 to 50 talk; tick 51 ends talking and rests on frame 8 of the Talk set.
    chompa.AnimationTick();
    EXPECT_EQ(s.ChompaMode, "");
    EXPECT_EQ(s.Helper.Picture, (FigurePicture{FrameSet::Talk, 8}));
    // Said, the message stays up until the next one or a click.
    for (int tick = 0; tick < 500; ++tick) chompa.AnimationTick();
    EXPECT_TRUE(s.Helper.BubbleVisible);
    EXPECT_EQ(s.Helper.LabelText, kForty);
    // Only the stop click hides the bubble.
    chompa.StopTalkClick();
    EXPECT_FALSE(s.Helper.BubbleVisible);
}

TEST_F(ChompaTest, WarningKeepsItsBubbleThroughTheMadPhase) {
    startIdle();
    chompa.ChompaSay(kForty, "Warning");
    std::vector<FigurePicture> pictures;
    int bubbleTicks = 0;
    // pictures[t - 1] is the picture after tick t.
    for (int tick = 1; tick <= 110; ++tick) {
        chompa.AnimationTick();
        pictures.push_back(s.Helper.Picture);
        if (s.Helper.BubbleVisible) ++bubbleTicks;
    }
    EXPECT_EQ(bubbleTicks, 110);  // and on, until the next message or a click
    // Ticks 1 to 50 show Sad, tick 51 rests on Sad 8, ticks 52 to 101 cycle Mad frames 0 to 7
    // (tick 101 gives 49 % 8 = 1), and from tick 102 on the figure rests on Mad 8.
    for (int tick = 1; tick <= 50; ++tick) EXPECT_EQ(pictures[tick - 1].Set, FrameSet::Sad) << tick;
    EXPECT_EQ(pictures[50], (FigurePicture{FrameSet::Sad, 8}));
    for (int tick = 52; tick <= 101; ++tick) {
        EXPECT_EQ(pictures[tick - 1].Set, FrameSet::Mad) << tick;
        EXPECT_EQ(pictures[tick - 1].Frame, (tick - 52) % 8) << tick;
    }
    EXPECT_EQ(pictures[101], (FigurePicture{FrameSet::Mad, 8}));
    EXPECT_EQ(pictures.back(), (FigurePicture{FrameSet::Mad, 8}));
    EXPECT_EQ(s.ChompaMode, "");
    EXPECT_EQ(s.Helper.StopIcon, 3);
}

TEST_F(ChompaTest, WalkInFromTheRightEdgeTakes752StepsIn31Ticks) {
    chompa.ChompaStart();
    // The figure starts at 3510, the helper's width, in walk mode.
    EXPECT_EQ(s.ChompaX, 3510.0f);
    EXPECT_EQ(s.ChompaMode, "Walk");
    for (int tick = 1; tick <= 30; ++tick) chompa.AnimationTick();
    EXPECT_EQ(s.ChompaMode, "Walk");
    // 25 steps of 3 twips a tick for 30 ticks: 3510 - 2250 = 1260.
    EXPECT_EQ(s.ChompaX, 3510.0f - 750 * 3);
    EXPECT_EQ(s.Helper.Picture.Set, FrameSet::WalkL);
    chompa.AnimationTick();
    EXPECT_EQ(s.ChompaMode, "Talk");
    // Tick 31 takes only 2 steps, landing on 1254 = 3510 - 752 * 3, and the figure starts talking.
    EXPECT_EQ(s.ChompaX, 3510.0f - 752 * 3);
    EXPECT_EQ(s.Helper.FigureLeft, 1254.0f);
}

TEST_F(ChompaTest, ArrivalHoldsForAWidthTheStepDoesNotFit) {
    chompa.ChompaStart();
    TwipRect actual = s.Helper.Rect;
    actual.Width = 3500;   // stopping point 1249, not on the 3-twip grid from 3500
    chompa.HelperWindowMoved(actual);
    chompa.ChompaStart();
    ASSERT_EQ(s.ChompaX, 3500.0f);
    tickUntil([&] { return s.ChompaMode == "Talk"; }, 40);
    // 3500 - 1249 = 2251 is not a multiple of 3, yet the figure lands exactly on 1249.
    EXPECT_EQ(s.ChompaX, 1249.0f);
    EXPECT_TRUE(s.Helper.BubbleVisible);
}

TEST_F(ChompaTest, UnknownKindLeavesThePictureButOpensTheBubble) {
    startIdle();
    chompa.ChompaSay("Hello", "Information");
    tickUntil([&] { return s.ChompaMode.empty(); });
    const FigurePicture resting = s.Helper.Picture;
    // Trivia is no known kind: the bubble opens with StopIcon 1, as for Information, and the
    // resting picture stays.
    chompa.ChompaSay("Odd", "Trivia");
    chompa.AnimationTick();
    EXPECT_TRUE(s.Helper.BubbleVisible);
    EXPECT_EQ(s.Helper.StopIcon, 1);
    tickUntil([&] { return s.ChompaMode.empty(); });
    EXPECT_EQ(s.Helper.Picture, resting);
    EXPECT_TRUE(s.Helper.BubbleVisible);
}

TEST_F(ChompaTest, WaitingQuestionKeepsItsBubbleAfterSpeaking) {
    startIdle();
    view.whileModal = [&] {
        tickUntil([&] { return s.ChompaMode.empty(); });
        EXPECT_TRUE(s.Helper.BubbleVisible);
        // Hiding is refused while a question waits; only the answer closes the bubble.
        chompa.ChompaHideBubble();
        EXPECT_TRUE(s.Helper.BubbleVisible);
        chompa.InputBoxAnswer("Yes");
        EXPECT_FALSE(s.Helper.BubbleVisible);
    };
    chompa.ChompaAsk("Install Foundation Now?", "Question");
}

TEST_F(ChompaTest, GoodbyeIsSaidAfterWhatWaitsThenTheFigureLeavesAndTheProgramEnds) {
    startIdle();
    chompa.ChompaSay("Installing", "Information");
    chompa.ChompaSay("Ship registered", "Information");
    chompa.ChompaSay("Done", "Critical");
    // The figure is busy with three messages, so the goodbye queues behind them instead of
    // pending.
    chompa.ChompaGoodbye();
    EXPECT_FALSE(s.GoodbyePending);
    runTicks(20000);
    EXPECT_TRUE(view.ended);
    // The figure has walked off to -999 or beyond, and the goodbye text was the last thing said.
    EXPECT_LE(s.ChompaX, -999.0f);
    EXPECT_EQ(view.spoken, (std::vector<std::string>{"", "Installing", "Ship registered", "Done", kGoodbyeText}));

    // Once ended, nothing moves any more.
    const float x = s.ChompaX;
    // After the end, a tick changes nothing.
    chompa.AnimationTick();
    EXPECT_EQ(s.ChompaX, x);
}

TEST_F(ChompaTest, GoodbyeToAnIdleFigureEndsInTheTickItLeaves) {
    startIdle();
    chompa.ChompaGoodbye();
    // The figure is idle, so the goodbye is pending.
    EXPECT_TRUE(s.GoodbyePending);
    tickUntil([&] { return s.ChompaMode == "Walk" && s.ChompaX < chompa.stoppingPoint(); });
    int ticks = 0;
    while (!view.ended && ticks < 100) {
        // The figure is still on screen in every tick before the program ends, so the end comes in
        // the tick it leaves.
        ASSERT_GT(s.ChompaX, -999.0f);
        chompa.AnimationTick();
        ++ticks;
    }
    EXPECT_TRUE(view.ended);
    EXPECT_LE(s.ChompaX, -999.0f);
}

TEST_F(ChompaTest, FirstHintIsSaidOnceWhenTheAssistantIsOn) {
    startIdle();
    // Two ticks of the hint timer say the first hint once only and switch the timer off.
    chompa.MsgTimerTick();
    chompa.MsgTimerTick();
    EXPECT_EQ(s.CurrentMsg, kFirstHintText);
    EXPECT_TRUE(waiting().empty());
    EXPECT_TRUE(view.saw("Msg_Timer off"));

    bool off = false;
    RecordingView quiet;
    // A second helper with the assistant off: the hint shows no message box either.
    ChompaHelper silent(quiet, off);
    silent.MsgTimerTick();
    EXPECT_TRUE(quiet.messageBoxes.empty());
}

TEST_F(ChompaTest, HelperWindowGrowsForTheInputBoxAndShrinksBack) {
    startIdle();
    const TwipRect before = s.Helper.Rect;
    // Height 3555 grows by the box's 1815 plus 50 above and 50 below, to 5470. The box sits 50 in
    // from the helper's left, at the helper's old bottom, and is 1865 tall.
    ASSERT_EQ(before.Height, 3555);
    view.whileModal = [&] {
        EXPECT_EQ(s.Helper.Rect.Height, 3555 + 1815 + 50 + 50);
        EXPECT_EQ(s.InputBox.Rect.Left, before.Left + 50);
        EXPECT_EQ(s.InputBox.Rect.Top, before.Top + 3555);
        EXPECT_EQ(s.InputBox.Rect.Height, 1865);
        chompa.InputBoxAnswer("No");
    };
    chompa.ChompaAsk("Install Foundation Now?", "Question");
    EXPECT_EQ(s.Helper.Rect, before);
}

TEST_F(ChompaTest, InputBoxOpensFromNothingToTheRight) {
    on = false;
    view.whileModal = [&] {
        EXPECT_EQ(s.InputBox.Rect.Width, 0);
        EXPECT_EQ(s.InputBox.TargetWidth, 3425.0f);
        int steps = 0;
        while (s.InputBox.TimerEnabled && steps < 100) {
            chompa.InputBoxTimerTick();
            ++steps;
        }
        // The width ends at 3450, 25 past the 3425 target, on the step that reaches it.
        EXPECT_EQ(steps, 24);   // 23 that grow, one that finds the width reached
        EXPECT_EQ(s.InputBox.Rect.Width, 3450);
        EXPECT_TRUE(view.saw("InputBox_Timer off"));
        chompa.InputBoxAnswer("Yes");
    };
    chompa.ChompaAsk("Install Foundation Now?", "Question");
}

TEST_F(ChompaTest, AssistantOffInputBoxIsCentredOnTheMainWindow) {
    on = false;
    view.main = {3000, 1500, 9630, 7500};
    view.whileModal = [&] {
        // Centred with integer halves for a 3495 by 1815 box: left 3000 + 6135 / 2 = 6067, top
        // 1500 + 5685 / 2 = 4342.
        EXPECT_EQ(s.InputBox.Rect.Left, 3000 + (9630 - 3495) / 2);
        EXPECT_EQ(s.InputBox.Rect.Top, 1500 + (7500 - 1815) / 2);
        EXPECT_TRUE(s.InputBox.PlainButtons);
        EXPECT_TRUE(s.InputBox.ButtonsEnabled);
        chompa.InputBoxAnswer("Yes");
    };
    EXPECT_EQ(chompa.ChompaAsk("Install Foundation Now?", "Question"), "Yes");
    EXPECT_FALSE(s.Helper.Loaded);
    EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(ChompaTest, PlacementBesideTheMainWindow) {
    const struct {
        const char* name;
        int screenWidth;
        TwipRect helper;
        TwipRect main;
    } cases[] = {
        // Room for both: touching, same top.
        {"wide", px(1920), {9585 - 3510, 4350, 3510, 3555}, {9585, 4350, 9630, 7500}},
        // The assistant starts at the left edge and pushes the main window, which still fits.
        {"pushed", 13200, {0, 4350, 3510, 3555}, {3510, 4350, 9630, 7500}},
        // Pushed and narrowed to end at the screen's right edge.
        {"narrow", px(800), {0, 4350, 3510, 3555}, {3510, 4350, px(800) - 3510, 7500}},
    };
    // wide: the helper spans 6075 to 9585, ending at the main window's left. pushed: the main
    // window's 3510 + 9630 = 13140 fits in 13200. narrow: the main window keeps only the width
    // left past 3510.
    for (const auto& c : cases) {
        const TwipSize screen{c.screenWidth, px(1080)};
        const HelperPlacement placed =
            placeHelperWindow(screen, centredMainWindow(screen), TwipRect{0, 0, 3510, 3555});
        EXPECT_EQ(placed.Helper, c.helper) << c.name;
        EXPECT_EQ(placed.Main, c.main) << c.name;
    }

    view.screen = {px(800), px(1080)};
    view.main = centredMainWindow(view.screen);
    // The live start makes the same narrow placement and records moving the main window.
    chompa.ChompaStart();
    EXPECT_TRUE(view.saw("move main"));
    EXPECT_EQ(view.main.right(), px(800));
    EXPECT_EQ(s.Helper.Rect.right(), view.main.Left);
}

TEST_F(ChompaTest, StopButtonEndsAWarningWithoutTheMadPhase) {
    startIdle();
    chompa.ChompaSay(kForty, "Warning");
    chompa.AnimationTick();
    chompa.AnimationTick();
    // Stopped two ticks into a Warning: the bubble is hidden, the kind switches to Mad and one
    // sound plays. The next tick rests on Mad 8, and 60 more never start the Mad phase.
    chompa.StopTalkClick();
    EXPECT_FALSE(s.Helper.BubbleVisible);
    EXPECT_EQ(s.MsgKind[0], "Mad");
    ASSERT_EQ(device.played.size(), 1u);
    chompa.AnimationTick();
    EXPECT_EQ(s.ChompaMode, "");
    EXPECT_EQ(s.Helper.Picture, (FigurePicture{FrameSet::Mad, 8}));
    for (int i = 0; i < 60; ++i) chompa.AnimationTick();
    EXPECT_EQ(s.ChompaMode, "");
    EXPECT_EQ(s.Helper.Picture, (FigurePicture{FrameSet::Mad, 8}));

    device.now += 1000;       // the first click has long finished
    chompa.StopTalkClick();   // hidden with the bubble
    EXPECT_EQ(device.played.size(), 1u);
}

TEST_F(ChompaTest, ClosingTheAssistantTurnsLaterMessagesIntoMessageBoxes) {
    startIdle();
    chompa.ChompaSay("Speaking", "Information");
    chompa.ChompaSay("Waiting", "Critical");
    // Closing the helper clears the on flag, moves the figure to -999 and empties the label.
    chompa.HelperWindowUnload();
    EXPECT_FALSE(on);
    EXPECT_EQ(s.ChompaX, -999.0f);
    EXPECT_TRUE(view.saw("unload helper"));
    EXPECT_EQ(s.Helper.LabelText, "");

    chompa.ChompaSay("Later", "Warning");
    chompa.TimerBufferTick();
    const std::vector<std::pair<std::string, MessageIcon>> expected{
        {"Later", MessageIcon::Exclamation}, {"Waiting", MessageIcon::Critical}};
    // Later shows at once on ChompaSay, and the pump then shows what waited. Speaking, already
    // current, is never shown.
    EXPECT_EQ(view.messageBoxes, expected);
    chompa.HelperWindowUnload();   // already closed: nothing
    EXPECT_FALSE(view.ended);
}

TEST_F(ChompaTest, SwitchedOnAgainTheFigureRestartsFromTheRight) {
    startIdle();
    chompa.HelperWindowUnload();
    on = true;
    chompa.ChompaSay("Back again", "Information");
    EXPECT_TRUE(s.Helper.Loaded);
    EXPECT_TRUE(s.Helper.Visible);
    // The figure restarts one 3-twip step right of the 3510 edge.
    EXPECT_EQ(s.ChompaX, 3510.0f + 3.0f);
    tickUntil([&] { return s.ChompaMode == "Talk"; }, 40);
    EXPECT_EQ(s.Helper.LabelText, "Back again");
}

TEST_F(ChompaTest, PumpRestartsAClosedFigureWithTheFirstWaitingMessage) {
    startIdle();
    chompa.ChompaSay("Speaking", "Information");
    chompa.ChompaSay("First", "Critical");
    chompa.ChompaSay("Second", "Information");
    chompa.HelperWindowUnload();
    on = true;
    // The pump reloads the helper with the first waiting message as current and its kind in
    // MsgKind[0].
    chompa.TimerBufferTick();
    EXPECT_TRUE(s.Helper.Loaded);
    EXPECT_EQ(s.CurrentMsg, "First");
    EXPECT_EQ(s.MsgKind[0], "Critical");
    EXPECT_EQ(waiting(), (std::vector<std::string>{"Second/Information"}));
    runTicks(1000);
    // "Speaking" went with the closed window before it was spoken.
    EXPECT_EQ(view.spoken, (std::vector<std::string>{"", "First", "Second"}));
}

TEST_F(ChompaTest, ClosingTheAssistantWhileItTalksHandsWhatWaitsToMessageBoxes) {
    startIdle();
    chompa.ChompaSay("Speaking", "Information");
    chompa.ChompaSay("Waiting", "Critical");
    chompa.ChompaSay("Then this", "Information");
    runTicks(5);
    ASSERT_EQ(s.ChompaMode, "Talk");
    // Quiet is false while messages wait and turns true once they have all become boxes.
    EXPECT_FALSE(chompa.Quiet());
    chompa.HelperWindowUnload();

    // The waiting messages become boxes in their queued order over the following ticks, and the
    // program goes on.
    runTicks(100);
    const std::vector<std::pair<std::string, MessageIcon>> expected{
        {"Waiting", MessageIcon::Critical}, {"Then this", MessageIcon::Information}};
    EXPECT_EQ(view.messageBoxes, expected);
    EXPECT_TRUE(chompa.Quiet());
    EXPECT_FALSE(view.ended);
}

TEST_F(ChompaTest, ExitThenClosingTheTalkingAssistantShowsWhatWaitedThenEnds) {
    // The greeting is spoken and the first hint waits when Exit queues the good-bye.
    startIdle();
    chompa.ChompaSay("Hi There I'm Chompa!!!  I will help you with this Program!", "Information");
    runTicks(40);
    // The hint timer queues the first hint and Exit queues the goodbye, both behind the greeting
    // being spoken.
    chompa.MsgTimerTick();
    chompa.ChompaGoodbye();
    ASSERT_EQ(s.ChompaMode, "Talk");
    ASSERT_FALSE(s.GoodbyePending);
    chompa.HelperWindowUnload();
    EXPECT_FALSE(view.ended);

    runTicks(100);
    const std::vector<std::pair<std::string, MessageIcon>> expected{
        {kFirstHintText, MessageIcon::Information}, {kGoodbyeText, MessageIcon::Information}};
    EXPECT_EQ(view.messageBoxes, expected);
    // Both become boxes in order, and then the program ends.
    EXPECT_TRUE(view.ended);
}

TEST_F(ChompaTest, AWaitingQuestionHandedOverWithTheAssistantClosedIsArmedWithoutABox) {
    startIdle();
    chompa.ChompaSay("Speaking", "Information");
    runTicks(5);
    view.whileModal = [&] {
        // Closing from inside the modal wait still arms the question within 50 ticks, and no box
        // shows it.
        chompa.HelperWindowUnload();
        runTicks(50);
        EXPECT_TRUE(s.InputBox.ButtonsEnabled);
        EXPECT_TRUE(view.messageBoxes.empty());
        chompa.InputBoxAnswer("Yes");
    };
    EXPECT_EQ(chompa.ChompaAsk("Install Foundation Now?", "Question"), "Yes");
}

TEST_F(ChompaTest, FirstHintCancelledIsNeverSaid) {
    startIdle();
    chompa.CancelFirstHint();
    EXPECT_TRUE(view.saw("Msg_Timer off"));
    chompa.MsgTimerTick();
    // After the cancel, only the empty start bubble is ever spoken.
    runTicks(200);
    EXPECT_EQ(view.spoken, (std::vector<std::string>{""}));
    EXPECT_TRUE(chompa.Quiet());
}

TEST_F(ChompaTest, ClosingTheAssistantAfterExitEndsTheProgram) {
    startIdle();
    chompa.ChompaSay("Speaking", "Information");
    chompa.ChompaGoodbye();
    runTicks(100);
    // The goodbye waits for the figure, so closing the window ends the program at once.
    ASSERT_TRUE(s.GoodbyePending);
    chompa.HelperWindowUnload();
    EXPECT_TRUE(view.ended);
}

} // namespace
} // namespace veltro::assistant::test
