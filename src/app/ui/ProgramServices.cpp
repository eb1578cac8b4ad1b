/*
 * Implements the desktop shell services by forwarding to the settings object, the shared state
 * struct, helper functions, the sound player and the assistant. The constructor builds the log,
 * settings and sound. The assistant and the start host are created only in attachMainWindow, so
 * the assistant forwarders other than chompaSay, and both plugin steps, require it to have run
 * first. StartHost adapts the installer host interface for the plugin-framework steps. It routes
 * sounds, speech, questions, message boxes and the options screen to the services, assistant and
 * main window it holds by reference.
 */
#include "app/ui/ProgramServices.h"

#include "app/SystemInfo.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PlainMessageBox.h"
#include "assistant/ui/ChompaShell.h"
#include "helpers/FileChecks.h"
#include "helpers/FileTypeAssociation.h"
#include "helpers/Win32Helpers.h"
#include "install/apply/InstallerHost.h"
#include "install/apply/PluginFramework.h"
#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QProcess>

namespace veltro::ui {

// What the start's plugin-framework steps show: the assistant, the sound player, plain message
// boxes, and the options screen when the user declines to install the framework.
class StartHost final : public install::InstallerHost {
public:
    // Holds references only; ProgramServices owns both this host and the assistant it refers to.
    StartHost(ProgramServices& services, ChompaShell& assistant, MainWindow& window)
        : services_(services), assistant_(assistant), window_(window) {}

    void playSound(const std::string& path, std::uint32_t flags) override { services_.playSfx(path, flags); }
    void say(const std::string& message, install::MessageKind kind) override {
        // kindText turns the engine's message kind into the text kind the assistant core takes.
        assistant_.core().ChompaSay(message, assistant::kindText(kind));
    }
    install::Answer ask(const std::string& question, install::MessageKind kind) override {
        // The assistant answers in text, which is converted back to the engine's Answer.
        return assistant::answerFromText(assistant_.core().ChompaAsk(question, assistant::kindText(kind)));
    }
    void messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon icon) override {
        showPlainMessageBox(&window_, services_, text, title, icon);
    }
    void showOptionsScreen() override { window_.openOptionsForAnotherGameFolder(); }

private:
    ProgramServices& services_;
    ChompaShell& assistant_;
    MainWindow& window_;
};

// Members initialise in declaration order, so folders_ is already moved in when the log path is
// built from folders_.writable. The settings callback reports through chompaSay. The sound player
// is given a lambda reading state_.SoundFX rather than a copied value.
ProgramServices::ProgramServices(ProgramFolders folders)
    : folders_(std::move(folders)), log_(nativePath(folders_.writable + "\\" + assistant::kMessageLogName)),
      settings_(state_, [this](const std::string& message) { chompaSay(message, "Critical"); }),
      sound_(soundDevice_, [this] { return state_.SoundFX; }) {}

ProgramServices::~ProgramServices() = default;

void ProgramServices::attachMainWindow(MainWindow& window) {
    // The assistant is built first because the host created below takes a reference to it.
    assistant_ = std::make_unique<ChompaShell>(state_.AssistantOn, folders_.data, &sound_);
    assistant_->core().setMessageLog(&log_);
    assistant_->setMainWindow(&window);
    assistant_->setMainWindowTimers(window.timerBuffer(), window.msgTimer());
    host_ = std::make_unique<StartHost>(*this, *assistant_, window);
}


void ProgramServices::lookUpGameFolder() { app::LookUpGameFolder(state_); }
void ProgramServices::loadFlags() { app::LoadFlags(state_); }

std::string ProgramServices::checkFile(const std::string& path) { return CheckFile(path); }
void ProgramServices::clearFileAttributes(const std::string& path) { ClearFileAttributes(path); }
void ProgramServices::sendMail(std::function<void()> unavailable) {
    // The opener may answer from its own thread; the answer is shown from this one.
    SendMail(systemShell(), [unavailable = std::move(unavailable)] {
        // If no application object exists the callback is dropped; otherwise `unavailable` is
        // queued to run on the application's thread.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, unavailable, Qt::QueuedConnection);
    });
}

std::optional<std::string> ProgramServices::readMachineText(const std::string& keyPath, const std::string& valueName) {
    return app::readMachineText(keyPath, valueName);
}

bool ProgramServices::startProgram(const std::string& path) {
    // nativePath converts the Windows-style path into the platform's form before the launch.
    const QString program = QString::fromStdString(nativePath(path).string());
#ifdef _WIN32
    return QProcess::startDetached(program, {});
#else
    // What the registry names here is a Windows program in the Wine prefix.
    return QProcess::startDetached(QStringLiteral("wine"), {program});
#endif
}

void ProgramServices::playSfx(const std::string& path, std::uint32_t flags) {
    sound_.PlaySfx(path, nullptr, flags);
}

void ProgramServices::chompaSay(const std::string& message, const std::string& kind) {
    // This is the only assistant forwarder that checks for an assistant, so it may be called
    // before attachMainWindow.
    if (assistant_) assistant_->core().ChompaSay(message, kind);
}
std::string ProgramServices::chompaAsk(const std::string& question, const std::string& kind) {
    // Like every forwarder below, this dereferences assistant_ and so needs attachMainWindow to
    // have run.
    return assistant_->core().ChompaAsk(question, kind);
}
void ProgramServices::chompaStart() { assistant_->core().ChompaStart(); }
void ProgramServices::messagePumpTick() { assistant_->timerBufferTick(); }
void ProgramServices::firstHintTick() { assistant_->msgTimerTick(); }
void ProgramServices::cancelFirstHint() { assistant_->core().CancelFirstHint(); }
bool ProgramServices::assistantQuiet() { return assistant_->core().Quiet(); }
void ProgramServices::chompaGoodbye() { assistant_->core().ChompaGoodbye(); }
void ProgramServices::clearGoodbyePending() { assistant_->core().state().GoodbyePending = false; }
void ProgramServices::closeAssistantWindow() { assistant_->core().HelperWindowUnload(); }

void ProgramServices::checkPluginFramework() {
    // Both plugin steps take the current game path together with the program folders and report
    // through the StartHost, so they need attachMainWindow first.
    install::PluginFrameworkCheck({state_.GamePath, folders_}, *host_);
}

void ProgramServices::upgradePluginLayout() {
    install::UpgradePluginLayout({state_.GamePath, folders_}, *host_);
}

void ProgramServices::registerPackageFileType() { RegisterPackageFileType(); }

} // namespace veltro::ui
