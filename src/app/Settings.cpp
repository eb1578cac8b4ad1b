#include "app/Settings.h"

#include "helpers/FileChecks.h"
#include "helpers/Win32Helpers.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Win32Error.h"

#include <cctype>

namespace veltro::app {
namespace {

std::string settingsKeyPath() {
    return "Software\\" + std::string(kSettingsApplication) + "\\" + std::string(kSettingsSection);
}

// The stored text, or nothing when the key was never written (or holds no text).
std::optional<std::string> readStoredSetting(std::string_view key) {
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
    win32::regCloseKey(handle);
    return text;
}

// A game entry's INSTALLPATH; empty when the key or value is missing or cannot be read.
std::string readGameEntry(std::string_view keyPath) {
    try {
        return helper_RegReadString(win32::kHkeyLocalMachine, std::string(keyPath), std::string(kInstallPathValue));
    } catch (const Error&) {
        return "";
    }
}

// A number as the settings may hold one: blanks around it, a sign, digits with an optional
// fraction and exponent. Its value only matters as zero or not.
std::optional<bool> parseNumberIsNonZero(std::string_view text) {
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

std::optional<bool> readSwitch(Switch which) {
    const SwitchSetting setting = switchSetting(which);
    return ReadFlagText(ReadSetting(setting.Key, FlagText(setting.DefaultOn)));
}

} // namespace

std::string ReadSetting(std::string_view key, std::string_view defaultValue) {
    return readStoredSetting(key).value_or(std::string(defaultValue));
}

void WriteSetting(std::string_view key, std::string_view value) {
    win32::RegistryKey handle = 0;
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

std::string_view describe(GamePathOrigin origin) {
    switch (origin) {
    case GamePathOrigin::StoredSetting: return "stored setting";
    case GamePathOrigin::V10Entry: return "V1.0 entry";
    case GamePathOrigin::V11Entry: return "V1.1 entry";
    case GamePathOrigin::None: break;
    }
    return "none";
}

// An empty folder would put "\stbc.exe" at the root of the file system; it names no game.
bool IsValidGameFolder(const std::string& folder) {
    return !folder.empty() && CheckFile(folder + "\\stbc.exe") == kFileOk;
}

GamePathOrigin LookUpGameFolder(SettingsState& state) {
    const std::string v10 = readGameEntry(kGameEntryV10);
    const std::optional<std::string> stored = readStoredSetting(kGamePathSetting);
    GamePathOrigin origin = stored ? GamePathOrigin::StoredSetting : GamePathOrigin::V10Entry;
    state.GamePath = stored.value_or(v10);
    if (!IsValidGameFolder(state.GamePath)) state.GamePath.clear();
    if (state.GamePath.empty()) {
        state.GamePath = readGameEntry(kGameEntryV10);
        origin = GamePathOrigin::V10Entry;
        if (state.GamePath.empty()) {
            state.GamePath = readGameEntry(kGameEntryV11);
            origin = state.GamePath.empty() ? GamePathOrigin::None : GamePathOrigin::V11Entry;
        }
    }
    WriteSetting(kGamePathSetting, state.GamePath);
    return origin;
}

std::optional<bool> ReadFlagText(std::string_view text) {
    if (codepage::equalsIgnoreCaseUtf8(text, "True")) return true;
    if (codepage::equalsIgnoreCaseUtf8(text, "False")) return false;
    return parseNumberIsNonZero(text);
}

std::string FlagText(bool on) { return on ? "1" : "0"; }

void WriteFlag(std::string_view key, bool on) { WriteSetting(key, FlagText(on)); }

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

void LoadFlags(SettingsState& state) {
    for (const Switch which : {Switch::ChompaHelper, Switch::SoundFX, Switch::VideoFX})
        if (const auto value = readSwitch(which)) switchFlag(state, which) = *value;
}

RunSettings::RunSettings(SettingsState& state, ReportFailure reportFailure)
    : state_(state), reportFailure_(std::move(reportFailure)) {}

std::optional<bool> RunSettings::storedSwitch(Switch which) const { return readSwitch(which); }

bool RunSettings::storeSwitch(Switch which, bool on, bool forThisRun) {
    if (forThisRun) switchFlag(state_, which) = on;
    return store(switchSetting(which).Key, FlagText(on));
}

bool RunSettings::storeGamePath(const std::string& folder) {
    state_.GamePath = folder;
    return store(kGamePathSetting, folder);
}

std::string RunSettings::lastPackageFolder() const { return ReadSetting(kLastPathSetting, state_.GamePath); }

bool RunSettings::storeLastPackageFolder(const std::string& folder) { return store(kLastPathSetting, folder); }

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
