/*
 * Tests the assistant shell that drives a helper window beside a main window on an 800 by 800
 * offscreen screen. The fixture builds a black main window, centres it, and creates a ChompaShell
 * bound to the `on` flag. It stops the shell's timers, so each test advances the figure by calling
 * animationTick itself, and it counts calls to the program ender. ChompaAsk and a switched-off
 * ChompaSay block in a nested loop. whenModal queues a zero-delay timer, so the checks run inside
 * that loop before the answer comes back. Positions are given in twips and divided by 15 to get
 * pixels.
 */
#include "assistant/ChompaHelper.h"
#include "assistant/ui/AssistantGeometry.h"
#include "assistant/ui/ChompaShell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace veltro::ui {
namespace {

using assistant::AssistantTimer;

// Runs `action` from inside whatever nested loop is running next.
void whenModal(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

class ChompaShellTest : public ::testing::Test {
protected:
    // A fresh main window and shell for each test, so window positions and the switch flag never
    // carry over from one test to the next.
    void SetUp() override {
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("frmMain"));
        QPalette black = main->palette();
        black.setColor(QPalette::Window, Qt::black);
        main->setPalette(black);
        // The offscreen screen is 800 x 800 pixels; start-up centres the main window on it.
        main->resize(642, 500);
        // centre reads frameGeometry, so the window is shown before it is centred.
        main->show();
        centre(*main);
        // No program folder pictures: the shell must draw without them.
        shell = std::make_unique<ChompaShell>(on, std::string("/nonexistent-program-folder"));
        shell->setMainWindow(main.get());
        // With the timers stopped, every animation step comes from an explicit tick, so results do
        // not depend on wall-clock time.
        shell->setTimersRunning(false);
        // The ender only counts, so the goodbye test can see that the program would end without
        // quitting the test process.
        shell->setProgramEnder([this] { ++ended; });
    }
    void TearDown() override {
        // The shell is released before the main window it was given, and pending events are then
        // delivered before the next test.
        shell.reset();
        main.reset();
        QApplication::processEvents();
    }

    // Integer halving of the free space: a 646-pixel frame gets (800 - 646) / 2 = 77 on each side.
    static void centre(QWidget& window) {
        const QSize frame = window.frameGeometry().size();
        window.move((800 - frame.width()) / 2, (800 - frame.height()) / 2);
    }

    assistant::ChompaHelper& core() { return shell->core(); }
    const assistant::ChompaState& s() const { return shell->state(); }

    // The condition is checked before each tick, so if it already holds no tick is made; the 5000
    // cap turns a condition that never comes true into a failed assertion instead of a hang.
    void tickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) shell->animationTick();
        ASSERT_TRUE(done());
    }
    // An empty ChompaMode is taken as the figure having finished its start and standing idle.
    void startIdle() {
        core().ChompaStart();
        tickUntil([&] { return s().ChompaMode.empty(); });
    }

    // Handed to the shell, which also writes it: closing the helper window clears it. Tests set it
    // false to get plain dialogs.
    bool on = true;
    int ended = 0;
    std::unique_ptr<QWidget> main;
    std::unique_ptr<ChompaShell> shell;
};

TEST_F(ChompaShellTest, HelperWindowIsAPurpleToolWindowBesideTheMainWindow) {
    core().ChompaStart();
    frmChompa_Helper* helper = shell->helperWindow();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isVisible());
    EXPECT_EQ(helper->windowTitle(), "Chompa Helper v1.5");
    const Qt::WindowFlags flags = helper->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));   // no task-bar entry
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(helper->palette().color(QPalette::Window), QColor(0x80, 0x00, 0x80));
    // 234 by 237 is the helper's outer frame, the same on narrow and wide screens.
    EXPECT_EQ(helper->frameGeometry().size(), QSize(234, 237));

    // 646 pixels centred on an 800-pixel screen leave 77 on the left, too few for 234: the
    // assistant starts at the edge and the main window moves right and narrows to fit.
    EXPECT_EQ(helper->frameGeometry().left(), 0);
    // The main window's right edge stays at 799 while its left moves to 234, so its frame narrows
    // from 646 to 566 pixels.
    EXPECT_EQ(main->frameGeometry().left(), 234);
    EXPECT_EQ(main->frameGeometry().right(), 799);
    EXPECT_EQ(helper->frameGeometry().top(), main->frameGeometry().top());
}

