/*
 * Starts the installer: hands the command line to a program already running if one answers,
 * otherwise becomes the listener, then builds the services and main window and runs the event
 * loop.
 */
#include "app/Startup.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgramServices.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/WidgetMap.h"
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
    // The map, when the environment asks for one, is owned by the application object, so the
    // returned pointer is not kept.
    veltro::ui::WidgetMap::mapFromEnvironment(&app);

    std::vector<std::string> arguments;
    // argv[0], the program itself, is left out.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    // A second start hands its package to the program already running. Of two starting at once,
    // the one that does not get to listen hands over to the one that does.
    veltro::ui::SingleInstance instance(veltro::ui::SingleInstance::nameForThisUser());
    const std::string commandLine = veltro::app::commandLineTail(arguments);
    bool listening = false;
    // At most two rounds: when listen fails because another program answers, the hand-over to it
    // is tried again; after two failed rounds the program goes on without listening.
    for (int attempt = 0; attempt < 2 && !listening; ++attempt) {
        if (instance.handOver(commandLine)) return 0;
        listening = instance.listen();
    }

    const veltro::ProgramFolders folders = veltro::locateProgramFolders();
    veltro::ui::ProgramServices services(folders);
    veltro::ui::MainWindow window(services, folders, arguments);
    services.attachMainWindow(window);
    window.setPackagerFactory([](veltro::ui::MainWindow& w) { return new veltro::ui::PackagerScreen(w); });
    window.setInstalledVeltrosFactory(veltro::ui::openInstalledVeltrosOnGame);
    QObject::connect(&instance, &veltro::ui::SingleInstance::commandLineHanded, &window,
                     &veltro::ui::MainWindow::openHandedCommandLine);
    // A start that ended for missing core files exits with 0 before any window is shown.
    if (window.load() == veltro::app::StartOutcome::EndedForMissingCoreFiles) return 0;
    window.show();
    return app.exec();
}
