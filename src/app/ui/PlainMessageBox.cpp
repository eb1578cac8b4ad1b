/*
 * Logs each plain message box under a kind word that matches its icon, then either passes it to
 * the caller's replacement or shows a modal Qt box over `parent` with a single Ok button.
 */
#include "app/ui/PlainMessageBox.h"

#include <QMessageBox>

namespace veltro::ui {

void showPlainMessageBox(QWidget* parent, app::ShellServices& services, const std::string& text, const std::string& title,
                         install::MessageBoxIcon icon, const install::MessageBoxFn& replacement) {
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    // An icon of None keeps NoIcon and logs under the kind "Message".
    std::string kind = "Message";
    switch (icon) {
    case install::MessageBoxIcon::Information: shown = QMessageBox::Information; kind = "Information"; break;
    case install::MessageBoxIcon::Warning: shown = QMessageBox::Warning; kind = "Warning"; break;
    case install::MessageBoxIcon::Critical: shown = QMessageBox::Critical; kind = "Critical"; break;
    case install::MessageBoxIcon::None: break;
    }
    // Logging comes before the replacement check, so a replaced box is still recorded.
    services.messageLog().add(kind, text);
    if (replacement) return replacement(text, title, icon);
    QMessageBox box(shown, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace veltro::ui
