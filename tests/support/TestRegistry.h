#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltro::test {

// Where the tests' registry keys live on Windows: HKEY_CURRENT_USER\<kTestRegistryKey>\<run>.
// For the whole run HKEY_CURRENT_USER itself is that key of the run's own (so the program's
// settings, its file type and the helpers' keys land there, never in the user's real ones);
// the key goes when the program ends. On Linux the sandbox's user.reg already keeps them apart.
inline constexpr const char* kTestRegistryKey = "Software\\Veltro Installer Test";

// Called by the sandbox on Windows: makes the run's key and points HKEY_CURRENT_USER at it.
void redirectUserRegistry(const std::string& runName);
// The run's key as another program (reg.exe) names what this one calls HKEY_CURRENT_USER:
// "HKEY_CURRENT_USER\Software\Veltro Installer Test\<run>". Windows only.
std::string userRegistryKeyName();
// Puts HKEY_CURRENT_USER back and removes the run's key (and the test key once no run holds one).
void removeUserRegistry();

// For one scope, nothing can be stored in the user's registry: on Windows HKEY_CURRENT_USER is a
// key removed while open (a write fails with "key marked for deletion"); on Linux a file stands
// where the program's user.reg folder goes (a write fails with "path not found").
class ScopedUnwritableUserRegistry {
public:
    ScopedUnwritableUserRegistry();
    ~ScopedUnwritableUserRegistry();
    ScopedUnwritableUserRegistry(const ScopedUnwritableUserRegistry&) = delete;
    ScopedUnwritableUserRegistry& operator=(const ScopedUnwritableUserRegistry&) = delete;

    // The Win32 code a write fails with here.
    static std::uint32_t writeError();

private:
    std::uintptr_t removedKey_ = 0;
    std::string oldConfigHome_;
};

#ifdef _WIN32
// Keys written into the machine's own registry (HKEY_LOCAL_MACHINE), in one of its views, and
// removed again when this goes: only those the test made, never one that was there before.
class MachineKeys {
public:
    enum class View { Bits32, Bits64 };
    explicit MachineKeys(View view);
    ~MachineKeys();
    MachineKeys(const MachineKeys&) = delete;
    MachineKeys& operator=(const MachineKeys&) = delete;

    bool exists(std::string_view path) const;
    // Sets the string value, making the key (and remembering the first folder of it made); the
    // Win32 result code.
    std::int32_t set(std::string_view path, std::string_view name, std::string_view text);

private:
    std::uint32_t view_;
    std::vector<std::wstring> made_;
};

// For one scope this program's HKEY_CLASSES_ROOT, where the shell looks up what opens a file or
// a link, is an empty key of the run's own: the test puts there the handlers it wants.
class ScopedClassesRoot {
public:
    ScopedClassesRoot();
    ~ScopedClassesRoot();
    ScopedClassesRoot(const ScopedClassesRoot&) = delete;
    ScopedClassesRoot& operator=(const ScopedClassesRoot&) = delete;

    // Makes `scheme` a link type whose open command is `command` (with the shell's "%1").
    void addLinkHandler(const std::string& scheme, const std::string& command);

private:
    std::uintptr_t key_ = 0;
};
#endif

} // namespace veltro::test
