#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Win32 result codes, their system texts and the thread's last error. On Windows these are the
// system's own (FormatMessage in the user's language, as UTF-8; GetLastError); elsewhere the codes
// come from errno and the texts from a table of the Windows English messages.
namespace veltro::win32 {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorOutOfMemory = 14;
inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorWriteFault = 29;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorCannotMake = 82;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorNegativeSeek = 131;
inline constexpr std::uint32_t kErrorSeekOnDevice = 132;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFilenameExcedRange = 206;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorArithmeticOverflow = 534;
inline constexpr std::uint32_t kErrorBadDb = 1009;
inline constexpr std::uint32_t kErrorBadKey = 1010;
inline constexpr std::uint32_t kErrorCantOpen = 1011;
inline constexpr std::uint32_t kErrorCantRead = 1012;
inline constexpr std::uint32_t kErrorCantWrite = 1013;
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorNoAssociation = 1155;
inline constexpr std::uint32_t kErrorCantResolveFilename = 1921;

// The system's text for a code (UTF-8; in English but on a Windows in another language), ending
// in "\r\n" as Windows' texts do; nothing when the system has no text for it.
std::optional<std::string> messageText(std::uint32_t code);

// The Win32 code nearest to an errno value (ENOENT -> 2, EACCES -> 5, EEXIST -> 80, ...).
std::uint32_t codeFromErrno(int err);

// As above, but ENOENT becomes "path not found" (3) when a folder on the way to `path` is
// missing, as Windows tells the two apart.
std::uint32_t codeFromErrno(int err, const std::filesystem::path& path);

// The errno value nearest to a Win32 code, for callers that tell causes apart by errno: not found
// (file or path) -> ENOENT, access denied or the file in use -> EACCES, a full disk -> ENOSPC, ...;
// EIO for the rest.
int errnoFromCode(std::uint32_t code);

// The last error of the calling thread, as GetLastError/SetLastError keep it.
std::uint32_t getLastError();
void setLastError(std::uint32_t code);
void setLastErrorFromErrno(int err);

} // namespace veltro::win32
