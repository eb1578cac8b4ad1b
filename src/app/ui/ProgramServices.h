#pragma once

#include "app/ShellServices.h"

#include <QObject>

#include <map>
#include <string>

namespace veltro::ui {

// The services of the desktop program, wired to the real subsystems. Pieces whose subsystem is
// still on its way are marked where they stand in.
class ProgramServices final : public app::ShellServices {
public:
    ProgramServices() = default;

    std::string readSetting(const std::string& key, const std::string& defaultText) override;
    void writeSetting(const std::string& key, const std::string& value) override;
    void lookUpGameFolder() override;
    void loadFlags() override;
    std::string gamePath() override { return gamePath_; }
    void setGamePath(const std::string& path) override { gamePath_ = path; }
    bool assistantOn() override { return assistantOn_; }
    void setAssistantOn(bool on) override { assistantOn_ = on; }
    bool soundFX() override { return soundFX_; }
    void setSoundFX(bool on) override { soundFX_ = on; }
    bool videoFX() override { return videoFX_; }
    void setVideoFX(bool on) override { videoFX_ = on; }

    std::string checkFile(const std::string& path) override;
    void clearFileAttributes(const std::string& path) override;
    void sendMail() override;
    std::optional<std::string> readMachineText(const std::string& keyPath,
                                               const std::string& valueName) override;
    bool startProgram(const std::string& path) override;

    void playSfx(const std::string& path, std::uint32_t flags) override;

    void chompaSay(const std::string& message, const std::string& kind) override;
    void chompaStart() override {}
    void messagePumpTick() override {}
    void firstHintTick() override {}
    bool messageBufferEmpty() override { return true; }
    void setGoodbyePending(bool) override {}
    void closeAssistantWindow() override {}

    void checkPluginFramework() override {}
    void upgradePluginLayout() override {}
    void registerPackageFileType() override {}

private:
    std::map<std::string, std::string> settings_;
    std::string gamePath_;
    bool assistantOn_ = false;
    bool soundFX_ = false;
    bool videoFX_ = false;
};

// The message box the assistant's messages become while it is off: title "Mod Installer", one
// OK button and the kind's icon; a kind without an icon shows nothing.
void showPlainMessage(const std::string& message, const std::string& kind);

} // namespace veltro::ui
