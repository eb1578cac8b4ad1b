#pragma once

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Thin wrappers over the registry, file and shell functions. Each one turns a failure into a
// veltro::Error whose source is the wrapper's name and whose description embeds the system's
// own explanation of the Win32 code. Paths are the program's texts (UTF-8, backslashes allowed)
// and go through nativePath just before the file system is touched.
namespace veltro {

// The address SendMail opens a message to.
inline constexpr const char* kContactAddress = "veltro-installer@example.org";

// The system's text for `code`, or for the thread's last error when no code is given, without
// leading and trailing blanks and cut at a NUL; "Unknown Win32 Error." when there is none.
std::string helper_Win32ErrorText(std::optional<std::uint32_t> code = std::nullopt);

// Without leading and trailing blanks, and cut at the first NUL if it holds one.
std::string helper_StripNull(std::string_view text);

// The value's text: a string cut at its first NUL (a string stored without one comes whole), a
// binary value's first two bytes as a signed little-endian number, "" for any other type and for
// a value that does not exist. Raises when an existing value cannot be read.
std::string helper_QueryRegStringValue(win32::RegistryKey key, const std::string& valueName);
// Opens the key, reads the value as above and closes the key; raises when the key cannot be
// opened or closed.
std::string helper_RegReadString(win32::RegistryKey hive, const std::string& keyPath, const std::string& valueName);

void helper_DeleteFile(const std::string& path);
// The destination comes first, as the program has always called it.
void helper_CopyFile(const std::string& destination, const std::string& source, bool overwrite);
// The temporary folder, ending with a separator.
std::string helper_GetTempPath();
// Creates a new empty file in the temporary folder and returns its path; the caller owns it.
std::string helper_GetTempFileName(const std::string& prefix);
std::uint32_t helper_SetFilePointer(win32::FileHandle handle, std::int32_t distance, std::uint32_t moveMethod);
// True when anything (file or folder) matches; the last component may hold wildcards.
bool helper_FileExists(const std::string& path);

// Opens a new mail to the program's contact address. `unavailable` runs when no mail program
// takes it: at once when the desktop refuses, later (on another thread) when it tells only then.
void SendMail(Shell& shell = systemShell(), std::function<void()> unavailable = {});

} // namespace veltro
