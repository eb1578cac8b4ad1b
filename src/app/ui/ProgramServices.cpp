#include "app/ui/ProgramServices.h"

#include "helpers/FileChecks.h"
#include "helpers/Win32Helpers.h"
#include "platform/NativePath.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace veltro::ui {

namespace {

// Reading a setting as a flag: "0" off, other numbers on, "True"/"False" in any case.
std::optional<bool> settingFlag(const std::string& text) {
    if (text.empty()) return std::nullopt;
    bool number = true;
    for (char c : text) number = number && (c >= '0' && c <= '9');
    if (number) return text.find_first_not_of('0') != std::string::npos;
    const QString lowered = QString::fromStdString(text).toLower();
    if (lowered == QLatin1String("true")) return true;
    if (lowered == QLatin1String("false")) return false;
    return std::nullopt;
}

} // namespace

// Settings: kept for the run until the settings store takes over.
std::string ProgramServices::readSetting(const std::string& key, const std::string& defaultText) {
    const auto it = settings_.find(key);
    return it == settings_.end() ? defaultText : it->second;
}

void ProgramServices::writeSetting(const std::string& key, const std::string& value) {
    settings_[key] = value;
}

void ProgramServices::lookUpGameFolder() {
    gamePath_ = readSetting("GamePath", "");
    if (checkFile(gamePath_ + "\\stbc.exe") != kFileOk) gamePath_.clear();
    writeSetting("GamePath", gamePath_);
}

void ProgramServices::loadFlags() {
    if (auto f = settingFlag(readSetting("ChompaHelper", "0"))) assistantOn_ = *f;
    if (auto f = settingFlag(readSetting("SoundFX", "1"))) soundFX_ = *f;
    if (auto f = settingFlag(readSetting("VideoFX", "1"))) videoFX_ = *f;
}

std::string ProgramServices::checkFile(const std::string& path) { return CheckFile(path); }
void ProgramServices::clearFileAttributes(const std::string& path) { ClearFileAttributes(path); }
void ProgramServices::sendMail() { SendMail(); }

std::optional<std::string> ProgramServices::readMachineText(const std::string&, const std::string&) {
    // The System Information tool is a Windows program; other systems have no entry for it.
    return std::nullopt;
}

bool ProgramServices::startProgram(const std::string& path) {
    return QProcess::startDetached(QString::fromStdString(nativePath(path).string()), {});
}

void ProgramServices::playSfx(const std::string&, std::uint32_t) {}

void ProgramServices::chompaSay(const std::string& message, const std::string& kind) {
    showPlainMessage(message, kind);
}

void showPlainMessage(const std::string& message, const std::string& kind) {
    QMessageBox::Icon icon;
    if (kind == "Information") icon = QMessageBox::Information;
    else if (kind == "Question") icon = QMessageBox::Question;
    else if (kind == "Warning") icon = QMessageBox::Warning;
    else if (kind == "Critical") icon = QMessageBox::Critical;
    else return;
    QMessageBox box(icon, QStringLiteral("Mod Installer"), QString::fromStdString(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace veltro::ui
