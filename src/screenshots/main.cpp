/*
 * Runs the four groups of shots in turn into the folder named on the command line, creating that
 * folder first. Each saved picture's path goes to standard output and each failure to standard
 * error.
 */
#include "screenshots/Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace veltro::screenshots {

void save(const QDir& output, const QString& name, const QImage& picture) {
    const QString path = output.filePath(name + QStringLiteral(".png"));
    // A picture that cannot be saved is reported and skipped; the run goes on and still exits with
    // 0.
    if (!picture.save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

} // namespace veltro::screenshots

// veltro-screenshots OUTPUT_FOLDER: the pictures are drawn with the assets of the program folder
// this program sits in.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exits with 2 for wrong usage and 1 when the output folder cannot be made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltro-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    veltro::screenshots::takeShellShots(output, programFolder);
    veltro::screenshots::takeAssistantShots(output, programFolder);
    veltro::screenshots::takePackagerShots(output, programFolder);
    veltro::screenshots::takeInstalledShots(output, programFolder);
    return 0;
}
