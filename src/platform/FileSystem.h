#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The Win32 file functions the program relies on, with their results and last-error codes.
// On Windows they are the system's own; elsewhere they are stand-ins that behave the same:
//   - read-only is a file without any write permission bit, and is honoured here even for root
//     (writes, copies and deletes onto it fail with kErrorAccessDenied as on Windows);
//   - hidden, system and archive live in the "user.DOSATTRIB" extended attribute as Wine keeps
//     it ("0x" and the hexadecimal attribute bits), where the file system has extended
//     attributes; elsewhere they are not kept;
//   - a search matches wildcards ('*' and '?') on the last path component only, without
//     regard to case.
// Every function sets the thread's last error (Win32Error.h) when it fails.
namespace veltro::win32 {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeHidden = 0x02;
inline constexpr std::uint32_t kFileAttributeSystem = 0x04;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
// A junction, a symbolic link or another way the system leads elsewhere (Windows only).
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// GetFileAttributesA: kInvalidFileAttributes on failure.
std::uint32_t getFileAttributes(const std::filesystem::path& path);
// SetFileAttributesA: read-only, hidden, system and archive; kFileAttributeNormal clears them.
bool setFileAttributes(const std::filesystem::path& path, std::uint32_t attributes);

// DeleteFileA: a file only; a read-only file or a folder fails with kErrorAccessDenied.
bool deleteFile(const std::filesystem::path& path);

// CopyFileA: the destination receives the source's bytes and attributes. An existing
// destination fails with kErrorFileExists when failIfExists is set, and with
// kErrorAccessDenied when it is read-only. The destination is replaced whole or not at all.
bool copyFile(const std::filesystem::path& source, const std::filesystem::path& destination,
              bool failIfExists);

// GetTempPathA: the temporary folder ($TMPDIR, else /tmp), ending with a separator.
std::optional<std::filesystem::path> tempFolder();
// GetTempFileNameA with the unique number 0: creates a new, empty file named prefix (its first
// three characters) + hexadecimal number + ".tmp" in `folder`, exclusively, and returns its path.
std::optional<std::filesystem::path> createTempFile(const std::filesystem::path& folder,
                                                    std::string_view prefix);

// FindFirstFileA/FindNextFileA: the entries matching `pattern`, whose last component may hold
// wildcards. Empty with kErrorFileNotFound (or kErrorPathNotFound) when nothing matches.
std::vector<std::filesystem::path> findFiles(const std::filesystem::path& pattern);
// Wildcard match of one name as Windows matches file names: '*' any run, '?' one character,
// letters without regard to case; "*.*" matches every name.
bool matchesWildcard(std::string_view pattern, std::string_view name);
bool hasWildcard(std::string_view text);

// Handle-based file access (CreateFileA, SetFilePointer, CloseHandle). A file opened for writing
// is held exclusively, as the program opens files without sharing; a second open fails with
// kErrorSharingViolation. What is read and written through the handle goes through File
// (File::adopt).
using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidHandleValue = -1;

inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;

inline constexpr std::uint32_t kCreateNew = 1;
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kOpenAlways = 4;
inline constexpr std::uint32_t kTruncateExisting = 5;

inline constexpr std::uint32_t kFileBegin = 0;
inline constexpr std::uint32_t kFileCurrent = 1;
inline constexpr std::uint32_t kFileEnd = 2;
inline constexpr std::uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;

FileHandle createFile(const std::filesystem::path& path, std::uint32_t desiredAccess,
                      std::uint32_t creationDisposition);
// The new position, or kInvalidSetFilePointer. Only the low 32 bits of the position are used:
// a position beyond them, or before the start (kErrorNegativeSeek), fails.
std::uint32_t setFilePointer(FileHandle handle, std::int32_t distance, std::uint32_t moveMethod);
bool closeHandle(FileHandle handle);

} // namespace veltro::win32
