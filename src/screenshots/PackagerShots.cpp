/*
 * Builds a temporary game folder and a package folder holding four sample packages, then opens the
 * installer screen through the main menu. It saves three pictures: the lists with two packages
 * chosen, the progress panel, and the overwrite question composed with the assistant and its input
 * box. ShotServices sends the installer's speech and questions to a real ChompaShell whose timers
 * are stopped. It answers each question itself after calling duringQuestion, which is where the
 * last two pictures are taken. The sandbox folder is deleted when the QTemporaryDir goes out of
 * scope at the end of the function.
 */
#include "screenshots/Screenshots.h"
#include "screenshots/StillServices.h"

#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "assistant/ui/ChompaShell.h"
#include "install/ui/PackagerScreen.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

namespace veltro::screenshots {
namespace {

// A still program as the shell's pictures see it, but with the real assistant speaking and
// asking, drawn by its own windows.
class ShotServices final : public StillServices {
public:
    explicit ShotServices(ui::ChompaShell& chompa) : chompa_(chompa) {}
    // Called inside each question before it is answered; while it is empty, questions take no
    // pictures.
    std::function<void()> duringQuestion;

    bool assistantOn() override { return true; }
    void chompaSay(const std::string& message, const std::string& kind) override {
        chompa_.core().ChompaSay(message, kind);
    }
    std::string chompaAsk(const std::string& question, const std::string& kind) override {
        // Queued before the question is asked, so it runs on a later turn of the event loop while
        // the question is open. It ticks the input box and the animation in, calls duringQuestion
        // and then answers "Yes". Every question asked this way gets "Yes".
        QTimer::singleShot(0, qApp, [this] {
            for (int i = 0; i < 30; ++i) chompa_.inputBoxTimerTick();
            for (int i = 0; i < 4; ++i) chompa_.animationTick();
            if (duringQuestion) duringQuestion();
            chompa_.core().InputBoxAnswer("Yes");
        });
        return chompa_.core().ChompaAsk(question, kind);
    }
    void chompaStart() override { chompa_.core().ChompaStart(); }

private:
    ui::ChompaShell& chompa_;
};

// Writes the bytes exactly, replacing any earlier content; an empty string leaves an empty file.
// Write errors are not reported.
void writeBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Lays a package out in this order, each line ending in CRLF: a title, a blank line, one target
// path per line, a ";" line, then each file's content followed by a ===Next File=== line. For
// {{"\A","x"}} the lines are: Sample package, (blank), \A, ;, x, ===Next File===.
std::string package(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = "Sample package\r\n\r\n";
    for (const auto& file : files) text += file.first + "\r\n";
    text += ";\r\n";
    for (const auto& file : files) text += file.second + "\r\n===Next File===\r\n";
    return text;
}

// Null entries in the list are skipped, both when sizing the picture and when painting.
QImage composite(std::initializer_list<QWidget*> windows) {
    QRect area;
    for (QWidget* window : windows)
        if (window) area |= window->frameGeometry();
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&picture);
    for (QWidget* window : windows)
        if (window) painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    return picture;
}

} // namespace

void takePackagerShots(const QDir& output, const std::string& programFolder) {
    QTemporaryDir sandbox;
    const QString game = sandbox.filePath(QStringLiteral("game"));
    const QString packages = sandbox.filePath(QStringLiteral("Veltro Packages"));
    QDir().mkpath(game + QStringLiteral("/scripts/ships"));
    QDir().mkpath(packages);
    writeBytes(game + QStringLiteral("/stbc.exe"), "");
    writeBytes(game + QStringLiteral("/scripts/ships/Galaxy.py"), "old\r\n");
    writeBytes(packages + QStringLiteral("/Galaxy Refit.Veltro"),
               // Large enough to be read in three steps, so the bar stands part way.
               package({{"\\scripts\\ships\\Galaxy.py", "# Galaxy refit"}, {"\\data\\Galaxy.nif", std::string(600000, 'x')}}));
    writeBytes(packages + QStringLiteral("/Veltro Scout.Veltro"), package({{"\\scripts\\ships\\VeltroScout.py", "#"}}));
    writeBytes(packages + QStringLiteral("/Veltro Starfield.Veltro"), package({{"\\Starfield.txt", "stars"}}));
    // A package file with a lower-case .veltro extension, added next to the three .Veltro files.
    writeBytes(packages + QStringLiteral("/Nebula Pack.veltro"), package({{"\\Nebula.txt", "gas"}}));

    bool assistantOn = true;
    ui::ChompaShell chompa(assistantOn, programFolder);
    chompa.setTimersRunning(false);
    chompa.setProgramEnder([] {});
    ShotServices services(chompa);
    // Because lastPackages is set, lastPackageFolder points the installer at the sample packages
    // rather than at the game folder.
    services.game = QDir::toNativeSeparators(game).toStdString();
    services.lastPackages = QDir::toNativeSeparators(packages).toStdString();

    ui::MainWindow window(services, programFolder, {});
    window.setProgramEnder([] {});
    window.setPackagerFactory([](ui::MainWindow& w) { return new ui::PackagerScreen(w); });
    chompa.setMainWindow(&window);
    window.load();
    window.show();
    auto idle = [&] {
        // The loop stops after 3000 ticks, so a mode that never empties cannot hold up the run.
        for (int i = 0; i < 3000 && !chompa.state().ChompaMode.empty(); ++i) chompa.animationTick();
    };
    idle();

    ui::MainMenuScreen* menu = window.mainMenu();
    if (!menu) return;
    for (int i = 0; i < 70; ++i) menu->unrollTick();
    for (int i = 0; i < 3; ++i) menu->digitsTick();
    menu->openVeltro();
    auto* screen = qobject_cast<ui::PackagerScreen*>(window.packager());
    if (!screen) return;
    for (int i = 0; i < 40; ++i) screen->loadTick();
    for (int i = 0; i < 12; ++i) screen->videoFxTick();
    idle();
    // Two packages are chosen, so the install that follows works on both of them.
    screen->lstFileSelect()->selectNames({QStringLiteral("Galaxy Refit.Veltro"), QStringLiteral("Veltro Scout.Veltro")});
    save(output, QStringLiteral("packager-lists"), window.grab().toImage());

    // Runs at each question the install asks. A later question would save over the same two files,
    // so the last question asked decides what they show.
    services.duringQuestion = [&] {
        save(output, QStringLiteral("packager-progress"), window.grab().toImage());
        save(output, QStringLiteral("packager-question"),
             composite({chompa.helperWindow(), &window, chompa.inputBox()}));
    };
    // Each question the install asks is answered "Yes" by ShotServices after its pictures are
    // taken.
    screen->installSelectedPackages();
}

} // namespace veltro::screenshots
