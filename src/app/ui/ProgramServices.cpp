#include "app/ui/ProgramServices.h"

#include "app/ui/MainWindow.h"
#include "assistant/ui/ChompaShell.h"
#include "helpers/FileChecks.h"
#include "helpers/FileTypeAssociation.h"
#include "helpers/Win32Helpers.h"
#include "platform/NativePath.h"

#include <QProcess>

namespace veltro::ui {

ProgramServices::ProgramServices(std::string programFolder)
    : programFolder_(std::move(programFolder)),
      sound_(soundDevice_, [this] { return state_.SoundFX; }) {}

ProgramServices::~ProgramServices() = default;

void ProgramServices::attachMainWindow(MainWindow& window) {
    assistant_ = std::make_unique<ChompaShell>(state_.AssistantOn, programFolder_, &sound_);
    assistant_->setMainWindow(&window);
    assistant_->setMainWindowTimers(window.timerBuffer(), window.msgTimer());
}

std::string ProgramServices::readSetting(const std::string& key, const std::string& defaultText) {
    return app::ReadSetting(key, defaultText);
}

void ProgramServices::writeSetting(const std::string& key, const std::string& value) {
    app::WriteSetting(key, value);
}

void ProgramServices::lookUpGameFolder() { app::LookUpGameFolder(state_); }
void ProgramServices::loadFlags() { app::LoadFlags(state_); }

std::string ProgramServices::checkFile(const std::string& path) { return CheckFile(path); }
void ProgramServices::clearFileAttributes(const std::string& path) { ClearFileAttributes(path); }
void ProgramServices::sendMail() { SendMail(); }

std::optional<std::string> ProgramServices::readMachineText(const std::string&, const std::string&) {
    // The System Information tool is a Windows program: where the registry stand-in holds no
    // entry for it the About window says it is unavailable.
    return std::nullopt;
}

bool ProgramServices::startProgram(const std::string& path) {
    return QProcess::startDetached(QString::fromStdString(nativePath(path).string()), {});
}

void ProgramServices::playSfx(const std::string& path, std::uint32_t flags) {
    sound_.PlaySfx(path, nullptr, flags);
}

void ProgramServices::chompaSay(const std::string& message, const std::string& kind) {
    assistant_->core().ChompaSay(message, kind);
}
void ProgramServices::chompaStart() { assistant_->core().ChompaStart(); }
void ProgramServices::messagePumpTick() { assistant_->timerBufferTick(); }
void ProgramServices::firstHintTick() { assistant_->msgTimerTick(); }
void ProgramServices::chompaGoodbye() { assistant_->core().ChompaGoodbye(); }
void ProgramServices::clearGoodbyePending() { assistant_->core().state().GoodbyePending = false; }
void ProgramServices::closeAssistantWindow() { assistant_->core().HelperWindowUnload(); }

// The plugin-framework check and the old-layout upgrade come with the installation engine.
void ProgramServices::checkPluginFramework() {}
void ProgramServices::upgradePluginLayout() {}

void ProgramServices::registerPackageFileType() { RegisterPackageFileType(); }

} // namespace veltro::ui
