/*
 * Keeps the program's settings as text values under one key of the current user's registry and
 * finds where the game is installed. FindGameInstalls offers candidate folders to a callback in a
 * fixed order: the stored game path, the machine registry's publisher and GOG entries, then those
 * of each further Wine prefix; a callback returning false stops the search, which LookUpGameFolder
 * uses to take the first candidate and store it. Flags are written as "1" or "0" but read back
 * from True, False or any number. RunSettings wraps the writes for a running program, updating its
 * SettingsState and turning a failure into a reported message and false.
 */
#include "app/Settings.h"

#include "helpers/FileChecks.h"
#include "helpers/Win32Helpers.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Win32Error.h"
#include "platform/WinePrefixes.h"

#include <cctype>
#include <filesystem>
#include <utility>

namespace veltro::app {
namespace {

std::string settingsKeyPath() {
    return "Software\\" + std::string(kSettingsApplication) + "\\" + std::string(kSettingsSection);
}

// The stored text, or nothing when the key was never written (or holds no text).
std::optional<std::string> readStoredSetting(std::string_view key) {
    // The first query, with no buffer, learns the type and size, and only REG_SZ values are read.
    // The text is cut at its first NUL because WriteSetting stores a terminator: "C:\Games" plus
    // NUL has size 9 and reads back as "C:\Games".
    win32::RegistryKey handle = 0;
    if (win32::regOpenKey(win32::kHkeyCurrentUser, settingsKeyPath(), handle) != win32::kErrorSuccess) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    std::uint32_t type = 0, size = 0;
    if (win32::regQueryValueEx(handle, key, &type, nullptr, &size) == win32::kErrorSuccess && type == win32::kRegSz) {
        std::string buffer(size, '\0');
        if (win32::regQueryValueEx(handle, key, &type, buffer.data(), &size) == win32::kErrorSuccess) {
            buffer.resize(size);
            text = buffer.substr(0, buffer.find('\0'));
        }
    }
    // Closed on every path once the open has succeeded.
    win32::regCloseKey(handle);
    return text;
}

// A game entry's folder; empty when the key or value is missing or cannot be read.
std::string readGameEntry(win32::RegistryKey hive, std::string_view keyPath, std::string_view valueName) {
    // Any Error from the helper becomes "", so a missing entry just skips that origin.
    try {
        return helper_RegReadString(hive, std::string(keyPath), std::string(valueName));
    } catch (const Error&) {
        return "";
    }
}

// Indexes count up from 0 until the first unsuccessful result; a key that cannot be opened yields
// no names.
std::vector<std::string> subKeyNames(win32::RegistryKey hive, std::string_view keyPath) {
    std::vector<std::string> names;
    win32::RegistryKey key = 0;
    if (win32::regOpenKey(hive, keyPath, key) != win32::kErrorSuccess) return names;
    std::string name;
    for (std::uint32_t index = 0; win32::regEnumKey(key, index, name) == win32::kErrorSuccess; ++index)
        names.push_back(name);
    win32::regCloseKey(key);
    return names;
}

std::string placeName(const win32::WinePrefixPlace& place) {
    return std::string(win32::frontEndName(place.frontEnd)) + " prefix " + place.prefix.string();
}

// The game's entries in one registry, in their order; false once `found` stopped the search.
// Only the system's own publisher entries are taken without stbc.exe, as the start always took
// them; anywhere else an entry naming no game would hide the next place's real one.
bool findInRegistry(win32::RegistryKey hive, const std::string& place, bool publisherEntriesAsTheyAre,
                    const std::function<bool(const GameInstall&)>& found) {
    // V1.0 is tried before V1.1, then GOG subkeys in enumeration order; each candidate starts with
    // HoldsGame false until IsValidGameFolder fills it.
    const std::pair<std::string_view, GamePathOrigin> publisherEntries[] = {
        {kGameEntryV10, GamePathOrigin::V10Entry}, {kGameEntryV11, GamePathOrigin::V11Entry}};
    for (const auto& [keyPath, origin] : publisherEntries) {
        GameInstall install{readGameEntry(hive, keyPath, kInstallPathValue), origin, "", place, false};
        if (install.Folder.empty()) continue;
        install.HoldsGame = IsValidGameFolder(install.Folder);
        // A publisher entry naming a folder without stbc.exe is offered with HoldsGame false only
        // when publisherEntriesAsTheyAre is set; GOG entries are offered only when they hold the
        // game.
        if ((install.HoldsGame || publisherEntriesAsTheyAre) && !found(install)) return false;
    }
    for (const std::string& game : subKeyNames(hive, kGogGamesKey)) {
        GameInstall install{readGameEntry(hive, std::string(kGogGamesKey) + "\\" + game, kGogPathValue),
                            GamePathOrigin::GogEntry, game, place, false};
        install.HoldsGame = IsValidGameFolder(install.Folder);
        if (install.HoldsGame && !found(install)) return false;
    }
    return true;
}

// Another Wine prefix's registry, closed however the search through it ends.
class PrefixRegistry {
public:
    // A prefix whose registry cannot be opened keeps hive 0, which the caller skips and the
    // destructor leaves alone; copying is deleted so the hive is closed exactly once.
    explicit PrefixRegistry(const std::filesystem::path& prefix) {
        if (win32::regOpenWinePrefixMachine(prefix, hive_) != win32::kErrorSuccess) hive_ = 0;
    }
    ~PrefixRegistry() {
        if (hive_) win32::regCloseKey(hive_);
    }
    PrefixRegistry(const PrefixRegistry&) = delete;
    PrefixRegistry& operator=(const PrefixRegistry&) = delete;
    win32::RegistryKey hive() const { return hive_; }

private:
    win32::RegistryKey hive_ = 0;
};

// A number as the settings may hold one: blanks around it, a sign, digits with an optional
// fraction and exponent. Its value only matters as zero or not.
std::optional<bool> parseNumberIsNonZero(std::string_view text) {
    // Only the digits before the exponent decide: " -0.00e5 " gives false, "0.5" gives true, while
    // "1e", "." and "1x" give nothing.
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    const auto isDigit = [&] { return pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); };
    skipBlanks();
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    bool digits = false, nonZero = false;
    for (; isDigit(); ++pos) digits = true, nonZero |= text[pos] != '0';
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; isDigit(); ++pos) digits = true, nonZero |= text[pos] != '0';
    }
    if (!digits) return std::nullopt;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (!isDigit()) return std::nullopt;
        while (isDigit()) ++pos;
    }
    skipBlanks();
    if (pos != text.size()) return std::nullopt;
    return nonZero;
}

