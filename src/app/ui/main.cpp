#include "app/ui/MainWindow.h"
#include "app/ui/ProgramServices.h"
#include "install/ui/InstalledVeltrosScreen.h"
#include "install/ui/PackagerScreen.h"
#include "platform/CommandLine.h"
#include "platform/ProgramPath.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    veltro::tuneForManyFiles();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltro Installer"));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    const veltro::ProgramFolders folders = veltro::locateProgramFolders();
    veltro::ui::ProgramServices services(folders);
    veltro::ui::MainWindow window(services, folders, arguments);
    services.attachMainWindow(window);
    window.setPackagerFactory([](veltro::ui::MainWindow& w) { return new veltro::ui::PackagerScreen(w); });
    window.setInstalledVeltrosFactory(veltro::ui::openInstalledVeltrosOnGame);
    if (window.load() == veltro::app::StartOutcome::EndedForMissingCoreFiles) return 0;
    window.show();
    return app.exec();
}
