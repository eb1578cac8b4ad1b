#include "helpers/Win32Helpers.h"

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"

namespace veltro {
namespace {

constexpr const char* kCrLf = "\r\n";

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

std::string helper_Win32ErrorText(std::optional<std::uint32_t> code) {
    const auto text = win32::messageText(code.value_or(win32::getLastError()));
    if (!text) return "Unknown Win32 Error.";
    return helper_StripNull(trimBlanks(*text));
}

std::string helper_StripNull(std::string_view text) {
    text = trimBlanks(text);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    return std::string(text);
}

void helper_DeleteFile(const std::string& path) {
    if (!win32::deleteFile(nativePath(path))) {
        throw Error("helper_DeleteFile",
                    "Failed to delete the file '" + path + "'" + kCrLf + "Reason: " + helper_Win32ErrorText());
    }
}

void helper_CopyFile(const std::string& destination, const std::string& source, bool overwrite) {
    if (!win32::copyFile(nativePath(source), nativePath(destination), !overwrite)) {
        throw Error("helper_CopyFile", "Failed to copy file '" + source + "' to '" + destination + "'" + kCrLf +
                                           "Reason: " + helper_Win32ErrorText());
    }
}

std::string helper_GetTempPath() {
    const auto folder = win32::tempFolder();
    if (!folder) throw Error("helper_GetTempPath", helper_Win32ErrorText());
    return helper_StripNull(folder->string());
}

std::string helper_GetTempFileName(const std::string& prefix) {
    const std::string folder = helper_GetTempPath();
    const auto file = win32::createTempFile(nativePath(folder), prefix);
    if (!file) throw Error("helper_GetTempFileName", helper_Win32ErrorText());
    return helper_StripNull(file->string());
}

std::uint32_t helper_SetFilePointer(win32::FileHandle handle, std::int32_t distance, std::uint32_t moveMethod) {
    const std::uint32_t position = win32::setFilePointer(handle, distance, moveMethod);
    if (position == win32::kInvalidSetFilePointer) throw Error("helper_SetFilePointer", helper_Win32ErrorText());
    return position;
}

bool helper_FileExists(const std::string& path) { return !win32::findFiles(nativePath(path)).empty(); }

void SendMail(Shell& shell) { shell.open(std::string("mailto:") + kContactAddress); }

} // namespace veltro
