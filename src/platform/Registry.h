#pragma once

#include "platform/RegFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The registry functions the program uses (RegOpenKey, RegCreateKey, RegQueryValueEx,
// RegSetValueEx, RegDeleteValue, RegDeleteKey, RegCloseKey), returning Win32 result codes.
// String data crosses this interface as UTF-8, with its terminating NUL when the value has one.
//
// On Windows these are the system's own; HKEY_LOCAL_MACHINE is read in its 32-bit view and
// HKEY_CLASSES_ROOT is the per-user HKEY_CURRENT_USER\Software\Classes. Elsewhere:
//   - HKEY_LOCAL_MACHINE is read (only) from the Wine prefix's system.reg ($WINEPREFIX, else
//     ~/.wine), under Software\Wow6432Node first (what a 32-bit program sees) and then under the
//     plain key; a string value naming a drive path ("C:\Games\...") comes back as the native
//     path inside the prefix (drive_c, other letters through dosdevices);
//   - HKEY_CURRENT_USER and HKEY_CLASSES_ROOT (kept as HKCU\Software\Classes) live in this
//     program's own file in the same text form, $XDG_CONFIG_HOME/veltro-installer/user.reg
//     (else ~/.config/...), replaced atomically on every change.
namespace veltro::win32 {

using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey kHkeyClassesRoot = 0x80000000u;
inline constexpr RegistryKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegistryKey kHkeyLocalMachine = 0x80000002u;

// A missing key gives kErrorFileNotFound.
std::uint32_t regOpenKey(RegistryKey parent, std::string_view subKey, RegistryKey& result);
// Opens the key, creating it and its missing ancestors.
std::uint32_t regCreateKey(RegistryKey parent, std::string_view subKey, RegistryKey& result);
// As RegQueryValueEx: with no data buffer, only the type and the size in bytes are given; with a
// buffer of *size bytes that is too small, kErrorMoreData and the size needed. A missing value
// gives kErrorFileNotFound.
std::uint32_t regQueryValueEx(RegistryKey key, std::string_view valueName, std::uint32_t* type, char* data,
                              std::uint32_t* size);
std::uint32_t regSetValueEx(RegistryKey key, std::string_view valueName, std::uint32_t type, std::string_view data);
std::uint32_t regDeleteValue(RegistryKey key, std::string_view valueName);
// Removes the key with everything below it.
std::uint32_t regDeleteKey(RegistryKey parent, std::string_view subKey);
std::uint32_t regCloseKey(RegistryKey key);
// As RegEnumKeyEx: the name of the key's `index`th subkey; kErrorNoMoreItems past the last.
std::uint32_t regEnumKey(RegistryKey key, std::uint32_t index, std::string& name);

// HKEY_LOCAL_MACHINE of another Wine prefix than winePrefix(), read as that one is (drive paths
// made native inside `prefix`): open subkeys from it, and close it when done. Windows has no
// such thing (kErrorNotSupported).
std::uint32_t regOpenWinePrefixMachine(const std::filesystem::path& prefix, RegistryKey& result);

// Where the stand-ins keep their data.
std::filesystem::path winePrefix();
std::filesystem::path userRegistryFile();
// "C:\Games\STBC" -> "<prefix>/drive_c/Games/STBC"; "D:\..." through "<prefix>/dosdevices/d:";
// any other text is returned unchanged.
std::string nativePathFromWinePath(std::string_view windowsPath);
std::string nativePathFromWinePath(const std::filesystem::path& prefix, std::string_view windowsPath);

} // namespace veltro::win32
