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
    FreshXdgFolders() : data_(makeTempDir("data")), config_(makeTempDir("config")) {
        saved_[0] = std::getenv("XDG_DATA_HOME");
        saved_[1] = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    ~FreshXdgFolders() {
        setenv("XDG_DATA_HOME", saved_[0].c_str(), 1);
        setenv("XDG_CONFIG_HOME", saved_[1].c_str(), 1);
    }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& config() const { return config_; }

private:
    std::filesystem::path data_, config_;
    std::string saved_[2];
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
