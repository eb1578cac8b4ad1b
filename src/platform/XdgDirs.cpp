/*
 * Works out the per-user home, config and data folders from the environment. An XDG variable
 * counts only when it starts with '/'; otherwise the default under $HOME is used, and an unset or
 * empty HOME becomes "/".
 */
#include "platform/XdgDirs.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace veltro {
namespace {

fs::path absoluteFromEnvironment(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fallback;
}

} // namespace

fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

fs::path xdgConfigHome() { return absoluteFromEnvironment("XDG_CONFIG_HOME", homeFolder() / ".config"); }

fs::path xdgDataHome() { return absoluteFromEnvironment("XDG_DATA_HOME", homeFolder() / ".local" / "share"); }

} // namespace veltro
