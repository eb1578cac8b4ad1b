/*
 * Wraps win32 registry, file and temporary-folder calls, turning each failure into an Error whose
 * text comes from helper_Win32ErrorText. The registry readers share helper_QueryRegStringValue,
 * which asks for a value's type and size before reading it; helper_RegReadString brackets that
 * read with opening and closing the key. Texts coming from the system pass through
 * helper_StripNull.
 */
#include "helpers/Win32Helpers.h"

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"

namespace veltro {
namespace {

constexpr const char* kCrLf = "\r\n";

// Only the space character is trimmed; tabs and line breaks stay.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

std::string helper_Win32ErrorText(std::optional<std::uint32_t> code) {
    // With no code given, the thread's last error is read here, so the file wrappers call this
    // right after the failing call.
    const auto text = win32::messageText(code.value_or(win32::getLastError()));
    if (!text) return "Unknown Win32 Error.";
    return helper_StripNull(trimBlanks(*text));
}

std::string helper_StripNull(std::string_view text) {
    text = trimBlanks(text);
    // A registry string stored as "C:\x" followed by a NUL comes back as "C:\x".
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    return std::string(text);
}

std::string helper_QueryRegStringValue(win32::RegistryKey key, const std::string& valueName) {
    const auto raise = [](std::uint32_t code) {
        return Error("helper_QueryRegStringValue", "Registry query error!  Error: " + helper_Win32ErrorText(code));
    };
    std::uint32_t type = 0, size = 0;
    // The first query has no buffer and only reports type and size; a missing value, or any
    // failing query, gives "" instead of raising.
    if (win32::regQueryValueEx(key, valueName, &type, nullptr, &size) != win32::kErrorSuccess) return "";
    if (type == win32::kRegSz) {
        // The buffer takes the reported size, which may include the terminating NUL that
        // helper_StripNull then removes.
        std::string buffer(size, '\0');
        const auto code = win32::regQueryValueEx(key, valueName, &type, buffer.data(), &size);
        if (code != win32::kErrorSuccess) throw raise(code);
        return helper_StripNull(buffer);
    }
    if (type == win32::kRegBinary) {
        // A four-byte buffer: a longer value does not fit and is reported as the query's error.
        char buffer[4] = {0, 0, 0, 0};
        size = sizeof buffer;
        const auto code = win32::regQueryValueEx(key, valueName, &type, buffer, &size);
        if (code != win32::kErrorSuccess) throw raise(code);
        // Only the first two bytes count, as a signed little-endian 16-bit number: bytes FE FF
        // give -2, and a one-byte value 05 gives 5 because the unused bytes stay zero.
        const auto number = static_cast<std::int16_t>(static_cast<unsigned char>(buffer[0]) |
                                                      (static_cast<unsigned char>(buffer[1]) << 8));
        return std::to_string(number);
    }
    // Any other type, such as a DWORD, gives "".
    return "";
}

std::string helper_RegReadString(win32::RegistryKey hive, const std::string& keyPath, const std::string& valueName) {
    win32::RegistryKey key = 0;
    if (const auto code = win32::regOpenKey(hive, keyPath, key); code != win32::kErrorSuccess) {
        throw Error("helper_RegReadString",
                    "Error opening registry path '" + keyPath + "'!  Error: " + helper_Win32ErrorText(code));
    }
    std::string text;
    try {
        text = helper_QueryRegStringValue(key, valueName);
    } catch (...) {
        // The key is closed before rethrowing, and that close's result is ignored so the read's
        // own error is what propagates.
        win32::regCloseKey(key);
        throw;
    }
    // A failing close raises even though the text was already read.
    if (const auto code = win32::regCloseKey(key); code != win32::kErrorSuccess) {
        throw Error("helper_RegReadString",
                    "Error closing registry path '" + keyPath + "'!  Error: " + helper_Win32ErrorText(code));
    }
    return text;
}

void helper_DeleteFile(const std::string& path) {
    if (!win32::deleteFile(nativePath(path))) {
        throw Error("helper_DeleteFile",
                    "Failed to delete the file '" + path + "'" + kCrLf + "Reason: " + helper_Win32ErrorText());
    }
}

void helper_CopyFile(const std::string& destination, const std::string& source, bool overwrite) {
    // The wrapper's flag means "fail if the destination exists", so overwrite false refuses an
    // existing destination.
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

// An empty match list means missing, so a failing search also gives false.
bool helper_FileExists(const std::string& path) { return !win32::findFiles(nativePath(path)).empty(); }

void SendMail(Shell& shell, std::function<void()> unavailable) {
    // `unavailable` runs here only when open reports failure; it is also passed to open, which may
    // run it later.
    if (!shell.open(std::string("mailto:") + kContactAddress, unavailable) && unavailable) unavailable();
}

} // namespace veltro