// The switch's default, as flag text, is the fallback, so an unset switch reads as its default;
// unreadable stored text gives nothing.
std::optional<bool> readSwitch(Switch which) {
    const SwitchSetting setting = switchSetting(which);
    return ReadFlagText(ReadSetting(setting.Key, FlagText(setting.DefaultOn)));
}

} // namespace

// A missing key or a non-text value yields the default.
std::string ReadSetting(std::string_view key, std::string_view defaultValue) {
    return readStoredSetting(key).value_or(std::string(defaultValue));
}

void WriteSetting(std::string_view key, std::string_view value) {
    win32::RegistryKey handle = 0;
    // regCreateKey opens the key or creates it; the value gets a trailing NUL, which
    // readStoredSetting strips. A failed create or set throws with the Win32 error text.
    std::uint32_t code = win32::regCreateKey(win32::kHkeyCurrentUser, settingsKeyPath(), handle);
    if (code == win32::kErrorSuccess) {
        code = win32::regSetValueEx(handle, key, win32::kRegSz, std::string(value) + '\0');
        win32::regCloseKey(handle);
    }
    if (code != win32::kErrorSuccess) {
        throw Error("WriteSetting", "The setting '" + std::string(key) + "' could not be stored.  Error: " +
                                        helper_Win32ErrorText(code));
    }
}

std::string describe(const GameInstall& install) {
    std::string text;
    // StoredSetting and None return at once; the others append " in <place>" when a place is
    // known.
    switch (install.Origin) {
    case GamePathOrigin::StoredSetting: return "stored setting";
    case GamePathOrigin::V10Entry: text = "V1.0 entry"; break;
    case GamePathOrigin::V11Entry: text = "V1.1 entry"; break;
    case GamePathOrigin::GogEntry: text = "GOG entry " + install.GogGame; break;
    case GamePathOrigin::None: return "none";
    }
    if (!install.Place.empty()) text += " in " + install.Place;
    return text;
}

// An empty folder would put "\stbc.exe" at the root of the file system; it names no game.
bool IsValidGameFolder(const std::string& folder) {
    return !folder.empty() && CheckFile(folder + "\\stbc.exe") == kFileOk;
}

