/*
 * Answers the tests' questions about how Wine differs from Windows. runningUnderWine probes the
 * loaded ntdll for an export only Wine has. systemText, systemReason and plainFileAttributes ask
 * it on each call and pick the Windows or the Wine value. The error wordings come from one fixed
 * table keyed by Win32 code.
 */
#include "support/WineDifferences.h"

#include "platform/FileSystem.h"
#include "platform/Win32Error.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace veltro::test {
namespace {

struct SystemWording {
    std::uint32_t code;
    const char* windows;
    const char* wine; // Wine's FormatMessage words these its own way
};

// Each entry pairs a code with its full text, line end included, as each system formats it; a code
// not listed here makes systemText throw.
constexpr SystemWording kWordings[] = {
    {win32::kErrorFileNotFound, "The system cannot find the file specified.\r\n", "File not found.\r\n"},
    {win32::kErrorPathNotFound, "The system cannot find the path specified.\r\n", "Path not found.\r\n"},
    {win32::kErrorAccessDenied, "Access is denied.\r\n", "Access denied.\r\n"},
    {win32::kErrorInvalidHandle, "The handle is invalid.\r\n", "Invalid handle.\r\n"},
    {win32::kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process.\r\n", "Sharing violation.\r\n"},
    {win32::kErrorFileExists, "The file exists.\r\n", "File exists.\r\n"},
    {win32::kErrorDiskFull, "There is not enough space on the disk.\r\n", "Disk full.\r\n"},
};

} // namespace

bool runningUnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; Windows' does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

std::string systemText(std::uint32_t code) {
    for (const SystemWording& wording : kWordings) {
        if (wording.code == code) return runningUnderWine() ? wording.wine : wording.windows;
    }
    throw std::logic_error("no system text known for Win32 error " + std::to_string(code));
}

std::string systemReason(std::uint32_t code) {
    std::string text = systemText(code);
    // Every listed text ends in "\r\n", so cutting two characters leaves the bare sentence, e.g.
    // "Access denied." under Wine.
    text.resize(text.size() - 2);
    return text;
}

std::uint32_t plainFileAttributes() {
    return runningUnderWine() ? win32::kFileAttributeArchive : win32::kFileAttributeNormal;
}

} // namespace veltro::test
