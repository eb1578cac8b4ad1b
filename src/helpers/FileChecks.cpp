/*
 * Implements the installer's file checks and folder copy over the win32 wrappers. CheckFile
 * rejects bad names before asking the file system; ClearFileAttributes acts only on a path whose
 * attributes can be read; CopyFolder expands the source pattern and hands each matching folder to
 * copyTree. copyTree recreates the folder, copies its files, then recurses into subfolders. Paths
 * keep the program's backslashes and pass through nativePath at each call.
 */
#include "helpers/FileChecks.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace veltro {
namespace {

bool hasCharacterInvalidInNames(std::string_view path) {
    return std::any_of(path.begin(), path.end(), [](char c) {
        // Control characters and * ? < > " | make a path invalid; separators and the drive colon
        // pass, since the whole path is checked.
        return static_cast<unsigned char>(c) < 0x20 || std::string_view("*?<>\"|").find(c) != std::string_view::npos;
    });
}

// The entries of a folder, files first, each group in the order Windows lists names.
void listFolder(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>& folders) {
    for (const auto& entry : win32::findFiles(folder / "*")) {
        std::error_code ec;
        (fs::is_directory(entry, ec) ? folders : files).push_back(entry);
    }
}

bool copyTree(const fs::path& source, const std::string& destination) {
    const fs::path target = nativePath(destination);
    std::error_code ec;
    // An existing folder is merged into; only a missing one is created, and a failure to create it
    // ends the copy.
    if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec)) return false;
    std::vector<fs::path> files, folders;
    listFolder(source, files, folders);
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        // The false argument lets an existing destination file be overwritten.
        if (!win32::copyFile(file, nativePath(destination + "\\" + name), false)) return false;
    }
    for (const auto& folder : folders) {
        // A failure deep in the tree returns false through every level, so CopyFolder stops at
        // once.
        if (!copyTree(folder, destination + "\\" + folder.filename().string())) return false;
    }
    return true;
}

} // namespace

std::string CheckFile(const std::string& path) {
    if (path.empty() || hasCharacterInvalidInNames(path)) return kFileMissing;
    std::error_code ec;
    return fs::is_regular_file(nativePath(path), ec) ? kFileOk : kFileMissing;
}

void ClearFileAttributes(const std::string& path) {
    const fs::path native = nativePath(path);
    if (win32::getFileAttributes(native) == win32::kInvalidFileAttributes) return;
    win32::setFileAttributes(native, win32::kFileAttributeNormal);
}

void CopyFolder(const std::string& source, const std::string& destination) {
    // An empty destination would mean the current folder: copy nothing rather than guess.
    if (destination.empty()) return;
    for (const auto& match : win32::findFiles(nativePath(source))) {
        std::error_code ec;
        // Files matching the source pattern are skipped; only folders are copied.
        if (!fs::is_directory(match, ec)) continue;
        if (!copyTree(match, destination + "\\" + match.filename().string())) return;
    }
}

} // namespace veltro
