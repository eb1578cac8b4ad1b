/*
 * Keeps the tests' registry writes away from the user's own. On Windows, redirectUserRegistry must
 * run first: it stores the run's key path and points HKEY_CURRENT_USER at that key through
 * RegOverridePredefKey. The scoped classes then use the run's key: one swaps in a deleted key, one
 * gives HKEY_CLASSES_ROOT an empty child key, and MachineKeys writes HKEY_LOCAL_MACHINE values and
 * removes the keys it made. On Linux the redirection does nothing, and unwritability comes from a
 * file standing where the config folder goes.
 */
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

// Stays empty until redirectUserRegistry sets it; removeUserRegistry relies on that to do nothing.
std::wstring& runKeyPath() {
    static std::wstring path;
    return path;
}

// The run's key as the real HKEY_CURRENT_USER names it (the override does not change what
// HKEY_CURRENT_USER opened by another name means, so it is opened through the user's hive).
HKEY openRunKey(REGSAM access) {
    // The key is created when missing, so this works both at setup and after a test deletes it.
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
    // For run "veltro-test-abc123" the path is "Software\Veltro Installer
    // Test\veltro-test-abc123".
    runKeyPath() = pathFromUtf8(std::string(kTestRegistryKey) + "\\" + runName).wstring();
    const HKEY key = openRunKey(KEY_ALL_ACCESS);
    pointUserRegistryAt(key);
    RegCloseKey(key);
}

std::string userRegistryKeyName() { return "HKEY_CURRENT_USER\\" + utf8PathText(std::filesystem::path(runKeyPath())); }

void removeUserRegistry() {
    if (runKeyPath().empty()) return;
    // The override is dropped first, so both deletions below name the real HKEY_CURRENT_USER.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, runKeyPath().c_str());
    // Only an empty key goes: another run's may still be in it.
    RegDeleteKeyW(HKEY_CURRENT_USER, pathFromUtf8(kTestRegistryKey).wstring().c_str());
}

ScopedUnwritableUserRegistry::ScopedUnwritableUserRegistry() {
    // A key removed while still open takes nothing more below it, whatever the access rights.
    const HKEY run = openRunKey(KEY_ALL_ACCESS);
    HKEY gone = nullptr;
    // The child is created, then deleted while its handle stays open; any later write through that
    // handle fails with the code writeError gives. If either step fails, it throws.
    const bool made = RegCreateKeyExW(run, L"unwritable", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &gone, nullptr) ==
                          ERROR_SUCCESS &&
                      RegDeleteKeyW(run, L"unwritable") == ERROR_SUCCESS;
    RegCloseKey(run);
    if (!made) throw std::runtime_error("cannot make an unwritable registry key");
    removedKey_ = reinterpret_cast<std::uintptr_t>(gone);
    pointUserRegistryAt(gone);
}

ScopedUnwritableUserRegistry::~ScopedUnwritableUserRegistry() {
    // HKEY_CURRENT_USER is pointed back at the run's key before the deleted key's handle is
    // closed.
    const HKEY writable = openRunKey(KEY_ALL_ACCESS);
    RegOverridePredefKey(HKEY_CURRENT_USER, writable);
    RegCloseKey(writable);
    RegCloseKey(reinterpret_cast<HKEY>(removedKey_));
}

std::uint32_t ScopedUnwritableUserRegistry::writeError() { return win32::kErrorKeyDeleted; }

namespace {

std::wstring wide(std::string_view utf8) { return pathFromUtf8(utf8).wstring(); }

LONG setString(HKEY key, const std::wstring& name, std::string_view text) {
    const std::wstring data = wide(text);
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

} // namespace

MachineKeys::MachineKeys(View view) : view_(view == View::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY) {}

MachineKeys::~MachineKeys() {
    // Each entry is the topmost key set() created, and they are visited newest first. Each is
    // removed with everything below it by opening its parent and deleting its last path part.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const std::size_t cut = it->rfind(L'\\');
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, it->substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view_, &parent) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(parent, it->substr(cut + 1).c_str());
            RegCloseKey(parent);
        }
    }
}

