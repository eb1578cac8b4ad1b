#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's per-user settings (application "Veltro Installer", section "Settings"), the
// game-folder lookup and the switches that carry the settings through a run.
namespace veltro::app {

inline constexpr std::string_view kSettingsApplication = "Veltro Installer";
inline constexpr std::string_view kSettingsSection = "Settings";

// The keys of the store.
inline constexpr std::string_view kGamePathSetting = "GamePath";
inline constexpr std::string_view kChompaHelperSetting = "ChompaHelper";
inline constexpr std::string_view kSoundFXSetting = "SoundFX";
inline constexpr std::string_view kVideoFXSetting = "VideoFX";
inline constexpr std::string_view kLastPathSetting = "Veltro_LastPath";

// The game's own install entries under HKEY_LOCAL_MACHINE, value "INSTALLPATH".
inline constexpr std::string_view kGameEntryV10 = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.0";
inline constexpr std::string_view kGameEntryV11 = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.1";
inline constexpr std::string_view kInstallPathValue = "INSTALLPATH";
// The GOG release's entries: one key per game below this one, the game's folder in "path".
inline constexpr std::string_view kGogGamesKey = "SOFTWARE\\GOG.com\\Games";
inline constexpr std::string_view kGogPathValue = "path";

// What a run carries: the game folder and the three switches. Empty and off until the start
// routine has run the lookup and loaded the flags.
struct SettingsState {
    std::string GamePath;
    bool AssistantOn = false;
    bool SoundFX = false;
    bool VideoFX = false;
};

// The stored text of `key`, or `defaultValue` when the key has never been written.
std::string ReadSetting(std::string_view key, std::string_view defaultValue);
// Stores the text, replacing an earlier value. Raises when the store cannot be written.
void WriteSetting(std::string_view key, std::string_view value);

// Which entry named a game folder.
enum class GamePathOrigin { StoredSetting, V10Entry, V11Entry, GogEntry, None };

// A game folder found, and where: the registry entry and, on Linux, the Wine prefix it is in
// (Place, such as "Lutris prefix /home/me/Games/bc"; empty for the system's own registry).
struct GameInstall {
    std::string Folder;
    GamePathOrigin Origin = GamePathOrigin::None;
    std::string GogGame; // the GOG entry's key name
    std::string Place;
    bool HoldsGame = false; // stbc.exe lies in Folder
};
// "stored setting", "V1.0 entry in Wine prefix /home/me/.wine", "GOG entry 1207658853", "none".
std::string describe(const GameInstall& install);

// A folder is the game's when stbc.exe lies directly in it.
bool IsValidGameFolder(const std::string& folder);

// Every game folder the lookup can see, best first, each as often as an entry names it:
//   1. the stored folder while it still holds stbc.exe;
//   2. the game's V1.0, then V1.1 entry in the system's registry (on Linux the Wine prefix's
//      that HKEY_LOCAL_MACHINE reads), taken as they are, with or without stbc.exe;
//   3. there too, the GOG release's entries whose folder holds stbc.exe;
//   4. on Linux, in each other Wine prefix (win32::winePrefixPlaces()), its V1.0, V1.1 and GOG
//      entries whose folder holds stbc.exe.
// `found` is called with each in that order and stops the search by returning false.
void FindGameInstalls(const std::function<bool(const GameInstall&)>& found);
std::vector<GameInstall> FindGameInstalls();

// The lookup of the start: the first install FindGameInstalls() gives (so the stored folder
// while it still holds stbc.exe, else the game's V1.0 entry, else its V1.1 entry, ...), else
// none. Sets GamePath and always stores it, also when empty.
GameInstall LookUpGameFolder(SettingsState& state);

// The three switches of the store, each with its key and what a key never written means.
enum class Switch { ChompaHelper, SoundFX, VideoFX };
struct SwitchSetting {
    std::string_view Key;
    bool DefaultOn;
};
SwitchSetting switchSetting(Switch which);
// The run's flag that carries the switch: AssistantOn, SoundFX or VideoFX.
bool& switchFlag(SettingsState& state, Switch which);

// A stored text as a flag: "0" (any zero number) is off and any other number on; "True" and
// "False" in any letter case; nothing for any other text.
std::optional<bool> ReadFlagText(std::string_view text);
// "1" for on, "0" for off.
std::string FlagText(bool on);
void WriteFlag(std::string_view key, bool on);

// AssistantOn from "ChompaHelper" (default off), SoundFX and VideoFX from their keys (default
// on). A stored text that is no flag leaves that switch as it was.
void LoadFlags(SettingsState& state);

// The settings as the screens use them. A value that cannot be stored does not stop the
// program: the failure is reported (it names the setting and the reason) and the run goes on
// with what the user chose.
class RunSettings {
public:
    using ReportFailure = std::function<void(const std::string& message)>;
    RunSettings(SettingsState& state, ReportFailure reportFailure);

    // A switch as stored, read as a flag; its default when never stored, nothing when the
    // stored text is no flag.
    std::optional<bool> storedSwitch(Switch which) const;
    // Stores "1" or "0"; with `forThisRun` the run's flag takes the value too.
    bool storeSwitch(Switch which, bool on, bool forThisRun);
    // Stores the game folder and makes it GamePath.
    bool storeGamePath(const std::string& folder);
    // The folder the installer screen showed last; GamePath when never stored.
    std::string lastPackageFolder() const;
    bool storeLastPackageFolder(const std::string& folder);

private:
    bool store(std::string_view key, std::string_view text);

    SettingsState& state_;
    ReportFailure reportFailure_;
};

} // namespace veltro::app
