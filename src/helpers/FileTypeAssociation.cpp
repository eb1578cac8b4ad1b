#include "helpers/FileTypeAssociation.h"

#include "effects/AssetPaths.h"
#include "helpers/DesktopFileType.h"
#include "platform/NativePath.h"
#include "platform/ProgramPath.h"
#include "platform/Registry.h"
#include "platform/Win32Error.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace veltro {
namespace {

using namespace veltro::win32;

// Creates (or opens) `subKey` under `parent` and sets one string value; every result is ignored
// on purpose. Returns the key, which the caller closes; 0 when it could not be opened.
RegistryKey createKeyWithValue(RegistryKey parent, std::string_view subKey, std::string_view valueName,
                               std::string_view text) {
    RegistryKey key = 0;
    if (regCreateKey(parent, subKey, key) != kErrorSuccess) return 0;
    (void)regSetValueEx(key, valueName, kRegSz, std::string(text) + '\0');
    return key;
}

void closeKey(RegistryKey key) {
    if (key != 0) (void)regCloseKey(key);
}

} // namespace

std::string packageOpenCommand(std::string_view executablePath) {
    return "\"" + std::string(executablePath) + "\" \"%1\"";
}

FileTypeRecord packageFileTypeRecord(std::string_view executablePath, std::string_view iconPath) {
    return FileTypeRecord{".Veltro",      "Veltro", "Veltro Package", "Veltro File", {"Open"},
                          {packageOpenCommand(executablePath)}, std::string(iconPath)};
}

void WriteFileTypeKeys(const FileTypeRecord& record) {
    const RegistryKey extensionKey = createKeyWithValue(kHkeyClassesRoot, record.Extension, "", record.ClassName);
    if (extensionKey != 0 && !record.ContentType.empty())
        (void)regSetValueEx(extensionKey, "Content Type", kRegSz, record.ContentType + '\0');
    closeKey(extensionKey);

    const RegistryKey classKey = createKeyWithValue(kHkeyClassesRoot, record.ClassName, "", record.Description);
    if (classKey != 0 && !record.DefaultIcon.empty())
        closeKey(createKeyWithValue(classKey, "DefaultIcon", "", record.DefaultIcon));
    RegistryKey shellKey = 0;
    if (classKey != 0) (void)regCreateKey(classKey, "Shell", shellKey);
    if (shellKey != 0) {
        for (std::size_t i = 0; i < record.Verbs.size() && i < record.VerbCommands.size(); ++i) {
            RegistryKey verbKey = 0;
            if (regCreateKey(shellKey, record.Verbs[i], verbKey) != kErrorSuccess) continue;
            closeKey(createKeyWithValue(verbKey, "Command", "", record.VerbCommands[i]));
            closeKey(verbKey);
        }
    }
    closeKey(shellKey);
    closeKey(classKey);
}

void RegisterPackageFileType(const std::filesystem::path& executable, ProcessRunner& runner) {
    try {
        // Without knowing where we run from, any command would be wrong; keep what is there.
        if (executable.empty()) return;
#ifdef _WIN32
        constexpr std::string_view typeIcon = assets::kTypeIcon;
#else
        // This user's entry takes the place of one installed for everybody, so it shows our icon too.
        constexpr std::string_view typeIcon = assets::kMenuIcon;
#endif
        std::error_code ec;
        const fs::path icon = nativePath(locateProgramFolders(executable.parent_path()).data + std::string(typeIcon));
        const FileTypeRecord record = packageFileTypeRecord(
            utf8PathText(executable), fs::is_regular_file(icon, ec) ? utf8PathText(icon) : std::string());
        WriteFileTypeKeys(record);
#ifndef _WIN32
        writeDesktopFileType(record, executable, runner, record.DefaultIcon);
#else
        (void)runner;
#endif
    } catch (...) {
        // Opening packages from the file manager is a convenience: the program runs on without it.
    }
}

void RegisterPackageFileType() {
    try {
        RegisterPackageFileType(currentExecutablePath(), systemProcessRunner());
    } catch (...) {
    }
}

} // namespace veltro
