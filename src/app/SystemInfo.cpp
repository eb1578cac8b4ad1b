#include "app/SystemInfo.h"

#include "platform/Registry.h"
#include "platform/Win32Error.h"

#include <cstdint>

namespace veltro::app {

namespace {

// GetKeyValue hands back the characters the query reports, less one trailing NUL.
std::optional<std::string> getKeyValue(const SystemInfoLookup& lookup, const std::string& key,
                                       const std::string& value) {
    auto text = lookup.readMachineText(key, value);
    if (text && !text->empty() && text->back() == '\0') text->pop_back();
    return text;
}

} // namespace

std::optional<std::string> readMachineText(const std::string& keyPath, const std::string& valueName) {
    // GetKeyValue: a key or a value that is not there, or a value that is no text, reads nothing
    // (never an empty text, which would stop the lookup before its second place).
    win32::RegistryKey key = 0;
    if (win32::regOpenKey(win32::kHkeyLocalMachine, keyPath, key) != win32::kErrorSuccess) return std::nullopt;
    std::uint32_t type = 0, size = 0;
    std::string text;
    bool read = win32::regQueryValueEx(key, valueName, &type, nullptr, &size) == win32::kErrorSuccess &&
                (type == win32::kRegSz || type == win32::kRegExpandSz);
    if (read) {
        text.resize(size);
        read = win32::regQueryValueEx(key, valueName, &type, text.data(), &size) == win32::kErrorSuccess;
        text.resize(size);
    }
    win32::regCloseKey(key);
    if (!read) return std::nullopt;
    return text;
}

bool StartSysInfo(const SystemInfoLookup& lookup) {
    try {
        if (auto path = getKeyValue(lookup, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"))
            return lookup.startProgram(*path);
        if (auto folder =
                getKeyValue(lookup, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO")) {
            const std::string program = *folder + "\\MSINFO32.EXE";
            if (lookup.fileExists(program)) return lookup.startProgram(program);
        }
    } catch (...) {
    }
    return false;
}

std::string aboutVersionText(int major, int minor, int revision) {
    return "Version: Beta " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(revision);
}

} // namespace veltro::app
