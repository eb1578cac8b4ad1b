#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltro::app {

inline constexpr std::string_view kSystemInfoUnavailable =
    "System Information Is Unavailable At This Time";

// What the About window needs to find the System Information tool.
struct SystemInfoLookup {
    // A text value under HKEY_LOCAL_MACHINE, nothing when it cannot be read.
    std::function<std::optional<std::string>(const std::string& key, const std::string& value)>
        readMachineText;
    std::function<bool(const std::string& path)> fileExists;
    std::function<bool(const std::string& path)> startProgram;
};

// A text value under HKEY_LOCAL_MACHINE as the program reads the tool's entries: on Windows the
// machine's registry (its 32-bit view), elsewhere the Wine prefix's, its drive paths made native.
// Nothing when the key or the value cannot be read.
std::optional<std::string> readMachineText(const std::string& keyPath, const std::string& valueName);

// Starts the System Information tool from where the registry says it is; false when there is
// none (the caller then says kSystemInfoUnavailable). Any error on the way counts as none.
bool StartSysInfo(const SystemInfoLookup& lookup);

// "Version: Beta 1.3.5"
std::string aboutVersionText(int major, int minor, int revision);

} // namespace veltro::app
