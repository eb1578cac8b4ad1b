/*
 * Takes three pictures of the assistant: an information message, a warning and an overwrite
 * question. Its timers are stopped and its animation is moved on by hand. A plain black window
 * named frmMain stands in as the main window the assistant sits beside. Between shots, idle()
 * ticks until the assistant's mode is empty, so each message starts from a quiet assistant.
 */
#include "screenshots/Screenshots.h"

#include "assistant/ui/ChompaShell.h"
#include "install/apply/PackageInstaller.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace veltro::screenshots {
namespace {

// The windows as they stand on the screen, in one picture.
QImage composite(std::initializer_list<QWidget*> windows) {
    // The union of the windows' geometries sets the picture's size. Each grab is painted at its
    // offset from the union's top-left corner, and any area no window covers stays dark grey.
    QRect area;
    for (QWidget* window : windows) area |= window->geometry();
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&picture);
    for (QWidget* window : windows) painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    return picture;
}

void tick(ui::ChompaShell& shell, int ticks) {
    for (int i = 0; i < ticks; ++i) shell.animationTick();
}

} // namespace

void takeAssistantShots(const QDir& output, const std::string& programFolder) {
    QWidget main;
    main.setObjectName(QStringLiteral("frmMain"));
    QPalette black = main.palette();
    black.setColor(QPalette::Window, Qt::black);
    main.setPalette(black);
    main.resize(642, 500);
    main.show();

    bool assistantOn = true;
    ui::ChompaShell shell(assistantOn, programFolder);
    shell.setMainWindow(&main);
    // With the timers stopped, only the explicit animationTick and inputBoxTimerTick calls move
    // the assistant, so each shot lands on the same frame every run.
    shell.setTimersRunning(false);
    shell.setProgramEnder([] {});
    assistant::ChompaHelper& chompa = shell.core();
    const auto idle = [&] {
        // The loop stops after 2000 ticks, so a mode that never empties cannot hold up the run.
        for (int i = 0; i < 2000 && !chompa.state().ChompaMode.empty(); ++i) shell.animationTick();
    };

    chompa.ChompaStart();
    idle();
    chompa.ChompaSay("Choose your Veltro Package you wish to install here!!!", "Information");
    tick(shell, 7);
    save(output, QStringLiteral("assistant-information"), composite({shell.helperWindow()}));
    idle();

    const std::string warning = "An Error Occured while trying to extract!";
    chompa.ChompaSay(warning, "Warning");
    tick(shell, static_cast<int>(warning.size()) + 10 + 6);   // into the angry after-phase
    save(output, QStringLiteral("assistant-warning"), composite({shell.helperWindow()}));
    idle();

    // This step is queued before the question is asked, so it runs on a later turn of the event
    // loop while the question is open. It ticks the input box in, takes the picture and then
    // answers "All".
    QTimer::singleShot(0, qApp, [&] {
        for (int i = 0; i < 30; ++i) shell.inputBoxTimerTick();
        tick(shell, 4);
        save(output, QStringLiteral("assistant-question"), composite({shell.helperWindow(), shell.inputBox()}));
        chompa.InputBoxAnswer("All");
    });
    chompa.ChompaAsk(install::overwriteQuestion("\\scripts\\Ships\\Galaxy.py", "Galaxy"), "Warning");
}

} // namespace veltro::screenshots
