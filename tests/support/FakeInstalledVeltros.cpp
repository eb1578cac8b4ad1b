#include "support/FakeInstalledVeltros.h"

#include "platform/Error.h"

#include <algorithm>

namespace veltro::test {

// Gives only each package's summary, in the order of `packages`.
std::vector<install::InstalledVeltro> FakeInstalledVeltros::list() {
    std::vector<install::InstalledVeltro> shown;
    for (const auto& package : packages) shown.push_back(package.summary);
    return shown;
}

// With two packages of one name, the first in `packages` is the one returned.
std::optional<install::InstalledVeltroDetails> FakeInstalledVeltros::details(const std::string& name) {
    for (const auto& package : packages)
        if (package.summary.name == name) return package;
    return std::nullopt;
}

install::UninstallOutcome FakeInstalledVeltros::uninstall(const std::string& name, bool force) {
    // Recorded before failWith is checked, so a failing uninstall still shows in `uninstalled`.
    uninstalled.emplace_back(name, force);
    if (failWith) throw Error("GameSession", *failWith);
    install::UninstallOutcome result;
    // A preset outcome's removed flag alone decides whether packages of that name are dropped
    // below.
    if (outcome) {
        result = *outcome;
    } else {
        // Without a preset outcome, removed is true only when some package has that name.
        result.removed = std::any_of(packages.begin(), packages.end(),
                                     [&](const auto& package) { return package.summary.name == name; });
    }
    // Drops every package of that name, not only the first.
    if (result.removed)
        std::erase_if(packages, [&](const auto& package) { return package.summary.name == name; });
    return result;
}

install::DisableOutcome FakeInstalledVeltros::disable(const std::string& name) {
    // Recorded before failWith is checked, as in uninstall.
    switched.push_back("-" + name);
    if (failWith) throw Error("veltro", *failWith);
    install::DisableOutcome result;
    // Every package of that name becomes Disabled with keptBytes 2048; undone.removed is true if
    // at least one matched.
    for (auto& package : packages) {
        if (package.summary.name != name) continue;
        package.summary.state = install::InstallState::Disabled;
        package.summary.keptBytes = 2048;
        result.undone.removed = true;
    }
    return result;
}

install::EnableOutcome FakeInstalledVeltros::enable(const std::string& name, install::InstallerHost&) {
    switched.push_back("+" + name);
    if (failWith) throw Error("veltro", *failWith);
    for (auto& package : packages) {
        if (package.summary.name == name) package.summary.state = install::InstallState::Enabled;
    }
    return {};
}

std::vector<std::string> FakeInstalledVeltros::profiles() {
    // "none" always comes first, then the saved names in the order saved; a name saved twice
    // appears twice.
    std::vector<std::string> names{"none"};
    names.insert(names.end(), savedProfiles.begin(), savedProfiles.end());
    return names;
}

void FakeInstalledVeltros::saveProfile(const std::string& name) {
    // Throws before recording, so a failing save leaves savedProfiles unchanged.
    if (failWith) throw Error("veltro profile", *failWith);
    savedProfiles.push_back(name);
}

std::vector<std::string> FakeInstalledVeltros::useProfile(const std::string& name, install::InstallerHost&) {
    // Throws before recording, so a failing use leaves usedProfiles unchanged.
    if (failWith) throw Error("veltro profile", *failWith);
    usedProfiles.push_back(name);
    return {};
}

install::InstalledVeltroDetails installedPackage(const std::string& name, const std::string& installedAt,
                                                 const std::vector<std::string>& files,
                                                 const std::vector<std::string>& ships) {
    // The counts are the list sizes; for example, name "Fleet" gives packagePath
    // "C:\Packages\Fleet.Veltro".
    install::InstalledVeltroDetails package;
    package.summary.name = name;
    package.summary.installedAt = installedAt;
    package.summary.files = files.size();
    package.summary.ships = ships.size();
    package.packagePath = "C:\\Packages\\" + name + ".Veltro";
    // Game files keep FileChange's default root; each change gets an empty fingerprint and the
    // AsInstalled state.
    for (const std::string& target : files) {
        install::FileChange file;
        file.target = target;
        file.written = FileFingerprint{};
        package.changes.push_back({file, install::ChangeState::AsInstalled, {}});
    }
    for (const std::string& ship : ships) {
        install::FileChange table;
        table.root = install::FileRoot::Program;
        // Ship id "X1" becomes "\ShipTGLs\X1.TGL" under the Program root.
        table.target = "\\ShipTGLs\\" + ship + ".TGL";
        table.written = FileFingerprint{};
        package.changes.push_back({table, install::ChangeState::AsInstalled, {}});
    }
    return package;
}

} // namespace veltro::test
