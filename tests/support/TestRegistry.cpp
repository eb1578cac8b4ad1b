#include "support/TestRegistry.h"

#include "platform/Win32Error.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include "platform/NativePath.h"

#include <windows.h>
#endif

namespace veltro::test {

#ifdef _WIN32

namespace {

std::wstring& runKeyPath() {
    static std::wstring path;
    return path;
}

// The run's key as the real HKEY_CURRENT_USER names it (the override does not change what
// HKEY_CURRENT_USER opened by another name means, so it is opened through the user's hive).
HKEY openRunKey(REGSAM access) {
    HKEY user = nullptr, key = nullptr;
    if (RegOpenCurrentUser(KEY_ALL_ACCESS, &user) != ERROR_SUCCESS) throw std::runtime_error("cannot open the user's registry");
    const LONG code = RegCreateKeyExW(user, runKeyPath().c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr);
    RegCloseKey(user);
    if (code != ERROR_SUCCESS) throw std::runtime_error("cannot make the tests' registry key");
    return key;
}

void pointUserRegistryAt(HKEY key) {
    if (RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
        throw std::runtime_error("cannot point HKEY_CURRENT_USER at the tests' registry key");
}

} // namespace

void redirectUserRegistry(const std::string& runName) {
    runKeyPath() = pathFromUtf8(std::string(kTestRegistryKey) + "\\" + runName).wstring();
    const HKEY key = openRunKey(KEY_ALL_ACCESS);
    pointUserRegistryAt(key);
    RegCloseKey(key);
}

void removeUserRegistry() {
    if (runKeyPath().empty()) return;
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, runKeyPath().c_str());
    // Only an empty key goes: another run's may still be in it.
    RegDeleteKeyW(HKEY_CURRENT_USER, pathFromUtf8(kTestRegistryKey).wstring().c_str());
}

ScopedUnwritableUserRegistry::ScopedUnwritableUserRegistry() {
    // A key removed while still open takes nothing more below it, whatever the access rights.
    const HKEY run = openRunKey(KEY_ALL_ACCESS);
    HKEY gone = nullptr;
    const bool made = RegCreateKeyExW(run, L"unwritable", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &gone, nullptr) ==
                          ERROR_SUCCESS &&
                      RegDeleteKeyW(run, L"unwritable") == ERROR_SUCCESS;
    RegCloseKey(run);
    if (!made) throw std::runtime_error("cannot make an unwritable registry key");
    removedKey_ = reinterpret_cast<std::uintptr_t>(gone);
    pointUserRegistryAt(gone);
}

ScopedUnwritableUserRegistry::~ScopedUnwritableUserRegistry() {
    const HKEY writable = openRunKey(KEY_ALL_ACCESS);
    RegOverridePredefKey(HKEY_CURRENT_USER, writable);
    RegCloseKey(writable);
    RegCloseKey(reinterpret_cast<HKEY>(removedKey_));
}

std::uint32_t ScopedUnwritableUserRegistry::writeError() { return win32::kErrorKeyDeleted; }

#else

void redirectUserRegistry(const std::string&) {}
void removeUserRegistry() {}

ScopedUnwritableUserRegistry::ScopedUnwritableUserRegistry() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfigHome_ = old ? old : "";
    const auto config = makeTempDir("unwritable-config");
    writeFile(config / "veltro-installer", "a file where the folder should be");
    setEnvironment("XDG_CONFIG_HOME", config);
}

ScopedUnwritableUserRegistry::~ScopedUnwritableUserRegistry() { setEnvironment("XDG_CONFIG_HOME", oldConfigHome_); }

std::uint32_t ScopedUnwritableUserRegistry::writeError() { return win32::kErrorPathNotFound; }

#endif

} // namespace veltro::test
