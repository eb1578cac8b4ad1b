/*
 * Takes pictures of the main menu, the menu with a hovered button, the options screen, three of
 * the Help window and one of About. All are real windows with StillServices behind them.
 * Animations are moved on by explicit ticks, and hovering is done by sending a mouse-move event to
 * a control's centre. framed adds a drawn caption and border so the main window looks as it would
 * on a desktop; Help and About are grabbed as they are.
 */
#include "screenshots/Screenshots.h"
#include "screenshots/StillServices.h"

#include "app/ShellServices.h"
#include "app/ui/HelpAboutWindows.h"
#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OptionsScreen.h"
#include "helpers/FileChecks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

namespace veltro::screenshots {
namespace {

// The move is sent straight to the widget at its centre, so the control takes its hover look
// without a real pointer or window manager.
void moveOver(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent move(QEvent::MouseMove, centre, widget->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The main window with its frame drawn around the client area, as a desktop shows it.
QImage framed(QWidget* window) {
    const QImage client = window->grab().toImage();
    // Adds a 4-pixel border on the sides and bottom and a 24-pixel caption strip on top. For
    // example, a 100x50 client gives a 108x78 picture.
    const int border = 4, caption = 24;
    QImage picture(client.width() + 2 * border, client.height() + caption + border, QImage::Format_RGB32);
    picture.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, picture.width() - 16, caption), Qt::AlignVCenter, window->windowTitle());
    painter.drawImage(border, caption, client);
    return picture;
}

// The Help window on a display without a window manager, where nothing frames it.
class UnframedHelpWindow final : public ui::HelpWindow {
public:
    using HelpWindow::HelpWindow;

protected:
    bool framedByDesktop() const override { return false; }
};

// A desktop without a mail program: the mail link says so at once.
class NoMailServices final : public StillServices {
public:
    // Calls the unavailable callback at once, so the Help window's no-mail path runs without any
    // mail program being tried.
    void sendMail(std::function<void()> unavailable) override { unavailable(); }
};

} // namespace

void takeShellShots(const QDir& output, const std::string& programFolder) {
    StillServices services;
    ui::MainWindow window(services, QDir::toNativeSeparators(QString::fromStdString(programFolder)).toStdString(), {});
    window.setProgramEnder([] {});
    window.load();
    window.show();
    ui::MainMenuScreen* menu = window.mainMenu();
    for (int i = 0; i < 70; ++i) menu->unrollTick();
    for (int i = 0; i < 30; ++i) menu->videoFxTick();
    menu->digitsTick();
    save(output, QStringLiteral("main-menu"), framed(&window));

    moveOver(menu->control(QStringLiteral("lblOptions")));
    save(output, QStringLiteral("main-menu-hovered-button"), framed(&window));
    // Moving over the menu border takes the hover off lblOptions before the next screen is opened.
    moveOver(menu->control(QStringLiteral("imgMenuBorders")));

    // The options screen opens on a game folder deep in the tree, with folders of its own.
    QTemporaryDir sandbox;
    const QString game = sandbox.filePath(QStringLiteral("Games/Activision/Bridge Commander"));
    for (const char* folder : {"data", "Foundation", "scripts", "sfx", "ShipTGLs", "Textures"})
        QDir().mkpath(game + QLatin1Char('/') + QLatin1String(folder));
    // Set before openOptions, so the options screen reads this deep sandbox folder as the game
    // folder when it opens.
    services.game = QDir::toNativeSeparators(game).toStdString();
    moveOver(menu->control(QStringLiteral("lblOptions")));
    menu->openOptions();
    ui::OptionsScreen* options = window.options();
    for (int i = 0; i < 40; ++i) options->loadTick();
    for (int i = 0; i < 25; ++i) options->videoFxTick();
    moveOver(options->control(QStringLiteral("lblSave")));
    save(output, QStringLiteral("options"), framed(&window));
    options->close();

    // Help and About are separate top-level windows, grabbed without the drawn frame.
    ui::HelpWindow help(services, programFolder);
    help.show();
    save(output, QStringLiteral("help"), help.grab().toImage());
    UnframedHelpWindow unframed(services, programFolder);
    unframed.show();
    save(output, QStringLiteral("help-unframed"), unframed.grab().toImage());
    unframed.close();
    // The mail link on a computer with no mail program.
    NoMailServices noMail;
    ui::HelpWindow helpWithoutMail(noMail, programFolder);
    helpWithoutMail.show();
    // Queued before sendMail. If a modal box is open when the event loop next turns, the box is
    // pictured and then closed, which lets sendMail go on.
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            save(output, QStringLiteral("help-mail-address"), box->grab().toImage());
            box->close();
        }
    });
    helpWithoutMail.sendMail();
    helpWithoutMail.close();
    help.close();

    ui::AboutWindow about(services, programFolder);
    about.show();
    save(output, QStringLiteral("about"), about.grab().toImage());
    about.close();
    window.hide();
}

} // namespace veltro::screenshots