TEST_F(ChompaShellTest, WideScreenPutsTheAssistantAgainstTheMainWindowsLeftEdge) {
    // A 300-pixel window centred leaves 250 pixels on its left, enough for the 234-pixel helper,
    // so only the helper moves.
    main->resize(300, 200);
    centre(*main);
    core().ChompaStart();
    EXPECT_EQ(shell->helperWindow()->frameGeometry().right() + 1, main->frameGeometry().left());
    EXPECT_EQ(shell->helperWindow()->frameGeometry().top(), main->frameGeometry().top());
    EXPECT_EQ(main->size(), QSize(300, 200));
    EXPECT_EQ(shell->helperWindow()->frameGeometry().size(), QSize(234, 237));
}

TEST_F(ChompaShellTest, BubbleLabelStopIconAndFigureFollowTheCore) {
    startIdle();
    frmChompa_Helper* helper = shell->helperWindow();
    core().ChompaSay("Choose your Veltro Package!", "Critical");
    shell->animationTick();
    EXPECT_TRUE(helper->bubbleVisible());
    EXPECT_TRUE(helper->lblChompa_Label()->isVisible());
    EXPECT_EQ(helper->lblChompa_Label()->text(), "Choose your Veltro Package!");
    EXPECT_TRUE(helper->cmdStop_Talk()->isVisible());
    EXPECT_EQ(helper->Chompa_Helper()->x(), 84);   // 1254 twips
    EXPECT_EQ(helper->Chompa_Helper()->picture().Set, assistant::FrameSet::Critical);

    // The bubble is drawn in its colour where the stop button's frame sits.
    const QImage shown = helper->grab().toImage();
    // Pixel (172, 110) lies inside the stop button's frame area of the bubble; the bubble colour
    // there shows the bubble is drawn under it.
    EXPECT_EQ(shown.pixelColor(2520 / 15 + 4, 1200 / 15 + 30), QColor(0xC0, 0xC0, 0xFF));
    // The first dot under the bubble is filled; the second and third are rings, with the
    // window's purple inside and a black edge.
    const QColor purple(0x80, 0x00, 0x80);
    // Each dot is sampled at its centre, left plus half its diameter: (600 + 187) / 15 = 52 and
    // (1680 + 187) / 15 = 124.
    EXPECT_EQ(shown.pixelColor((600 + 375 / 2) / 15, (1680 + 375 / 2) / 15), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(shown.pixelColor((840 + 255 / 2) / 15, (1920 + 255 / 2) / 15), purple);
    EXPECT_EQ(shown.pixelColor((1080 + 135 / 2) / 15, (2040 + 135 / 2) / 15), purple);
    // One pixel below the second ring's top, at row 129: a lightness under 60 means the ring's
    // edge is dark.
    EXPECT_LT(shown.pixelColor((840 + 255 / 2) / 15, 1920 / 15 + 1).lightness(), 60);

    // Stopping the talk hides the bubble and sets the figure's next message kind to "Mad"; the
    // sampled pixel then shows the window's purple again.
    QTest::mouseClick(helper->cmdStop_Talk(), Qt::LeftButton);
    EXPECT_FALSE(helper->bubbleVisible());
    EXPECT_FALSE(helper->lblChompa_Label()->isVisible());
    EXPECT_EQ(s().MsgKind[0], "Mad");
    EXPECT_EQ(helper->grab().toImage().pixelColor(2520 / 15 + 4, 1200 / 15 + 30), QColor(0x80, 0x00, 0x80));
}

// A message longer than the bubble is never cut: the bubble scrolls, from its start.
TEST_F(ChompaShellTest, ALongMessageScrollsInTheBubbleWhole) {
    startIdle();
    frmChompa_Helper* helper = shell->helperWindow();
    std::string reason = "The archive Fleet Mod 1.2.zip was refused and nothing of it was installed:";
    // Twelve damaged-entry clauses make the text far taller than the bubble.
    for (int i = 0; i < 12; ++i) reason += " the entry \"Fleet/scripts/Ship" + std::to_string(i) + ".py\" is damaged;";
    core().ChompaSay(reason, "Critical");
    shell->animationTick();
    QApplication::processEvents();  // the scroll area lays its text out
    ASSERT_TRUE(helper->lblChompa_Label()->isVisible());
    // Whole, with a break allowed after each separator of its paths.
    EXPECT_EQ(helper->lblChompa_Label()->text().remove(QChar(0x200B)).toStdString(), reason);
    auto* scroll = helper->findChild<QScrollArea*>(QStringLiteral("scrChompa_Label"));
    ASSERT_NE(scroll, nullptr);
    // A maximum above zero proves the text overflows the viewport, and a value of 0 proves it is
    // shown from its first line.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(ChompaShellTest, TheBubblesWordsKeepClearOfTheStopButtonsFrame) {
    startIdle();
    frmChompa_Helper* helper = shell->helperWindow();
    // Short wide words fill every line of the label up to its right edge.
    core().ChompaSay(QString(QStringLiteral("W ")).repeated(30).toStdString() + "Overwrite???", "Warning");
    shell->animationTick();
    ASSERT_TRUE(helper->lblChompa_Label()->isVisible());
    const QImage shown = helper->grab().toImage();
    // Between the frame's left edge and the stop button, beside the label's lower lines: only
    // the frame's black edge and its fill, no blue of the words.
    int blue = 0;
    // Columns 166 to 175, rows 80 to 104: from just left of the frame's edge up to the stop
    // button, beside the label's lower lines. The colour test counts only the words' blue.
    for (int x = 2520 / 15 - 2; x < 2640 / 15; ++x)
        for (int y = 1200 / 15; y < (360 + 1215) / 15; ++y) {
            const QColor c = shown.pixelColor(x, y);
            if (c.blue() > 160 && c.red() < 120 && c.green() < 120) ++blue;
        }
    EXPECT_EQ(blue, 0);
    // The words still come close: they use the room left of it.
    int near = 0;
    // Columns 148 to 163, a strip just left of the frame, over the label's full height from row
    // 24.
    for (int x = 2520 / 15 - 20; x < 2520 / 15 - 4; ++x)
        for (int y = 360 / 15; y < (360 + 1215) / 15; ++y) {
            const QColor c = shown.pixelColor(x, y);
            if (c.blue() > 160 && c.red() < 120 && c.green() < 120) ++near;
        }
    EXPECT_GT(near, 0);
}

TEST_F(ChompaShellTest, WarningQuestionShowsThreeButtonsUnderTheAssistantAndAnswersAll) {
    startIdle();
    frmChompa_Helper* helper = shell->helperWindow();
    const int heightBefore = helper->frameGeometry().height();
    ASSERT_EQ(heightBefore, 237);
    bool checked = false;
    // Queued before ChompaAsk blocks, so it runs inside the question's nested loop while the box
    // is open.
    whenModal([&] {
        frmChompa_InputBox* box = shell->inputBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0x80, 0x00, 0x80));
        EXPECT_EQ(box->lblInput()->text(), "File A.py already exists!!!  Would you like to Overwrite???");
        EXPECT_TRUE(box->cmdAll()->isVisible());
        EXPECT_EQ(box->cmdYes()->width(), 735 / 15);
        EXPECT_EQ(box->cmdNo()->x(), 1200 / 15);
        EXPECT_TRUE(box->cmdAll()->isEnabled());
        // 3555 twips is 237 pixels, the helper's old height, so the box sits just under the
        // assistant, inset by 3 pixels.
        EXPECT_EQ(box->frameGeometry().top(), helper->frameGeometry().top() + 3555 / 15);
        EXPECT_EQ(box->frameGeometry().left(), helper->frameGeometry().left() + 50 / 15);
        EXPECT_EQ(helper->frameGeometry().height(), 365);   // 3555 + 1815 + 50 + 50 twips

        // Opens from nothing to the right, driven by its own timer.
        EXPECT_EQ(box->width(), 1);
        EXPECT_TRUE(shell->timerEnabled(AssistantTimer::InputBox));
        // 24 timer ticks widen the box from 1 to 230 pixels (3450 / 15), after which its timer
        // switches itself off.
        for (int i = 0; i < 24; ++i) shell->inputBoxTimerTick();
        EXPECT_EQ(box->width(), 3450 / 15);
        EXPECT_FALSE(shell->timerEnabled(AssistantTimer::InputBox));

        // The box stays while the figure walks and talks in this nested loop.
        shell->animationTick();
        EXPECT_TRUE(helper->bubbleVisible());
        checked = true;
        // The click ends the nested loop, so ChompaAsk returns "All" and the box is gone.
        QTest::mouseClick(box->cmdAll(), Qt::LeftButton);
    });
    EXPECT_EQ(core().ChompaAsk("File A.py already exists!!!  Would you like to Overwrite???", "Warning"), "All");
    EXPECT_TRUE(checked);
    EXPECT_EQ(shell->inputBox(), nullptr);
    // Once the question is answered the helper shrinks back to 237.
    EXPECT_EQ(helper->frameGeometry().height(), heightBefore);
}

