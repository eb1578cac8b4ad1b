#pragma once

#include "app/Settings.h"
#include "assistant/MessageLog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veltro::app {

// Everything the windows of the shell ask of the rest of the program: the settings store and
// the run's switches, the file helpers, the sound player, the assistant and the installation
// engine. The program wires the real subsystems in; widget tests put a recording double here.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Settings and the run's state.
    // What cannot be stored is said as a critical message and the program goes on
    // (app::RunSettings).
    virtual std::optional<bool> storedSwitch(app::Switch which) = 0;
    virtual void storeSwitch(app::Switch which, bool on, bool forThisRun) = 0;
    virtual void storeGamePath(const std::string& folder) = 0;   // and makes it GamePath
    virtual std::string lastPackageFolder() = 0;
    virtual void storeLastPackageFolder(const std::string& folder) = 0;
    virtual void lookUpGameFolder() = 0;   // sets GamePath and stores it
    virtual void loadFlags() = 0;          // AssistantOn, SoundFX, VideoFX from the settings
    virtual std::string gamePath() = 0;
    virtual bool assistantOn() = 0;
    virtual bool soundFX() = 0;
    virtual bool videoFX() = 0;

    // File and system helpers.
    virtual std::string checkFile(const std::string& path) = 0;   // "--> OK!" or the error text
    virtual void clearFileAttributes(const std::string& path) = 0;
    // A new mail to the program's contact address; `unavailable` runs, in this thread, when no
    // mail program takes it.
    virtual void sendMail(std::function<void()> unavailable) = 0;
    // A text value under HKEY_LOCAL_MACHINE; nothing when the key or value cannot be read.
    virtual std::optional<std::string> readMachineText(const std::string& keyPath,
                                                       const std::string& valueName) = 0;
    // Starts a program by its path in a normal window; false when it could not be started.
    virtual bool startProgram(const std::string& path) = 0;

    // Sound.
    virtual void playSfx(const std::string& path, std::uint32_t flags) = 0;

    // The assistant.
    virtual void chompaSay(const std::string& message, const std::string& kind) = 0;
    // A yes/no question through the assistant's input box: "Yes", "No", "All" or "".
    virtual std::string chompaAsk(const std::string& question, const std::string& kind) = 0;
    virtual void chompaStart() = 0;
    virtual void messagePumpTick() = 0;            // Timer_Buffer
    virtual void firstHintTick() = 0;              // Msg_Timer
    virtual void cancelFirstHint() = 0;            // this run gives no first hint
    // Nothing is being said and nothing waits to be said.
    virtual bool assistantQuiet() = 0;
    // Exit with the assistant on: the good-bye, after which the figure walks off and the
    // program ends.
    virtual void chompaGoodbye() = 0;
    virtual void clearGoodbyePending() = 0;
    virtual void closeAssistantWindow() = 0;
    // Every message and question of the run, to be read again; the shell's own plain boxes add
    // theirs.
    virtual assistant::MessageLog& messageLog() = 0;

    // The installation engine.
    virtual void checkPluginFramework() = 0;
    virtual void upgradePluginLayout() = 0;
    virtual void registerPackageFileType() = 0;
};

} // namespace veltro::app
