#pragma once

#include "app/ui/FolderLists.h"
#include "app/ui/ScreenFrame.h"
#include "effects/OpeningAnimation.h"

#include "app/Settings.h"

#include <QCheckBox>

#include <array>
#include <utility>
#include <QTimer>

namespace veltro::ui {

class MainWindow;

inline constexpr const char* kNotAGameFolder = "This is not a Valid Bridge Commander Folder to edit!!!";

// frmOptions: the game folder and the three switches. Save checks the folder, stores the
// settings and rebuilds the program's state by running the start again.
class OptionsScreen : public ScreenFrame {
    Q_OBJECT
public:
    explicit OptionsScreen(MainWindow& window);

    void save();
    void exitScreen();

    QCheckBox* chkChompaHelper() const { return chkChompaHelper_; }
    QCheckBox* chkSoundFX() const { return chkSoundFX_; }
    QCheckBox* chkVideoFX() const { return chkVideoFX_; }
    FolderList* lstDir() const { return lstDir_; }
    DriveList* lstDrive() const { return lstDrive_; }
    QTimer* loadTimer() { return &loadTimer_; }
    const effects::ScreenUnroll& unroll() const { return unroll_; }

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    // Load_Timer tick.
    void loadTick();

private:
    QCheckBox* addCheckBox(const QString& name, double left, double top);
    // Where a folder list with no game to show opens.
    static QString likelyGamePlace();
    std::array<std::pair<QCheckBox*, app::Switch>, 3> switchBoxes() const;

    MainWindow& window_;
    QCheckBox* chkChompaHelper_ = nullptr;
    QCheckBox* chkSoundFX_ = nullptr;
    QCheckBox* chkVideoFX_ = nullptr;
    QLabel* lblGameFolder_ = nullptr;
    FolderList* lstDir_ = nullptr;
    DriveList* lstDrive_ = nullptr;
    QTimer loadTimer_;
    effects::ScreenUnroll unroll_;
};

} // namespace veltro::ui
