#pragma once

#include "app/ShellServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace veltro::ui {

// A small modal window with a fixed tool-window frame: centred on the screen, no minimise or
// maximise button, no taskbar entry. Where nothing frames it (no window manager), it draws
// the frame's edge itself, so a black window still stands apart from a black screen.
class ToolWindow : public QDialog {
    Q_OBJECT
public:
    ToolWindow(double widthTwips, double heightTwips, QWidget* parent);
    // The colour of that edge: the desktop's own for window frames.
    static QColor frameColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A window manager has put its frame around the window.
    virtual bool framedByDesktop() const;
};

// frmHelp: where to find help and how to reach the author.
class HelpWindow : public ToolWindow {
    Q_OBJECT
public:
    HelpWindow(app::ShellServices& services, const std::string& programFolder, QWidget* parent = nullptr);

    // The mail link: a new mail to the author, or, with no mail program to take it, the
    // address in a box to copy from.
    void sendMail();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::ShellServices& services_;
    QLabel* email_ = nullptr;
};

// frmAbout: title, version, purpose and legal warning, and the System Information tool.
class AboutWindow : public ToolWindow {
    Q_OBJECT
public:
    AboutWindow(app::ShellServices& services, std::string programFolder, QWidget* parent = nullptr);

    void startSysInfo();

private:
    app::ShellServices& services_;
    std::string programFolder_;
};

} // namespace veltro::ui
