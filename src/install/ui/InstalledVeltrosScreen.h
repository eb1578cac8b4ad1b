#pragma once

#include "app/ShellServices.h"
#include "app/ui/ScreenFrame.h"
#include "effects/OpeningAnimation.h"
#include "install/records/InstalledVeltrosScreenModel.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace veltro::ui {

class MainWindow;

inline constexpr const char* kInstalledVeltrosStatus = "Remove an installed Veltro here...";
// The colour of a disabled Veltro's row: still there, but out of the game.
inline constexpr unsigned kDisabledRowColour = 0x808080;

// The screen's services over the program's: the assistant and the sounds of the shell, and the
// installs of one game.
class ShellInstalledVeltrosServices final : public install::InstalledVeltrosServices {
public:
    ShellInstalledVeltrosServices(app::ShellServices& shell, std::string programFolder,
                                  install::InstalledVeltrosService& installed)
        : shell_(shell), programFolder_(std::move(programFolder)), installed_(installed) {}
    ShellInstalledVeltrosServices(app::ShellServices& shell, std::string programFolder,
                                  std::unique_ptr<install::InstalledVeltrosService> installed)
        : shell_(shell), programFolder_(std::move(programFolder)), owned_(std::move(installed)),
          installed_(*owned_) {}

    install::InstalledVeltrosService& installed() override { return installed_; }
    void say(const std::string& message, assistant::MessageKind kind) override;
    assistant::Answer ask(const std::string& question, assistant::MessageKind kind) override;
    void playSound(const std::string& file, std::uint32_t flags) override;

private:
    app::ShellServices& shell_;
    std::string programFolder_;
    std::unique_ptr<install::InstalledVeltrosService> owned_;
    install::InstalledVeltrosService& installed_;
};

// The packages installed into the game: pick one to see its files, ships and date, and remove
// it with "Uninstall Veltro".
class InstalledVeltrosScreen : public ScreenFrame {
    Q_OBJECT
public:
    InstalledVeltrosScreen(MainWindow& window, std::unique_ptr<install::InstalledVeltrosServices> services);
    ~InstalledVeltrosScreen() override;

    // lblUninstall's click.
    install::UninstallResult uninstallSelected();
    // cmdSwitch's click: the selected Veltro off, or on again.
    install::SwitchResult switchSelected();
    // cmdSaveProfile's and cmdUseProfile's clicks, on the profile named in cboProfile.
    bool saveProfile();
    bool useProfile();
    // lblExit's click.
    void exitScreen();
    // Load_Timer's tick.
    void loadTick();
    // Reads the installed packages again; the selection stays on the same name when it can.
    void refresh();

    QListWidget* lstInstalled() const { return lstInstalled_; }
    QListWidget* lstFiles() const { return lstFiles_; }
    QListWidget* lstShips() const { return lstShips_; }
    QLabel* lblDate() const { return lblDate_; }
    // Opens the selected Veltro's readme (or its documents' folder) with the system's opener.
    QPushButton* cmdReadMe() const { return cmdReadMe_; }
    // "Disable Veltro" or "Enable Veltro", by the selected Veltro's state.
    QPushButton* cmdSwitch() const { return cmdSwitch_; }
    // The profiles: pick one or type a new name, then use it or save the enabled set under it.
    QComboBox* cboProfile() const { return cboProfile_; }
    QPushButton* cmdUseProfile() const { return cmdUseProfile_; }
    QPushButton* cmdSaveProfile() const { return cmdSaveProfile_; }
    QTimer* loadTimer() { return &loadTimer_; }
    const effects::ScreenUnroll& unroll() const { return unroll_; }
    std::string selectedName() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showSelected();
    void readProfiles();
    void readMe();
    static void addElided(QListWidget* list, const QString& text);
    QListWidget* addList(const QString& name, int box, double left, double top, double width, double height,
                         QColor text);

    MainWindow& window_;
    std::unique_ptr<install::InstalledVeltrosServices> veltros_;
    QWidget* fraVeltro_ = nullptr;
    QListWidget* lstInstalled_ = nullptr;
    QListWidget* lstFiles_ = nullptr;
    QListWidget* lstShips_ = nullptr;
    QLabel* lblDate_ = nullptr;
    QPushButton* cmdReadMe_ = nullptr;
    QPushButton* cmdSwitch_ = nullptr;
    QComboBox* cboProfile_ = nullptr;
    QPushButton* cmdUseProfile_ = nullptr;
    QPushButton* cmdSaveProfile_ = nullptr;
    std::optional<std::string> document_;  // what Read Me opens for the selected Veltro
    QTimer loadTimer_;
    effects::ScreenUnroll unroll_;
    bool busy_ = false;  // an uninstall, a switch or a profile's switches under way
};

// The screen over the game folder the program has found; the assistant tells when it waits for
// another program and what it put right after a crash.
InstalledVeltrosScreen* openInstalledVeltrosOnGame(MainWindow& window);

} // namespace veltro::ui
