#include "app/SystemInfo.h"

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
