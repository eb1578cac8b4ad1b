#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace veltro::test {

// The temporary folder this test program owns; HOME, XDG_*, WINEPREFIX and TMPDIR (on Windows
// also USERPROFILE, APPDATA, LOCALAPPDATA, TEMP and TMP) point inside it for the whole run. Removed when the program ends.
const std::filesystem::path& sandboxRoot();

// A fresh, empty folder inside the sandbox for one test.
std::filesystem::path makeTempDir(const std::string& hint = "t");

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// Skips a test of something only the Linux stand-ins do (Wine prefix files, extended
// attributes, permission bits, XDG files, POSIX processes) on Windows, saying why.
#ifdef _WIN32
#define VELTRO_LINUX_ONLY(reason) GTEST_SKIP() << "Linux only: " << reason
#else
#define VELTRO_LINUX_ONLY(reason) static_cast<void>(0)
#endif

// Sets or removes an environment variable of this process (UTF-8 names and values; on Windows
// through the wide environment, so any path can be stored).
void setEnvironment(const char* name, const std::string& value);
void setEnvironment(const char* name, const std::filesystem::path& value);
void unsetEnvironment(const char* name);

// Sets an environment variable for one scope, then puts back what it was (or unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace veltro::test
