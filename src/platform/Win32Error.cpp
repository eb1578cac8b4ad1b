/*
 * Gives Win32 result codes their system text, keeps the calling thread's last error, and maps
 * between errno values and Win32 codes. On Windows the text comes from FormatMessageW, converted
 * to UTF-8, and the last error is the system's own. Elsewhere a thread_local variable holds the
 * last error, and a fixed table of English texts answers messageText, with nothing for codes it
 * lacks. The errno mappings are shared by both builds and do not round-trip: EPERM gives 5, which
 * maps back to EACCES. Unlisted values become kErrorGenFailure (31) one way and EIO the other.
 */
#include "platform/Win32Error.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include "platform/CodePage.h"

#include <windows.h>
#else
#include <unordered_map>
#endif

namespace veltro::win32 {

#ifdef _WIN32

// Wide, then UTF-8: the narrow function gives the ANSI code page's bytes, which in the user's
// language ("Accès refusé.") are no UTF-8 text.
std::optional<std::string> messageText(std::uint32_t code) {
    // The size passed below counts wchar_t elements, not bytes, hence the division. A text longer
    // than the buffer makes the call fail, which gives nothing.
    wchar_t buffer[1024];
    // Language 0 lets FormatMessageW choose the language itself.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer,
                                        sizeof buffer / sizeof buffer[0], nullptr);
    // Zero means the system has no text for the code, or the call failed.
    if (length == 0) return std::nullopt;
    // wchar_t is 16 bits on Windows, so the characters copy one for one into UTF-16. The system's
    // trailing "\r\n" is kept.
    return codepage::utf16ToUtf8(std::u16string(buffer, buffer + length));
}

std::uint32_t getLastError() { return GetLastError(); }
void setLastError(std::uint32_t code) { SetLastError(code); }

#else

