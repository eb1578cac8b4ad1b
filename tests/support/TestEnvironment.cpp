#include "support/TestEnvironment.h"

#include "platform/NativePath.h"
#include "support/TestRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace veltro::test {
namespace {

void removeSandbox();

// The system's temporary folder: $TMPDIR here, %TEMP% on Windows.
fs::path systemTempFolder() {
#ifdef _WIN32
    return fs::temp_directory_path();
#else
    const char* base = std::getenv("TMPDIR");
    return base && *base ? fs::path(base) : fs::path("/tmp");
#endif
}

fs::path createSandbox() {
    std::random_device random;
    fs::path root;
    for (int attempt = 0; root.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("cannot create the test sandbox");
        // Six letters, as mkdtemp makes them: widgets that show the path expect its length.
        std::string name = "veltro-test-";
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 62];
        const fs::path candidate = systemTempFolder() / name;
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) root = candidate;
    }
    const auto set = [&](const char* name, const char* sub) {
        fs::create_directories(root / sub);
        setEnvironment(name, root / sub);
    };
#ifdef _WIN32
    // Where Windows programs look for the user's folders and the temporary one.
    set("USERPROFILE", "home");
    set("APPDATA", "home/AppData/Roaming");
    set("LOCALAPPDATA", "home/AppData/Local");
    set("TEMP", "tmp");
    set("TMP", "tmp");
    redirectUserRegistry(root.filename().string());
#endif
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CACHE_HOME", "home/.cache");
    set("XDG_STATE_HOME", "home/.local/state");
    set("XDG_RUNTIME_DIR", "runtime");
    set("WINEPREFIX", "home/.wine");
    set("TMPDIR", "tmp");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    unsetEnvironment("XDG_DATA_DIRS");
    unsetEnvironment("XDG_CONFIG_DIRS");
    return root;
}

void removeSandbox() {
    removeUserRegistry();
    std::error_code ec;
    // Tests may leave read-only files behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(sandboxRoot(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(sandboxRoot(), ec);
}

} // namespace

const fs::path& sandboxRoot() {
    static const fs::path root = createSandbox();
    // Registered once root is built, so it runs while root is still alive.
    static const bool cleanupRegistered = (std::atexit(removeSandbox), true);
    (void)cleanupRegistered;
    return root;
}

fs::path makeTempDir(const std::string& hint) {
    static std::atomic<int> counter{0};
    fs::path dir = sandboxRoot() / "work" / (hint + "-" + std::to_string(++counter));
    fs::create_directories(dir);
    return dir;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _wputenv_s(pathFromUtf8(name).c_str(), pathFromUtf8(value).c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

void setEnvironment(const char* name, const fs::path& value) { setEnvironment(name, utf8PathText(value)); }

void unsetEnvironment(const char* name) {
#ifdef _WIN32
    _wputenv_s(pathFromUtf8(name).c_str(), L""); // an empty value removes the variable there
#else
    unsetenv(name);
#endif
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setEnvironment(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (old_) setEnvironment(name_, *old_);
    else unsetEnvironment(name_);
}

} // namespace veltro::test

// Fontconfig keeps a cache for the life of the process that the leak checker reports at exit;
// it is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    // Before anything else reads the environment.
    veltro::test::sandboxRoot();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
