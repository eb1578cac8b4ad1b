#include "app/ui/MainWindow.h"
#include "app/ui/ProgramServices.h"
#include "install/ui/InstalledVeltrosScreen.h"
#include "install/ui/PackagerScreen.h"

#include <QApplication>
#include <QDir>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltro Installer"));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    // The program's folder holds Gfx, Sfx and Foundation beside the executable.
    const std::string programFolder =
        QDir::toNativeSeparators(QApplication::applicationDirPath()).toStdString();

    veltro::ui::ProgramServices services(programFolder);
    veltro::ui::MainWindow window(services, programFolder, arguments);
    services.attachMainWindow(window);
    window.setPackagerFactory([](veltro::ui::MainWindow& w) { return new veltro::ui::PackagerScreen(w); });
    window.setInstalledVeltrosFactory(veltro::ui::openInstalledVeltrosOnGame);
    if (window.load() == veltro::app::StartOutcome::EndedForMissingCoreFiles) return 0;
    window.show();
    return app.exec();
}
