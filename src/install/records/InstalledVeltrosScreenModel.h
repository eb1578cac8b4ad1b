#pragma once

#include "assistant/MessageKind.h"
#include "install/records/InstalledVeltros.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the "Installed Veltros" screen decides: how one install is shown, and the
// uninstall with its question and its messages. The screen only draws what comes out of here.
namespace veltro::install {

// The screen's services: the installed packages of the game, the assistant and the sounds.
class InstalledVeltrosServices {
public:
    virtual ~InstalledVeltrosServices() = default;
    virtual InstalledVeltrosService& installed() = 0;
    virtual void say(const std::string& message, assistant::MessageKind kind) = 0;
    virtual assistant::Answer ask(const std::string& question, assistant::MessageKind kind) = 0;
    // A wave of the program's Sfx folder, by file name, with the sound flags.
    virtual void playSound(const std::string& file, std::uint32_t flags) = 0;
};

// One installed package as the screen lists it.
struct InstalledVeltroShown {
    std::string date;                  // "2026-12-13 04:10 UTC"
    std::string variant;               // of an archive that holds several: the one installed
    std::string state;                 // empty when enabled; "disabled, its files kept (2.4 MB)"
    std::vector<std::string> files;    // "\scripts\X.py", with what became of it since
    std::vector<std::string> ships;    // ship ids whose tables it wrote
    // Its documents (a mod's readme), kept with it: paths in the game ("\Veltro\docs\X\readme.txt").
    std::vector<std::string> documents;
};

// What "Read Me" opens of an install's documents: the one readme when it has one, or its only
// document, or else their folder ("\Veltro\docs\X\"); nothing when it kept none.
std::optional<std::string> documentToOpen(const InstalledVeltroShown& shown);

InstalledVeltroShown showInstalled(const InstalledVeltroDetails& details);

// "2026-12-13T04:10:00Z" -> "2026-12-13 04:10 UTC"; a text of another shape is shown as it is.
std::string shownDate(const std::string& installedAt);

enum class UninstallResult {
    NothingSelected,
    Declined,              // the answer was not "Yes"
    Removed,
    RemovedKeepingChanges, // removed, but files the user changed since (or whose original is missing) were left as they are
    Failed,                // not removed, or not everything could be put back
};

// Asks before removing `name` (empty when nothing is selected), removes it on "Yes", and has the
// assistant say how it went.
UninstallResult uninstallAsked(const std::string& name, InstalledVeltrosServices& services);

enum class SwitchResult {
    NothingSelected,
    Disabled,
    Enabled,
    EnabledKeepingFiles,  // the player kept files that stood where it writes
    Failed,
};

// Switches `name` off when it is enabled and on again when it is disabled (asking the install's
// overwrite questions), with the click's sound, and has the assistant say how it went.
SwitchResult switchAsked(const std::string& name, InstalledVeltrosServices& services);
// The switch button's caption for an install in `state`: "Disable Veltro" or "Enable Veltro".
std::string switchCaption(InstallState state);

// Saves the enabled set under `name`, or switches the game to the profile `name` (each switch
// said as the command line tells it), and has the assistant say how it went; false when it did not.
bool saveProfileAsked(const std::string& name, InstalledVeltrosServices& services);
bool useProfileAsked(const std::string& name, InstalledVeltrosServices& services);
std::string profileSavedMessage(const std::string& name);  // The profile "<name>" keeps the Veltros enabled now.
std::string profileUsedMessage(const std::string& name);   // The game now has the Veltros of the profile "<name>".

// The assistant's texts after an uninstall that did not go through cleanly.
std::string keptChangesMessage(const std::string& name, const std::vector<KeptChange>& kept);
std::string notRemovedMessage(const std::string& name, const std::vector<std::string>& reasons);
std::string notPutBackMessage(const std::string& name, const std::vector<std::string>& reasons);

} // namespace veltro::install