TEST_F(ChompaShellTest, QuestionBehindAnotherMessageWaitsWithDisabledButtons) {
    startIdle();
    core().ChompaSay("Reading the package", "Information");
    shell->animationTick();
    QTimer timerBuffer;
    QTimer msgTimer;
    timerBuffer.setInterval(2000);
    // The main window's timers are handed to the shell; starting them shows a 40 ms animation
    // timer and the buffer timer both running. They are stopped again so the nested loop steps by
    // hand.
    shell->setMainWindowTimers(&timerBuffer, &msgTimer);
    shell->setTimersRunning(true);
    EXPECT_TRUE(shell->animationTimer().isActive());
    EXPECT_EQ(shell->animationTimer().interval(), 40);
    EXPECT_TRUE(timerBuffer.isActive());
    shell->setTimersRunning(false);

    whenModal([&] {
        frmChompa_InputBox* box = shell->inputBox();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->cmdYes()->isEnabled());
        EXPECT_FALSE(box->cmdAll()->isVisible());
        QTest::mouseClick(box->cmdYes(), Qt::LeftButton);   // disabled: no answer
        EXPECT_NE(shell->inputBox(), nullptr);

        // The figure first finishes saying the earlier message; then one buffer tick enables the
        // buttons and switches the buffer timer off.
        tickUntil([&] { return s().ChompaMode.empty(); });
        shell->timerBufferTick();
        EXPECT_TRUE(box->cmdYes()->isEnabled());
        EXPECT_FALSE(shell->timerEnabled(AssistantTimer::Buffer));
        QTest::mouseClick(box->cmdNo(), Qt::LeftButton);
    });
    EXPECT_EQ(core().ChompaAsk("Install Foundation Now?", "Question"), "No");
    // After the answer the buffer timer is enabled again.
    EXPECT_TRUE(shell->timerEnabled(AssistantTimer::Buffer));
}

