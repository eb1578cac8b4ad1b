/*
 * Declares the desktop implementation of the shell services interface. Settings calls pass
 * straight to the RunSettings object, while the game path and the three switches are read directly
 * from the shared state struct. The remaining services are defined in the source file. The object
 * owns the message log, the settings, the sound device and the player. Once a main window is
 * attached, it also owns the assistant and the start host.
 */
#pragma once

#include "app/Settings.h"
#include "app/ShellServices.h"
#include "effects/SoundEffects.h"
#include "effects/ui/ProgramSoundDevice.h"
#include "platform/ProgramPath.h"

#include <memory>
#include <string>

namespace veltro::ui {

// Forward declarations are enough because these types are held only through unique_ptr. The
// destructor is defined in the source file, where their full types are known.
class ChompaShell;
class MainWindow;
class StartHost;

// The services of the desktop program over the real subsystems: the settings store and the
// run's state, the helper layer, PlaySfx over the system's sound, and the assistant.
class ProgramServices final : public app::ShellServices {
public:
    explicit ProgramServices(ProgramFolders folders);
    ~ProgramServices() override;

    // The assistant lives beside the main window and drives its timers.
    void attachMainWindow(MainWindow& window);

    std::optional<bool> storedSwitch(app::Switch which) override { return settings_.storedSwitch(which); }
    void storeSwitch(app::Switch which, bool on, bool forThisRun) override {
        settings_.storeSwitch(which, on, forThisRun);
    }
    void storeGamePath(const std::string& folder) override { settings_.storeGamePath(folder); }
    std::string lastPackageFolder() override { return settings_.lastPackageFolder(); }
    void storeLastPackageFolder(const std::string& folder) override { settings_.storeLastPackageFolder(folder); }
    void lookUpGameFolder() override;
    void loadFlags() override;
    // These read state_ directly, so they return whatever lookUpGameFolder and loadFlags last
    // wrote into it.
    std::string gamePath() override { return state_.GamePath; }
    bool assistantOn() override { return state_.AssistantOn; }
    bool soundFX() override { return state_.SoundFX; }
    bool videoFX() override { return state_.VideoFX; }

    std::string checkFile(const std::string& path) override;
    void clearFileAttributes(const std::string& path) override;
    void sendMail(std::function<void()> unavailable) override;
    std::optional<std::string> readMachineText(const std::string& keyPath,
                                               const std::string& valueName) override;
    bool startProgram(const std::string& path) override;

    void playSfx(const std::string& path, std::uint32_t flags) override;

    void chompaSay(const std::string& message, const std::string& kind) override;
    std::string chompaAsk(const std::string& question, const std::string& kind) override;
    void chompaStart() override;
    void messagePumpTick() override;
    void firstHintTick() override;
    void cancelFirstHint() override;
    bool assistantQuiet() override;
    void chompaGoodbye() override;
    void clearGoodbyePending() override;
    void closeAssistantWindow() override;

    void checkPluginFramework() override;
    void upgradePluginLayout() override;
    void registerPackageFileType() override;

    assistant::MessageLog& messageLog() override { return log_; }

private:
    // The constructor relies on this order: folders_ before log_ for the log path, state_ before
    // settings_ and sound_, and soundDevice_ before sound_.
    ProgramFolders folders_;
    assistant::MessageLog log_;
    app::SettingsState state_;
    app::RunSettings settings_;
    effects::ui::ProgramSoundDevice soundDevice_;
    effects::SoundEffects sound_;
    // Null until attachMainWindow. host_ is declared after assistant_, so it is destroyed first,
    // while the assistant it refers to still exists.
    std::unique_ptr<ChompaShell> assistant_;
    std::unique_ptr<StartHost> host_;
};

} // namespace veltro::ui
