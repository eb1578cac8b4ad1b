#pragma once

#include "app/ShellServices.h"
#include "app/Startup.h"
#include "platform/ProgramPath.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace veltro::ui {

class MainMenuScreen;
class OptionsScreen;
class PanelScale;

// frmMain: the frame window. Its client area holds the screens as borderless children; its
// status bar tells where the user is; its two timers feed the assistant's message queue.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program's name.
    // `folders`: where the program reads its pictures and sounds, and writes its ship tables.
    MainWindow(app::ShellServices& services, ProgramFolders folders,
               std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load handler: centres the window, runs the start, loads the menu's skin and sets the
    // caption. Returns EndedForMissingCoreFiles when the program has to end right away.
    app::StartOutcome load();

    // InitApplication over this window; also run again by the options screen's Save.
    app::StartOutcome initApplication(app::StartReason reason = app::StartReason::ProgramStart);
    void loadMainMenuSkin();

    const app::StartGlobals& globals() const { return globals_; }
    app::ShellServices& services() { return services_; }
    // The folder the pictures and sounds are read from.
    const std::string& programFolder() const { return programFolders_.data; }
    const ProgramFolders& programFolders() const { return programFolders_; }

    QWidget* screenArea() const { return screenArea_; }
    MainMenuScreen* mainMenu() const;
    OptionsScreen* options() const;
    QWidget* packager() const;
    QWidget* installedVeltros() const;

    // Panel 1 of the status bar.
    void setStatusText(const QString& text);
    QString statusText() const;
    QLabel* timePanel() const { return timePanel_; }
    QLabel* datePanel() const { return datePanel_; }
    QTimer* clockTimer() { return &clockTimer_; }

    QTimer* msgTimer() { return &msgTimer_; }
    QTimer* timerBuffer() { return &timerBuffer_; }
    // Msg_Timer's single tick (the first hint) and Timer_Buffer's tick (the message pump).
    void msgTimerTick();
    void timerBufferTick();

    // Closes the screen open over the menu (the installer, Installed Veltros or Options), each
    // through its own close, which gives the menu back; what Escape does.
    void closeScreens();
    // The run's messages, to read again (the status bar's Messages button).
    void showMessages();
    QPushButton* messagesButton() const { return messagesButton_; }

    void showMainMenu();
    void closeMainMenu();
    void showOptions();
    void showPackager();
    void showInstalledVeltros();
    // What the start's plugin-framework check does when the user declines the install: the menu
    // is put aside and the options screen comes up to pick another game folder.
    void openOptionsForAnotherGameFolder();

    // Packages installed without a click: the one the program was started with, and those a
    // second start hands over (a double-click on a Veltro while the program runs). The installer
    // screen takes them one by one, after the assistant has had its say.
    // Each queued group is installed as one selection (a drop of several files is one).
    void queuePackages(std::vector<std::string> paths);
    bool packagesQueued() const { return !queuedPackages_.empty(); }
    std::vector<std::string> takeQueuedPackages();
    // A second start's command line: the window comes to the front and the Veltro it names, if
    // any, is installed here rather than in a second program.
    void openHandedCommandLine(const QString& commandLineTail);

    // The installer screen belongs to its own module; it registers how it is built.
    using PackagerFactory = std::function<QWidget*(MainWindow&)>;
    void setPackagerFactory(PackagerFactory factory) { packagerFactory_ = std::move(factory); }
    // So does the installed-packages screen, with the services of the game it shows.
    using ScreenFactory = std::function<QWidget*(MainWindow&)>;
    void setInstalledVeltrosFactory(ScreenFactory factory) { installedFactory_ = std::move(factory); }

    // How the program ends at once (Exit with the assistant off, a missing core picture). The
    // program installs QCoreApplication::exit; tests record the call instead.
    using ProgramEnder = std::function<void()>;
    void setProgramEnder(ProgramEnder ender) { programEnder_ = std::move(ender); }
    void endProgramAtOnce();
    bool ending() const { return ending_; }

signals:
    // A package joined the queue while the installer screen was open.
    void packageQueued();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Files and folders dropped anywhere on the window are installed as one selection.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Steps;
    void updateClock();
    void openQueuedPackages();

    app::ShellServices& services_;
    ProgramFolders programFolders_;
    std::vector<std::string> arguments_;
    app::StartGlobals globals_;

    QWidget* screenArea_;
    PanelScale* panelScale_ = nullptr;  // the screens at the window's size
    QLabel* statusPanel_;
    QPushButton* messagesButton_;
    QLabel* timePanel_;
    QLabel* datePanel_;
    QTimer clockTimer_;
    QTimer msgTimer_;
    QTimer timerBuffer_;

    QPointer<MainMenuScreen> mainMenu_;
    QPointer<OptionsScreen> options_;
    QPointer<QWidget> packager_;
    PackagerFactory packagerFactory_;
    QPointer<QWidget> installed_;
    ScreenFactory installedFactory_;
    ProgramEnder programEnder_;
    bool ending_ = false;
    std::deque<std::vector<std::string>> queuedPackages_;
};

} // namespace veltro::ui
