/*
 * A ShellServices that keeps the windows working without storing settings, starting programs or
 * playing sound. Every switch reads as on except ChompaHelper, every store is dropped except the
 * game path, and the assistant calls do nothing. Only game, lastPackages and the message log hold
 * state. The shot files set the two strings directly and subclass this class to change single
 * answers.
 */
#pragma once

#include "app/ShellServices.h"
#include "helpers/FileChecks.h"

#include <QDir>

#include <map>
#include <string>

namespace veltro::screenshots {

// The windows see a program with every switch on and the assistant off; nothing is stored and
// nothing sounds.
class StillServices : public app::ShellServices {
public:
    // Every switch reads as on except ChompaHelper, which reads as off.
    std::optional<bool> storedSwitch(app::Switch which) override { return which != app::Switch::ChompaHelper; }
    void storeSwitch(app::Switch, bool, bool) override {}
    void storeGamePath(const std::string& folder) override { game = folder; }
    // Falls back to the game folder while lastPackages is empty.
    std::string lastPackageFolder() override { return lastPackages.empty() ? game : lastPackages; }
    void storeLastPackageFolder(const std::string&) override {}
    void lookUpGameFolder() override {}
    void loadFlags() override {}
    std::string gamePath() override { return game; }
    bool assistantOn() override { return false; }
    bool soundFX() override { return false; }
    bool videoFX() override { return true; }
    // The one check that does real work: the program's own CheckFile on the real path.
    std::string checkFile(const std::string& path) override { return CheckFile(path); }
    void clearFileAttributes(const std::string&) override {}
    void sendMail(std::function<void()>) override {}
    std::optional<std::string> readMachineText(const std::string&, const std::string&) override { return std::nullopt; }
    bool startProgram(const std::string&) override { return false; }
    void playSfx(const std::string&, std::uint32_t) override {}
    void chompaSay(const std::string&, const std::string&) override {}
    // Every question is answered "No" here; ShotServices overrides this to answer "Yes" through a
    // real assistant.
    std::string chompaAsk(const std::string&, const std::string&) override { return "No"; }
    void chompaStart() override {}
    void messagePumpTick() override {}
    void firstHintTick() override {}
    void cancelFirstHint() override {}
    bool assistantQuiet() override { return true; }
    void chompaGoodbye() override {}
    void clearGoodbyePending() override {}
    void closeAssistantWindow() override {}
    assistant::MessageLog& messageLog() override { return messages_; }
    void checkPluginFramework() override {}
    void upgradePluginLayout() override {}
    void registerPackageFileType() override {}

    std::string lastPackages;
    // Starts as the user's home folder until a shot or storeGamePath sets it.
    std::string game = QDir::homePath().toStdString();

private:
    assistant::MessageLog messages_;
};

} // namespace veltro::screenshots
