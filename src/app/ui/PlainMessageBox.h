#pragma once

#include "app/ShellServices.h"
#include "install/source/PackageFile.h"

#include <string>

class QWidget;

namespace veltro::ui {

// The installation engine's plain message box (a file that could not be written): what it says
// goes into the run's message log first, then it is shown over `parent`. A test's `replacement`
// takes the box's place (the log still gets the message).
void showPlainMessageBox(QWidget* parent, app::ShellServices& services, const std::string& text, const std::string& title,
                         install::MessageBoxIcon icon, const install::MessageBoxFn& replacement = {});

} // namespace veltro::ui
