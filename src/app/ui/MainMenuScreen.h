#pragma once

#include "app/ui/ScreenFrame.h"
#include "effects/MenuDigits.h"
#include "effects/OpeningAnimation.h"

#include <QTimer>

#include <array>
#include <memory>

namespace veltro::ui {

class MainWindow;

// frmMainMenu: the first screen, with its five entries, the logo, a looping display panel and
// columns of changing digits. It unrolls from the left when it opens.
class MainMenuScreen : public ScreenFrame {
    Q_OBJECT
public:
    explicit MainMenuScreen(MainWindow& window);

    void setTitle(const QString& title);
    QString title() const;

    // The entries, as their labels' clicks run them.
    void openVeltro();
    void openOptions();
    void openInstalledVeltros();
    void openHelp();
    void openAbout();
    void exitProgram();

    QTimer* mainMenuTimer() { return &mainMenuTimer_; }
    QTimer* digitsTimer() { return &digitsTimer_; }
    const effects::MainMenuUnroll& unroll() const { return unroll_; }
    void setRandomSource(std::unique_ptr<effects::RandomSource> random) { random_ = std::move(random); }

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    // MainMenu_Timer and Digits_Timer ticks.
    void unrollTick();
    void digitsTick();

private:

    MainWindow& window_;
    QLabel* title_ = nullptr;
    std::array<QLabel*, effects::kDigitColumns> digits_{};
    QTimer mainMenuTimer_;
    QTimer digitsTimer_;
    effects::MainMenuUnroll unroll_;
    std::unique_ptr<effects::RandomSource> random_;
};

} // namespace veltro::ui
