#pragma once

#include "install/records/GameSession.h"
#include "install/switching/Switching.h"

#include <optional>
#include <string>
#include <vector>

// What the "Installed Veltros" screen and the list/show/uninstall commands ask of the engine:
// the installs of one game (packages, archives, folders; and its damaged records), one install's
// changes, and its uninstall. Each call is one session (it takes the game's lock, and recovers
// from a crash first).
namespace veltro::install {

// Whether an install is in the game now.
enum class InstallState {
    Enabled,
    Disabled,  // undone, with what it wrote kept to enable it again
    Damaged,   // its install record cannot be used
};
const char* installStateText(InstallState state);  // "enabled", "disabled", "damaged"

struct InstalledVeltro {
    std::string name;
    std::string installedAt;  // UTC, "2026-12-13T04:10:00Z"
    RecordKind kind = RecordKind::Package;
    std::size_t files = 0;    // game files it wrote or removed
    std::size_t ships = 0;    // ship tables it wrote
    std::optional<DamagedRecord> damaged;  // a damaged record: nothing else of it is known
    InstallState state = InstallState::Enabled;
    std::uint64_t keptBytes = 0;           // disabled: what its kept copy takes
    std::optional<std::string> keptDamage{};  // disabled: why its kept copy cannot be enabled
};

struct InstalledVeltroDetails {
    InstalledVeltro summary;
    std::string packagePath;
    std::string packageHash;
    std::string variant;  // of an archive that holds several: the one installed
    std::vector<ChangeStatus> changes;
};

// The screen's services; widget tests put a double here.
class InstalledVeltrosService {
public:
    virtual ~InstalledVeltrosService() = default;
    virtual std::vector<InstalledVeltro> list() = 0;
    virtual std::optional<InstalledVeltroDetails> details(const std::string& name) = 0;
    virtual UninstallOutcome uninstall(const std::string& name, bool force) = 0;
    // Switching/Switching.h: an enabled install off, a disabled one on again.
    virtual DisableOutcome disable(const std::string& name) = 0;
    virtual EnableOutcome enable(const std::string& name, InstallerHost& host) = 0;
    // Switching/Profiles.h: the saved profiles' names, "none" first; saving the enabled set; using one.
    virtual std::vector<std::string> profiles() = 0;
    virtual void saveProfile(const std::string& name) = 0;
    // Returns the names the profile keeps that are no longer there (left out).
    virtual std::vector<std::string> useProfile(const std::string& name, InstallerHost& host) = 0;
};

// The service over a game folder on disk. `onWait` and `onRecovered` tell the user when a call
// waits for another program, and what it found left by a crash.
class GameInstalledVeltros final : public InstalledVeltrosService {
public:
    GameInstalledVeltros(GameFolders folders, std::function<void()> onWait = {},
                         std::function<void(const RecoveryNote&)> onRecovered = {});

    std::vector<InstalledVeltro> list() override;
    std::optional<InstalledVeltroDetails> details(const std::string& name) override;
    UninstallOutcome uninstall(const std::string& name, bool force) override;
    // GameSession::forget.
    std::string forget(const std::string& name);
    // Each in a session of its own.
    DisableOutcome disable(const std::string& name) override;
    EnableOutcome enable(const std::string& name, InstallerHost& host) override;
    std::vector<std::string> profiles() override;
    void saveProfile(const std::string& name) override;
    std::vector<std::string> useProfile(const std::string& name, InstallerHost& host) override;

private:
    GameFolders folders_;
    std::function<void()> onWait_;
    std::function<void(const RecoveryNote&)> onRecovered_;
};

// The texts the screen and the command line show.
std::string removeQuestion(const std::string& name);  // Remove Veltro "<name>" from your Game?
std::string removedMessage(const std::string& name);  // Veltro "<name>" has been removed from your Game!

} // namespace veltro::install
