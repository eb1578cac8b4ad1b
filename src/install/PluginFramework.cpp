/*
 * Checks for the Foundation plugin framework, installs it, and moves plugins from the old
 * scripts\Plugins layout into scripts\Custom. PluginFrameworkCheck asks the host, prepares the old
 * framework scripts, copies the program's Foundation folders into the game, and then verifies the
 * result with frameworkCopyProblem, ignoring every failure along the way. UpgradePluginLayout runs
 * its steps in a fixed order and raises Error at the first one that fails. Paths are built as
 * backslash-joined text and turned into native paths only at the file system calls.
 */
#include "install/PluginFramework.h"

#include "helpers/FileChecks.h"
#include "helpers/Win32Helpers.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

// Source name of the Errors raised during the layout upgrade.
constexpr const char* kUpgradeSource = "UpgradePluginLayout";


// Runs step and drops any exception, so one failing message or copy does not stop the steps after
// it.
template <typename Step>
void ignoringFailure(Step step) {
    try {
        step();
    } catch (...) {
    }
}

// What keeps the framework copy from being complete, or nothing when every file of the
// program's Foundation folders is in the game folder with its size and the marker is there.
std::optional<std::string> frameworkCopyProblem(const FrameworkSetup& setup) {
    const std::string sourceText = setup.programFolder + "\\Foundation";
    const fs::path source = nativePath(sourceText);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return "The program's framework copy " + sourceText + " is missing.";
    std::size_t files = 0;
    for (const auto& top : fs::directory_iterator(source, ec)) {
        // Only files inside the top-level folders are compared, each by existence and size at the
        // same relative place under the game folder; the first mismatch is returned.
        if (!top.is_directory()) continue;  // only folders are copied
        for (auto it = fs::recursive_directory_iterator(top.path(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            ++files;
            std::string relative;
            // Example: Foundation\scripts\Registry.py gives "\scripts\Registry.py", which is then
            // appended to the game path.
            for (const auto& part : fs::relative(it->path(), source)) relative += "\\" + part.string();
            const std::string targetText = setup.gamePath + relative;
            const fs::path target = nativePath(targetText);
            std::error_code sizeError;
            if (!fs::is_regular_file(target, sizeError) || fs::file_size(target, sizeError) != it->file_size()) {
                return "The file " + targetText + " could not be copied.";
            }
        }
    }
    // A listing error stops the inner walk through ec and is reported here, unless a file mismatch
    // was returned before it.
    if (ec) return "The program's framework copy " + sourceText + " cannot be read.";
    // An empty copy is also a problem, so an empty source never reads as success.
    if (files == 0) return "The program's framework copy " + sourceText + " holds no files.";
    if (CheckFile(setup.gamePath + kFrameworkMarker) != kFileOk) {
        return "The file " + setup.gamePath + kFrameworkMarker + " is still missing.";
    }
    return std::nullopt;
}

// Copies every file matching `pattern` into the existing folder `destination`, replacing files
// of the same name. Raises when nothing matches, the folder is missing or a copy fails.
void copyFilesByWildcard(const std::string& pattern, const std::string& destination) {
    const fs::path folder = nativePath(destination);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw Error(kUpgradeSource, "The folder " + destination + " is missing.");
    const std::vector<fs::path> matches = win32::findFiles(nativePath(pattern));
    bool copied = false;
    for (const fs::path& match : matches) {
        // Matches that are not regular files, such as folders, are passed over and do not count as
        // copied.
        if (!fs::is_regular_file(match, ec)) continue;
        const std::string name = match.filename().string();
        if (!win32::copyFile(match, nativePath(destination + "\\" + name), false)) {
            throw Error(kUpgradeSource, "The file " + name + " could not be copied into " + destination + ".  Reason: " +
                                            helper_Win32ErrorText());
        }
        copied = true;
    }
    // Reached when not one regular file matched the pattern.
    if (!copied) throw Error(kUpgradeSource, "No file matches " + pattern + ".");
}

void deleteFolder(const std::string& folderText) {
    const fs::path folder = nativePath(folderText);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw Error(kUpgradeSource, "The folder " + folderText + " is missing.");
    // remove_all reports its failure through ec, whose message becomes the reason.
    fs::remove_all(folder, ec);
    if (ec) throw Error(kUpgradeSource, "The folder " + folderText + " could not be deleted.  Reason: " + ec.message());
}

} // namespace

void PrepareFoundationScripts(const std::string& gamePath) {
    // For each script, the attributes of base.py are cleared and base.pyc is deleted. Each step's
    // failure is ignored, so a missing file does not stop the rest.
    for (std::string_view script : kFrameworkScripts) {
        const std::string base = gamePath + std::string(script);
        ignoringFailure([&] { ClearFileAttributes(base + ".py"); });
        ignoringFailure([&] { helper_DeleteFile(base + ".pyc"); });
    }
}

void PluginFrameworkCheck(const FrameworkSetup& setup, InstallerHost& host) {
    // Nothing happens when the marker file is already there.
    if (CheckFile(setup.gamePath + kFrameworkMarker) == kFileOk) return;
    ignoringFailure([&] { host.playSound(setup.programFolder + "\\Sfx\\CriticalError.wav", effects::SND_SYNC | effects::SND_FILENAME); });
    ignoringFailure([&] { host.say("The Newest Foundation System is not installed!!!", "Critical"); });
    ignoringFailure([&] { host.playSound(setup.programFolder + "\\Sfx\\Question.wav", effects::SND_ASYNC | effects::SND_FILENAME); });
    std::string answer;
    ignoringFailure([&] { answer = host.ask("Install Foundation Now?", "Question"); });
    // Only an exact "Yes" installs; the empty answer left by a failing ask counts as a refusal.
    if (answer == "Yes") {
        PrepareFoundationScripts(setup.gamePath);
        // The copy's own failure is ignored; the check after it decides which message is said.
        ignoringFailure([&] { CopyFolder(setup.programFolder + "\\Foundation\\*", setup.gamePath); });
        ignoringFailure([&] {
            // The copy tells nothing itself; look at what arrived before claiming success.
            if (auto problem = frameworkCopyProblem(setup)) {
                host.say("Foundation System could not be installed!!!  " + *problem, "Critical");
            } else {
                host.say("Foundation System has been installed!!!", "Information");
            }
        });
    } else {
        ignoringFailure([&] { host.say("OK Then, Please Select a Copy of BC that has Foundation Installed", "Information"); });
        ignoringFailure([&] { host.showOptionsScreen(); });
    }
}

void RunUpgradeCheck(const FrameworkSetup& setup, InstallerHost& host) {
    if (CheckFile(setup.gamePath + kOldLayoutMarker) == kFileOk) UpgradePluginLayout(setup, host);
}

void UpgradePluginLayout(const FrameworkSetup& setup, InstallerHost& host) {
    const std::string& game = setup.gamePath;
    copyFilesByWildcard(game + "\\scripts\\Plugins\\Custom\\*.py", game + "\\scripts\\Custom\\Ships");
    deleteFolder(game + "\\scripts\\Plugins\\Custom");
    helper_DeleteFile(game + "\\scripts\\Custom\\Ships\\Custom.py");
    copyFilesByWildcard(game + "\\scripts\\Plugins\\*.py", game + "\\scripts\\Custom\\AutoLoad");
    deleteFolder(game + "\\scripts\\Plugins");
    // Said only when every step before it succeeded.
    host.messageBox("Veltro " + setup.versionLabel + " has upgraded your files!", "Veltro Installer", MessageBoxIcon::None);
}

} // namespace veltro::install
