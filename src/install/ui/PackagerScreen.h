#pragma once

#include "app/ui/FolderLists.h"
#include "app/ui/ScreenFrame.h"
#include "effects/OpeningAnimation.h"
#include "install/apply/InstallerHost.h"
#include "install/apply/PackageInstaller.h"
#include "install/ui/PackageFileList.h"

#include <QProgressBar>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltro::ui {

class MainWindow;

inline constexpr const char* kPackagerStatus = "Install your Veltro Package here...";
inline constexpr const char* kPackagerGreeting = "Choose your Veltro Package you wish to install here!!!";
inline constexpr const char* kNothingSelected = "Select a Veltro in the list first, then click Install Veltro!!!";

// frmPackager: drive, folder and package lists and the Install action, which runs the
// installation engine with this screen as its host (sounds, assistant, progress panel). The list
// holds mod archives beside packages; the assistant asks which variant of an archive to install
// when it holds several. Started with a package on the command line it installs that package by
// itself after three seconds and ends the program; a package a second start hands over is
// installed the same way, and the program stays.
class PackagerScreen : public ScreenFrame, public install::InstallerHost {
    Q_OBJECT
public:
    explicit PackagerScreen(MainWindow& window);

    // lblInstall's click and the file list's double click.
    install::InstallSummary installSelectedPackages();
    // lblExit's click.
    void exitScreen();
    // Load_Timer and DelayAction ticks.
    void loadTick();
    // DelayAction's tick while packages wait in the main window's queue: installs the next once
    // the assistant is quiet; a run started with a package ends once the result has been said.
    void commandLineInstall();

    QWidget* fraVeltro() const { return fraVeltro_; }
    DriveList* lstDrive() const { return lstDrive_; }
    FolderList* lstDir() const { return lstDir_; }
    PackageFileList* lstFileSelect() const { return lstFileSelect_; }
    QWidget* fraProgress() const { return fraProgress_; }
    QProgressBar* veltroProgress() const { return veltroProgress_; }
    QLabel* lblFile() const { return lblFile_; }
    // "Scanning...", or while a question waits, the question.
    QLabel* lblScanning() const { return lblScanning_; }
    QTimer* loadTimer() { return &loadTimer_; }
    QTimer* delayAction() { return &delayAction_; }
    const effects::ScreenUnroll& unroll() const { return unroll_; }
    const std::string& activeScreen() const { return ActiveScreen; }

    // The engine's plain message boxes (a failed file write); tests record them instead.
    using MessageBoxHandler =
        std::function<void(const std::string& text, const std::string& title, install::MessageBoxIcon icon)>;
    void setMessageBoxHandler(MessageBoxHandler handler) { messageBox_ = std::move(handler); }

    // InstallerHost
    void playSound(const std::string& path, std::uint32_t flags) override;
    void say(const std::string& message, install::MessageKind kind) override;
    install::Answer ask(const std::string& question, install::MessageKind kind) override;
    void messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon icon) override;
    void showProgress(const std::string& packagePath) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressValue(std::int64_t value) override;
    void hideProgress() override;
    void setWriteProgress(std::uint64_t written, std::uint64_t total) override;
    std::optional<std::string> chooseVariant(const std::string& archivePath,
                                             const std::vector<std::string>& variants) override;
    void entryDone() override;
    void rereadLists() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kCommandLineRecheckMs = 250;
    void installQueuedPackage();
    // Installs the entries as one selection (the selected ones), after the game folder's check.
    install::InstallSummary installEntries(const std::vector<install::PackageListEntry>& entries);
    // The Install and Exit buttons and the menu wait while queued packages are installed.
    void holdForQueuedPackages(bool hold);
    void buildProgressPanel();
    void openFolder(const QString& folder);
    void repaintMainMenu();

    MainWindow& window_;
    std::string ActiveScreen;
    QWidget* fraVeltro_ = nullptr;
    DriveList* lstDrive_ = nullptr;
    FolderList* lstDir_ = nullptr;
    PackageFileList* lstFileSelect_ = nullptr;
    QWidget* fraProgress_ = nullptr;
    QProgressBar* veltroProgress_ = nullptr;
    QLabel* lblScanning_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* secondBackdrop_ = nullptr;
    QLabel* lblInstall_ = nullptr;
    QLabel* lblExit_ = nullptr;
    QTimer loadTimer_;
    QTimer delayAction_;
    effects::ScreenUnroll unroll_;
    void setBarMaximum(std::int64_t maximum);

    std::int64_t progressScale_ = 1;
    // An archive is read twice, once for its list and once for its files: the bar follows both
    // passes over its bytes, the first filling its first half.
    bool twoPasses_ = false;
    bool installing_ = false;
    MessageBoxHandler messageBox_;
};

} // namespace veltro::ui
