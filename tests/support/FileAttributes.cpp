/*
 * Helpers that let file-attribute tests hold on Windows, under Wine and on Linux. One probes once
 * whether a read-only file refuses writing; the other turns expected attributes into what Wine
 * reports back.
 */
#include "support/FileAttributes.h"

#include "platform/FileSystem.h"
#include "support/SystemText.h"

#ifdef _WIN32
#include "support/TestEnvironment.h"

#include <windows.h>
#endif

namespace veltro::test {

bool readOnlyFilesRefuseWriting() {
#ifdef _WIN32
    // The probe runs once per process; it sets the attribute back to normal afterwards, so the
    // sandbox can remove the file.
    static const bool refused = [] {
        const auto probe = makeTempDir("read-only-probe") / "probe";
        writeFile(probe, "x");
        SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_READONLY);
        const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
        return handle == INVALID_HANDLE_VALUE;
    }();
    return refused;
#else
    return true;
#endif
}

std::uint32_t asShown(std::uint32_t attributes) {
    if (!runningUnderWine()) return attributes;
    // NORMAL becomes ARCHIVE alone rather than NORMAL|ARCHIVE; other values just gain the archive
    // bit, so READONLY becomes READONLY|ARCHIVE.
    if (attributes == win32::kFileAttributeNormal) return win32::kFileAttributeArchive;
    return attributes | win32::kFileAttributeArchive;
}

} // namespace veltro::test
