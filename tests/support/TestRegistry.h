#pragma once

#include <cstdint>
#include <string>

namespace veltro::test {

// Where the tests' registry keys live on Windows: HKEY_CURRENT_USER\<kTestRegistryKey>\<run>.
// For the whole run HKEY_CURRENT_USER itself is that key of the run's own (so the program's
// settings, its file type and the helpers' keys land there, never in the user's real ones);
// the key goes when the program ends. On Linux the sandbox's user.reg already keeps them apart.
inline constexpr const char* kTestRegistryKey = "Software\\Veltro Installer Test";

// Called by the sandbox on Windows: makes the run's key and points HKEY_CURRENT_USER at it.
void redirectUserRegistry(const std::string& runName);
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

} // namespace veltro::test