// The stored setting is offered only while its folder still holds stbc.exe. The first Wine place
// names the registry read through kHkeyLocalMachine, whose publisher entries are offered as they
// are; only the places after it are opened as separate prefixes. With no places, the machine
// registry's place is "".
void FindGameInstalls(const std::function<bool(const GameInstall&)>& found) {
    if (const auto stored = readStoredSetting(kGamePathSetting); stored && IsValidGameFolder(*stored)) {
        if (!found(GameInstall{*stored, GamePathOrigin::StoredSetting, "", "", true})) return;
    }
    const std::vector<win32::WinePrefixPlace> prefixes = win32::winePrefixPlaces();
    const std::string systemPlace = prefixes.empty() ? std::string() : placeName(prefixes.front());
    if (!findInRegistry(win32::kHkeyLocalMachine, systemPlace, true, found)) return;
    for (std::size_t i = 1; i < prefixes.size(); ++i) {
        const PrefixRegistry registry(prefixes[i].prefix);
        if (registry.hive() && !findInRegistry(registry.hive(), placeName(prefixes[i]), false, found)) return;
    }
}

// The callback always returns true, so every candidate from every place is collected, duplicates
// included.
std::vector<GameInstall> FindGameInstalls() {
    std::vector<GameInstall> installs;
    FindGameInstalls([&](const GameInstall& install) {
        installs.push_back(install);
        return true;
    });
    return installs;
}

// The first candidate wins; with none, GamePath takes the folder of a default GameInstall and that
// is stored too. WriteSetting's Error propagates here.
GameInstall LookUpGameFolder(SettingsState& state) {
    GameInstall chosen;
    FindGameInstalls([&](const GameInstall& install) {
        chosen = install;
        return false;
    });
    state.GamePath = chosen.Folder;
    WriteSetting(kGamePathSetting, state.GamePath);
    return chosen;
}

// "TRUE" gives true and "false" false; otherwise a number decides, "2" true and "0.0" false, and
// "yes" gives nothing.
std::optional<bool> ReadFlagText(std::string_view text) {
    if (codepage::equalsIgnoreCaseUtf8(text, "True")) return true;
    if (codepage::equalsIgnoreCaseUtf8(text, "False")) return false;
    return parseNumberIsNonZero(text);
}

std::string FlagText(bool on) { return on ? "1" : "0"; }

void WriteFlag(std::string_view key, bool on) { WriteSetting(key, FlagText(on)); }

// The return after the switch covers values outside the three enumerators and gives VideoFX's
// setting.
SwitchSetting switchSetting(Switch which) {
    switch (which) {
    case Switch::ChompaHelper: return {kChompaHelperSetting, false};
    case Switch::SoundFX: return {kSoundFXSetting, true};
    case Switch::VideoFX: return {kVideoFXSetting, true};
    }
    return {kVideoFXSetting, true};
}

bool& switchFlag(SettingsState& state, Switch which) {
    switch (which) {
    case Switch::ChompaHelper: return state.AssistantOn;
    case Switch::SoundFX: return state.SoundFX;
    case Switch::VideoFX: return state.VideoFX;
    }
    return state.VideoFX;
}

// A switch whose stored text cannot be read keeps the value already in the state.
void LoadFlags(SettingsState& state) {
    for (const Switch which : {Switch::ChompaHelper, Switch::SoundFX, Switch::VideoFX})
        if (const auto value = readSwitch(which)) switchFlag(state, which) = *value;
}

RunSettings::RunSettings(SettingsState& state, ReportFailure reportFailure)
    : state_(state), reportFailure_(std::move(reportFailure)) {}

std::optional<bool> RunSettings::storedSwitch(Switch which) const { return readSwitch(which); }

// With forThisRun false the choice is stored for later runs but the current state is left as it
// is.
bool RunSettings::storeSwitch(Switch which, bool on, bool forThisRun) {
    if (forThisRun) switchFlag(state_, which) = on;
    return store(switchSetting(which).Key, FlagText(on));
}

// GamePath changes even when storing it fails.
bool RunSettings::storeGamePath(const std::string& folder) {
    state_.GamePath = folder;
    return store(kGamePathSetting, folder);
}

// Without a stored folder, the game folder is the starting place.
std::string RunSettings::lastPackageFolder() const { return ReadSetting(kLastPathSetting, state_.GamePath); }

bool RunSettings::storeLastPackageFolder(const std::string& folder) { return store(kLastPathSetting, folder); }

// Only Error is caught; the report callback is optional, and without one the failure shows only as
// false.
bool RunSettings::store(std::string_view key, std::string_view text) {
    try {
        WriteSetting(key, text);
        return true;
    } catch (const Error& e) {
        if (reportFailure_) reportFailure_(e.description());
        return false;
    }
}

} // namespace veltro::app