namespace {

// One value per thread, as GetLastError keeps it. Each thread starts at success until something
// sets it.
thread_local std::uint32_t lastError = kErrorSuccess;

const std::unordered_map<std::uint32_t, const char*>& systemTexts() {
    // Built once, on the first lookup. The texts end in "\r\n" to match what Windows returns.
    static const std::unordered_map<std::uint32_t, const char*> texts = {
        {kErrorSuccess, "The operation completed successfully.\r\n"},
        {kErrorInvalidFunction, "Incorrect function.\r\n"},
        {kErrorFileNotFound, "The system cannot find the file specified.\r\n"},
        {kErrorPathNotFound, "The system cannot find the path specified.\r\n"},
        {kErrorTooManyOpenFiles, "The system cannot open the file.\r\n"},
        {kErrorAccessDenied, "Access is denied.\r\n"},
        {kErrorInvalidHandle, "The handle is invalid.\r\n"},
        {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command.\r\n"},
        {kErrorInvalidData, "The data is invalid.\r\n"},
        {kErrorOutOfMemory, "Not enough memory resources are available to complete this operation.\r\n"},
        {kErrorInvalidDrive, "The system cannot find the drive specified.\r\n"},
        {kErrorNotSameDevice, "The system cannot move the file to a different disk drive.\r\n"},
        {kErrorNoMoreFiles, "There are no more files.\r\n"},
        {kErrorWriteProtect, "The media is write protected.\r\n"},
        {kErrorWriteFault, "The system cannot write to the specified device.\r\n"},
        {kErrorReadFault, "The system cannot read from the specified device.\r\n"},
        {kErrorGenFailure, "A device attached to the system is not functioning.\r\n"},
        {kErrorSharingViolation, "The process cannot access the file because it is being used by another process.\r\n"},
        {kErrorLockViolation, "The process cannot access the file because another process has locked a portion of the file.\r\n"},
        {kErrorHandleEof, "Reached the end of the file.\r\n"},
        {kErrorHandleDiskFull, "The disk is full.\r\n"},
        {kErrorNotSupported, "The request is not supported.\r\n"},
        {kErrorFileExists, "The file exists.\r\n"},
        {kErrorCannotMake, "The directory or file cannot be created.\r\n"},
        {kErrorInvalidParameter, "The parameter is incorrect.\r\n"},
        {kErrorDiskFull, "There is not enough space on the disk.\r\n"},
        {kErrorInsufficientBuffer, "The data area passed to a system call is too small.\r\n"},
        {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {kErrorNegativeSeek, "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
        {kErrorSeekOnDevice, "The file pointer cannot be set on the specified device or file.\r\n"},
        {kErrorDirNotEmpty, "The directory is not empty.\r\n"},
        {kErrorBadPathname, "The specified path is invalid.\r\n"},
        {kErrorBusy, "The requested resource is in use.\r\n"},
        {kErrorAlreadyExists, "Cannot create a file when that file already exists.\r\n"},
        {kErrorFilenameExcedRange, "The filename or extension is too long.\r\n"},
        {kErrorFileTooLarge, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
        {kErrorMoreData, "More data is available.\r\n"},
        {kErrorNoMoreItems, "No more data is available.\r\n"},
        {kErrorDirectory, "The directory name is invalid.\r\n"},
        {kErrorArithmeticOverflow, "Arithmetic result exceeded 32 bits.\r\n"},
        {kErrorBadDb, "The configuration registry database is corrupt.\r\n"},
        {kErrorBadKey, "The configuration registry key is invalid.\r\n"},
        {kErrorCantOpen, "The configuration registry key could not be opened.\r\n"},
        {kErrorCantRead, "The configuration registry key could not be read.\r\n"},
        {kErrorCantWrite, "The configuration registry key could not be written.\r\n"},
        {kErrorKeyDeleted, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
        {kErrorIoDevice, "The request could not be performed because of an I/O device error.\r\n"},
        {kErrorNoAssociation, "No application is associated with the specified file for this operation.\r\n"},
        {kErrorCantResolveFilename, "The name of the file cannot be resolved by the system.\r\n"},
    };
    return texts;
}

} // namespace

std::optional<std::string> messageText(std::uint32_t code) {
    const auto& texts = systemTexts();
    // Returns a copy of the table's text; a code missing from the table gives nothing rather than
    // a generic message.
    if (auto it = texts.find(code); it != texts.end()) return std::string(it->second);
    return std::nullopt;
}

std::uint32_t getLastError() { return lastError; }
void setLastError(std::uint32_t code) { lastError = code; }

#endif

std::uint32_t codeFromErrno(int err) {
    switch (err) {
    // errno 0 maps to success, so passing errno after a call that worked gives 0.
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    // Using a folder where a file is expected counts as access denied too.
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case EEXIST: return kErrorFileExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOSPC:
#ifdef EDQUOT
    // Where the platform has a disk-quota error, running out of quota reads as a full disk.
    case EDQUOT:
#endif
        return kErrorDiskFull;
    case EFBIG: return kErrorFileTooLarge;
    case EROFS: return kErrorWriteProtect;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EINVAL: return kErrorInvalidParameter;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    // A symbolic-link loop reads as a name the system cannot resolve (1921).
    case ELOOP: return kErrorCantResolveFilename;
    case EXDEV: return kErrorNotSameDevice;
    case EBUSY: return kErrorBusy;
    case ETXTBSY: return kErrorSharingViolation;
    case ESPIPE: return kErrorSeekOnDevice;
    case EIO: return kErrorIoDevice;
    case ENOTSUP: return kErrorNotSupported;
    // Anything unlisted becomes the general device failure, 31.
    default: return kErrorGenFailure;
    }
}

std::uint32_t codeFromErrno(int err, const std::filesystem::path& path) {
    // Only ENOENT is refined; every other value goes through the plain mapping.
    if (err != ENOENT) return codeFromErrno(err);
    std::error_code ec;
    const auto parent = path.parent_path();
    // For "/a/b/c.txt" with /a/b present this gives 2; with /a/b missing it gives 3. A bare
    // "c.txt" has an empty parent and gives 2. If the check itself fails, is_directory reports
    // false and the answer is 3.
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return kErrorFileNotFound;
    return kErrorPathNotFound;
}

// Several codes fold into one errno value: both not-found codes become ENOENT, and both full-disk
// codes become ENOSPC.
int errnoFromCode(std::uint32_t code) {
    switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound: return ENOENT;
    case kErrorDiskFull:
    case kErrorHandleDiskFull: return ENOSPC;
    case kErrorAccessDenied:
    case kErrorSharingViolation:
    case kErrorLockViolation: return EACCES;
    case kErrorInvalidHandle: return EBADF;
    case kErrorFileExists:
    case kErrorAlreadyExists: return EEXIST;
    // Every other code, kErrorNotSupported among them, becomes EIO.
    default: return EIO;
    }
}

// setLastErrorFromErrno(ENOSPC) stores 112. On Windows this goes into the system's own last error.
void setLastErrorFromErrno(int err) { setLastError(codeFromErrno(err)); }

} // namespace veltro::win32
