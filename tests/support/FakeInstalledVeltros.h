#pragma once

#include "install/records/InstalledVeltros.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltro::test {

// Installed packages held in memory, for what shows them and removes them.
class FakeInstalledVeltros final : public install::InstalledVeltrosService {
public:
    std::vector<install::InstalledVeltroDetails> packages;
    std::vector<std::pair<std::string, bool>> uninstalled;   // name, force
    // What the next uninstall reports; by default the package is simply removed.
    std::optional<install::UninstallOutcome> outcome;
    // When set, uninstall raises veltro::Error with this description.
    std::optional<std::string> failWith;

    std::vector<install::InstalledVeltro> list() override;
    std::optional<install::InstalledVeltroDetails> details(const std::string& name) override;
    install::UninstallOutcome uninstall(const std::string& name, bool force) override;
    // Switch the package's state; raise failWith when it is set.
    install::DisableOutcome disable(const std::string& name) override;
    install::EnableOutcome enable(const std::string& name, install::InstallerHost& host) override;
    std::vector<std::string> switched;  // "-name" disabled, "+name" enabled
    std::vector<std::string> profiles() override;
    void saveProfile(const std::string& name) override;
    std::vector<std::string> useProfile(const std::string& name, install::InstallerHost& host) override;
    std::vector<std::string> savedProfiles;  // in the order saved
    std::vector<std::string> usedProfiles;
};

// A package record: game files by target, ship tables by ship id.
install::InstalledVeltroDetails installedPackage(const std::string& name, const std::string& installedAt,
                                                 const std::vector<std::string>& files,
                                                 const std::vector<std::string>& ships = {});

} // namespace veltro::test
