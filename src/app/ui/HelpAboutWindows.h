#pragma once

#include "app/ShellServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace veltro::ui {

// frmHelp: where to find help and how to reach the author.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    HelpWindow(app::ShellServices& services, const std::string& programFolder, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::ShellServices& services_;
    QLabel* email_ = nullptr;
};

// frmAbout: title, version, purpose and legal warning, and the System Information tool.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(app::ShellServices& services, std::string programFolder, QWidget* parent = nullptr);

    void startSysInfo();

private:
    app::ShellServices& services_;
    std::string programFolder_;
};

} // namespace veltro::ui
