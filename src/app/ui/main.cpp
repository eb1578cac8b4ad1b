#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Veltro Installer"));
    window.resize(642, 500);
    window.show();
    return app.exec();
}
