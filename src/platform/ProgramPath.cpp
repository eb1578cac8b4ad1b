#include "platform/ProgramPath.h"

#include "platform/NativePath.h"
#include "platform/XdgDirs.h"

#ifdef _WIN32
#include <windows.h>
#include "platform/FileSystem.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdlib>
#include <string>

// Where an installed copy keeps its data, relative to its executables; the build passes the
// install layout's own.
#ifndef VELTRO_INSTALLED_DATA_FROM_BIN
#define VELTRO_INSTALLED_DATA_FROM_BIN "../share/veltro-installer"
#endif

namespace fs = std::filesystem;

namespace veltro {

fs::path currentExecutablePath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
#endif
}

fs::path userProgramFolder() {
#ifdef _WIN32
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) return fs::path(local) / "Veltro Installer";
    return homeFolder() / "AppData" / "Local" / "Veltro Installer";
#else
    return xdgDataHome() / "veltro-installer";
#endif
}

bool folderTakesWrites(const fs::path& folder) {
#ifdef _WIN32
    // Access rights decide on Windows, and only trying tells them.
    const auto probe = win32::createTempFile(folder, "VLT");
    if (!probe) return false;
    std::error_code ec;
    fs::remove(*probe, ec);
    return true;
#else
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(folder.c_str(), W_OK) == 0;
#endif
}

ProgramFolders locateProgramFolders(const fs::path& executableFolder, const std::function<bool(const fs::path&)>& takesWrites) {
    std::error_code ec;
    constexpr std::array kOwnFolders = {"Gfx", "Sfx", "Foundation", "ShipTGLs"};
    bool beside = false;
    for (const char* name : kOwnFolders) beside = beside || fs::is_directory(executableFolder / name, ec);

    fs::path installed = (executableFolder / VELTRO_INSTALLED_DATA_FROM_BIN).lexically_normal();
    // On Windows the data folder is the program's own ("" from it): named without a trailing "\".
    if (!installed.has_filename()) installed = installed.parent_path();
    if (!beside && fs::is_directory(installed, ec)) {
        return {utf8PathText(installed), utf8PathText(userProgramFolder())};
    }
    // The ShipTGLs folder is what gets written; a copy without one yet is judged by its folder.
    const fs::path shipTables = executableFolder / "ShipTGLs";
    const bool writable = takesWrites(fs::is_directory(shipTables, ec) ? shipTables : executableFolder);
    const std::string own = utf8PathText(executableFolder);
    return {own, writable ? own : utf8PathText(userProgramFolder())};
}

ProgramFolders locateProgramFolders() {
    const fs::path self = currentExecutablePath();
    std::error_code ec;
    return locateProgramFolders(self.empty() ? fs::current_path(ec) : self.parent_path());
}

} // namespace veltro
