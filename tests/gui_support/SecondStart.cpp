/*
 * Simulates a second start of the program against a running single-instance object. The second
 * side hands its command line over a test-only socket name from a worker thread, while the calling
 * thread runs an event loop so that `running` can receive the command line and emit its signal.
 */
#include "gui_support/SecondStart.h"

#include "app/Startup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace veltro::test {

QString testSocketName() {
    return QStringLiteral("veltro-test-%1").arg(QCoreApplication::applicationPid());
}

bool handOverFromSecondStart(ui::SingleInstance& running, const QString& name, const std::vector<std::string>& arguments) {
    QEventLoop loop;
    bool handled = false;
    const auto connection = QObject::connect(&running, &ui::SingleInstance::commandLineHanded, &loop, [&] {
        handled = true;
        loop.quit();
    });
    // A guard only: the hand-over itself ends the loop long before.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    std::atomic<bool> taken = false;
    // handOver is given 30000 ms to be taken. Running it on its own thread leaves this thread free
    // to run the loop in which `running` answers.
    std::thread second([&] { taken = ui::SingleInstance(name).handOver(app::commandLineTail(arguments), 30000); });
    loop.exec();
    second.join();
    QObject::disconnect(connection);
    return handled && taken;
}

} // namespace veltro::test
