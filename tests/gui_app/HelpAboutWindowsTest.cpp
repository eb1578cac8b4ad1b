/*
 * Checks the Help and About dialogs built from a program folder and recording services: their
 * window type, button hints and fixed sizes, how the Help window paints its outer edge with and
 * without a window manager, and what the mail link does depending on whether a mail program is
 * available. A small subclass overrides framedByDesktop so both edge cases can be drawn on one
 * display. The mail tests set up their modal watchers before clicking the link and then drain
 * posted events before checking.
 */
#include "app/ui/HelpAboutWindows.h"
#include "app/ui/Twips.h"
#include "gui_support/ShellFixture.h"
#include "helpers/Win32Helpers.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace veltro;
using namespace veltro::test;

namespace {

// The Help window as it stands on a display with or without a window manager.
class HelpWindowOn final : public ui::HelpWindow {
public:
    // Passes services and folder straight through; framed only decides what framedByDesktop
    // answers.
    HelpWindowOn(app::ShellServices& services, const std::string& folder, bool framed)
        : HelpWindow(services, folder), framed_(framed) {}

protected:
    // Overriding this lets each test choose the edge case, whether or not the display running the
    // test has a window manager.
    bool framedByDesktop() const override { return framed_; }

private:
    bool framed_;
};

// Five passes let events posted during a handler, and events those post in turn, run before
// results are checked; a longer chain would not be drained.
void runPostedEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

TEST(HelpAndAboutWindows, AreFixedToolWindowsWithOnlyACloseButton) {
    RecordingServices services;
    const std::string folder = makeProgramFolder().string();
    ui::HelpWindow help(services, folder);
    ui::AboutWindow about(services, folder);
    // Both windows get the same checks, so they are cast to their common QDialog base for one
    // loop.
    for (QDialog* window : {static_cast<QDialog*>(&help), static_cast<QDialog*>(&about)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(window->windowType(), Qt::Tool);
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
    }
    EXPECT_EQ(help.size(), QSize(ui::px(3435), ui::px(3420)));
    EXPECT_EQ(about.size(), QSize(ui::px(5730), ui::px(3960)));
}

TEST(HelpAndAboutWindows, UnframedTheBlackHelpWindowDrawsItsEdgeInTheFrameColour) {
    RecordingServices services;
    const std::string folder = makeProgramFolder().string();
    const QColor frame = ui::ToolWindow::frameColour();
    // If the frame colour were black, the framed and unframed cases would draw alike and the loop
    // could not tell them apart.
    ASSERT_NE(frame, QColor(Qt::black));
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed by a window manager" : "no window manager");
        HelpWindowOn help(services, folder, framed);
        help.show();
        const QImage picture = help.grab().toImage();
        const int w = picture.width(), h = picture.height();
        // Samples a corner and the middle of each side; when the desktop frames the window the
        // edge stays black, and otherwise the window draws it in the frame colour.
        for (const QPoint edge : {QPoint(0, 0), QPoint(1, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(w / 2, 0)})
            EXPECT_EQ(picture.pixelColor(edge), framed ? QColor(Qt::black) : frame) << edge.x() << "," << edge.y();
        // Inside the edge the window stays black: between the logo and the first line.
        EXPECT_EQ(picture.pixelColor(4, ui::px(1600)), QColor(Qt::black));
    }
}

TEST(HelpAndAboutWindows, TheMailLinkWithoutAMailProgramShowsTheAddressToCopy) {
    RecordingServices services;
    // Makes the services report that no mail program could be used, so the link has to show the
    // address instead.
    services.mailUnavailable = true;
    ui::HelpWindow help(services, makeProgramFolder().string());
    help.show();
    QString name, text;
    Qt::TextInteractionFlags interaction;
    // The handler is registered before the click so it is in place when the box opens during it.
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        name = box->objectName();
        text = box->text();
        interaction = box->textInteractionFlags();
        box->accept();
    });
    clickOn(help.findChild<QLabel*>(QStringLiteral("lblEmail")));
    runPostedEvents();
    EXPECT_EQ(services.count("sendMail"), 1);
    EXPECT_EQ(name, QStringLiteral("mailAddressMessage"));
    EXPECT_TRUE(text.contains(QString::fromLatin1(kContactAddress))) << text.toStdString();
    // Selectable text lets the user copy the address out of the box.
    EXPECT_TRUE(interaction & Qt::TextSelectableByMouse);
}

TEST(HelpAndAboutWindows, TheMailLinkWithAMailProgramShowsNothingMore) {
    RecordingServices services;
    ui::HelpWindow help(services, makeProgramFolder().string());
    help.show();
    bool boxShown = false;
    // Any modal that opens is recorded and closed, so a box the link should not show is caught
    // rather than left open.
    const ModalWatcher watcher([&](QWidget* modal) {
        boxShown = true;
        modal->close();
    });
    clickOn(help.findChild<QLabel*>(QStringLiteral("lblEmail")));
    runPostedEvents();
    // sendMail is still tried exactly once; because it succeeds, no box follows.
    EXPECT_EQ(services.count("sendMail"), 1);
    EXPECT_FALSE(boxShown);
}