bool MachineKeys::exists(std::string_view path) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path).c_str(), 0, KEY_READ | view_, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::int32_t MachineKeys::set(std::string_view path, std::string_view name, std::string_view text) {
    // For "Software\A\B" this checks "Software", then "Software\A", then the whole path. It
    // remembers only the first missing one, since deeper keys fall under it. A path that fully
    // exists, including one set a second time, adds nothing.
    for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
        const std::string_view ancestor = path.substr(0, end);
        if (!exists(ancestor)) {
            made_.push_back(wide(ancestor));
            break;
        }
        if (end == std::string_view::npos) break;
    }
    HKEY key = nullptr;
    LONG code = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr,
                                &key, nullptr);
    // Returns the Win32 code of whichever call failed, or success.
    if (code != ERROR_SUCCESS) return code;
    code = setString(key, wide(name), text);
    RegCloseKey(key);
    return code;
}

ScopedClassesRoot::ScopedClassesRoot() {
    const HKEY run = openRunKey(KEY_ALL_ACCESS);
    HKEY classes = nullptr;
    // Removes any "classes root" left from an earlier scope, so the key starts empty.
    RegDeleteTreeW(run, L"classes root");
    const LONG code = RegCreateKeyExW(run, L"classes root", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes, nullptr);
    RegCloseKey(run);
    if (code != ERROR_SUCCESS || RegOverridePredefKey(HKEY_CLASSES_ROOT, classes) != ERROR_SUCCESS)
        throw std::runtime_error("cannot point HKEY_CLASSES_ROOT at a key of the tests");
    key_ = reinterpret_cast<std::uintptr_t>(classes);
}

ScopedClassesRoot::~ScopedClassesRoot() {
    // The override goes before the handle is closed and the key deleted.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(reinterpret_cast<HKEY>(key_));
    const HKEY run = openRunKey(KEY_ALL_ACCESS);
    RegDeleteTreeW(run, L"classes root");
    RegCloseKey(run);
}

void ScopedClassesRoot::addLinkHandler(const std::string& scheme, const std::string& command) {
    const HKEY classes = reinterpret_cast<HKEY>(key_);
    HKEY type = nullptr, open = nullptr;
    if (RegCreateKeyExW(classes, wide(scheme).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &type, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot register the link type " + scheme);
    // Scheme "veltro" gets the default value "URL:veltro", an empty "URL Protocol" value, and
    // shell\open\command holding `command`; setString's results are not checked.
    setString(type, L"", "URL:" + scheme);
    setString(type, L"URL Protocol", "");
    const LONG code =
        RegCreateKeyExW(type, L"shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr);
    RegCloseKey(type);
    if (code != ERROR_SUCCESS) throw std::runtime_error("cannot register the link type " + scheme);
    setString(open, L"", command);
    RegCloseKey(open);
}

#else

void redirectUserRegistry(const std::string&) {}
void removeUserRegistry() {}

// Saves the old XDG_CONFIG_HOME, or an empty string when unset, for the destructor to restore.
ScopedUnwritableUserRegistry::ScopedUnwritableUserRegistry() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfigHome_ = old ? old : "";
    const auto config = makeTempDir("unwritable-config");
    // A file under the name veltro-installer stops that folder from being created inside the new
    // config home.
    writeFile(config / "veltro-installer", "a file where the folder should be");
    setEnvironment("XDG_CONFIG_HOME", config);
}

ScopedUnwritableUserRegistry::~ScopedUnwritableUserRegistry() { setEnvironment("XDG_CONFIG_HOME", oldConfigHome_); }

std::uint32_t ScopedUnwritableUserRegistry::writeError() { return win32::kErrorPathNotFound; }

#endif

} // namespace veltro::test
