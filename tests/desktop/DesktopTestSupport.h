#pragma once

#include "platform/ProcessRunner.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace veltro::test {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME (and with it the per-user registry file) at fresh
// folders for one test, and back when the test ends.
class FreshXdgFolders {
public:
    FreshXdgFolders() : data_(makeTempDir("data")), config_(makeTempDir("config")) {}
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& config() const { return config_; }

private:
    std::filesystem::path data_, config_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.string()};
    ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.string()};
};

// Records the helper programs the association runs and does what the real ones leave behind:
// the cache file in the folder it was given.
class RecordingRunner final : public ProcessRunner {
public:
    int run(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        try {
            leaveCacheBehind(arguments);
        } catch (...) {
            return 1; // the folder could not be written, as the real tool would find
        }
        return 0;
    }
    std::vector<std::vector<std::string>> calls;

private:
    static void leaveCacheBehind(const std::vector<std::string>& arguments) {
        if (arguments.size() == 2 && arguments[0] == "update-mime-database")
            writeFile(std::filesystem::path(arguments[1]) / "mime.cache", "cache");
        if (arguments.size() == 2 && arguments[0] == "update-desktop-database")
            writeFile(std::filesystem::path(arguments[1]) / "mimeinfo.cache", "cache");
    }
};

} // namespace veltro::test
