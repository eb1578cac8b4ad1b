#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Where the game folder the lookup settled on came from.
enum class GamePathOrigin { StoredSetting, V10Entry, V11Entry, None };
std::string_view describe(GamePathOrigin origin);

// A folder is the game's when stbc.exe lies directly in it.
bool IsValidGameFolder(const std::string& folder);

// The lookup of the start: the stored folder while it still holds stbc.exe, else the game's
// V1.0 entry, else its V1.1 entry (both taken as they are), else empty. Sets GamePath and always
// stores it, also when empty.
GamePathOrigin LookUpGameFolder(SettingsState& state);

// A stored text as a flag: "0" (any zero number) is off and any other number on; "True" and
// "False" in any letter case; nothing for any other text.
std::optional<bool> ReadFlagText(std::string_view text);
// "1" for on, "0" for off.
std::string FlagText(bool on);
void WriteFlag(std::string_view key, bool on);

// AssistantOn from "ChompaHelper" (default off), SoundFX and VideoFX from their keys (default
// on). A stored text that is no flag leaves that switch as it was.
void LoadFlags(SettingsState& state);

} // namespace veltro::app
