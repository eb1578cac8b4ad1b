#pragma once

#include "assistant/MessageKind.h"
#include "effects/SoundFlags.h"
#include "install/source/PackageFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the installer's work needs from whoever shows it: the desktop screen (assistant, sound
// player, progress panel) or the command line (terminal). The engine decides; the host shows.
namespace veltro::install {

using assistant::Answer;
using assistant::MessageKind;

class InstallerHost {
public:
    virtual ~InstallerHost() = default;

    // PlaySfx: a wave file of the program folder ("<program>\Sfx\Click.wav") with the wave
    // player's flags (effects/SoundFlags.h). Hosts without sound, or with sound effects off, do
    // nothing.
    virtual void playSound(const std::string& path, std::uint32_t flags) = 0;
    // The assistant's message.
    virtual void say(const std::string& message, MessageKind kind) = 0;
    // The assistant's question; Answer::None when it was not answered.
    virtual Answer ask(const std::string& question, MessageKind kind) = 0;
    // A plain modal message box, past the assistant.
    virtual void messageBox(const std::string& text, const std::string& title, MessageBoxIcon icon) = 0;

    // The progress panel: shown for a package (with its full path), its bar (minimum 1) and
    // hidden again at the end.
    virtual void showProgress(const std::string& /*packagePath*/) {}
    virtual void setProgressMaximum(std::int64_t /*maximum*/) {}
    virtual void setProgressValue(std::int64_t /*value*/) {}
    virtual void hideProgress() {}
    // How far the writing of the package's files has come, in bytes of their contents: with 0
    // before the first file, then after each one. The panel's bar follows the read alone.
    virtual void setWriteProgress(std::uint64_t /*written*/, std::uint64_t /*total*/) {}
    // An archive holds the mod in several variants (the names of their folders): which one to
    // install. Nothing installs none of them and goes on with the next source; a host that
    // cannot ask raises the archive's refusal instead.
    virtual std::optional<std::string> chooseVariant(const std::string& /*archivePath*/,
                                                     const std::vector<std::string>& /*variants*/) {
        return std::nullopt;
    }
    // After each entry of the package list: repaint what the work has changed.
    virtual void entryDone() {}
    // After the work (or its failure): read the file and folder lists again.
    virtual void rereadLists() {}
    // The framework is missing and the user declined to install it: disable the main menu,
    // title it "Options" and show the options screen without waiting for it.
    virtual void showOptionsScreen() {}
};

} // namespace veltro::install