// The question answers to the keys a dialog answers to, wherever its focus is.
TEST_F(ChompaShellTest, EnterAnswersTheQuestionYesAndEscapeNo) {
    // Switched off, the question comes in the plain box; each case asks once and one key answers
    // it.
    on = false;
    const struct {
        Qt::Key key;
        const char* answer;
    } cases[] = {{Qt::Key_Return, "Yes"}, {Qt::Key_Enter, "Yes"}, {Qt::Key_Escape, "No"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        whenModal([&] {
            frmChompa_InputBox* box = shell->inputBox();
            ASSERT_NE(box, nullptr);
            // The key goes to the focused child when there is one, else to the box itself.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, c.key);
        });
        EXPECT_EQ(core().ChompaAsk("File \\scripts\\a.py already exists!!!  Would you like to Overwrite???", "Warning"), c.answer);
    }
}

TEST_F(ChompaShellTest, AssistantOffUsesMessageBoxesAndAPlainInputBoxOverTheMainWindow) {
    on = false;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    whenModal([&] {
        // With the assistant off, ChompaSay opens a standard message box in its own nested loop;
        // accepting it lets the call return.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        icon = box->icon();
        text = box->text();
        box->accept();
    });
    core().ChompaSay("An Error Occured while trying to extract!", "Critical");
    EXPECT_EQ(title, "Mod Installer");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "An Error Occured while trying to extract!");

    whenModal([&] {
        frmChompa_InputBox* box = shell->inputBox();
        ASSERT_NE(box, nullptr);
        const QRect mainFrame = main->frameGeometry();
        // Centred on the main window (its full width, before it has unrolled to it).
        const QSize full = twipsToPixels(0, 0, assistant::kInputBoxWidth, assistant::kInputBoxHeight).size();
        EXPECT_NEAR(box->frameGeometry().left(), mainFrame.left() + (mainFrame.width() - full.width()) / 2, 2);
        EXPECT_NEAR(box->frameGeometry().top(), mainFrame.top() + (mainFrame.height() - full.height()) / 2, 2);
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::black));
        EXPECT_TRUE(box->cmdYes()->icon().isNull());
        EXPECT_TRUE(box->cmdYes()->isEnabled());
        QTest::mouseClick(box->cmdYes(), Qt::LeftButton);
    });
    EXPECT_EQ(core().ChompaAsk("Install Foundation Now?", "Question"), "Yes");
    // With the switch off, no helper window is ever created.
    EXPECT_EQ(shell->helperWindow(), nullptr);
}

TEST_F(ChompaShellTest, ClosingTheAssistantWindowSwitchesItOff) {
    startIdle();
    // Closing the window clears the switch, destroys the helper and moves the figure to -999.
    shell->helperWindow()->close();
    EXPECT_FALSE(on);
    EXPECT_EQ(shell->helperWindow(), nullptr);
    EXPECT_EQ(s().ChompaX, -999.0f);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        box->accept();
    });
    // After that, messages fall back to message boxes with the icon of their kind.
    core().ChompaSay("Watch out", "Warning");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(ChompaShellTest, GoodbyeWalksOffAndEndsTheProgram) {
    startIdle();
    core().ChompaGoodbye();
    // The main window is hidden, then up to 500 ticks let the figure walk off until the ender has
    // been called exactly once.
    main->hide();
    for (int i = 0; i < 500 && !ended; ++i) shell->animationTick();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(shell->helperWindow() && shell->helperWindow()->isVisible());
}

} // namespace
} // namespace veltro::ui
