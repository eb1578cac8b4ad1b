/*
 * Turns one game's install records into the summaries and details the Installed Veltros screen
 * shows, and carries its uninstall, disable, enable, forget and profile calls. Every method except
 * useProfile opens its own GameSession through inSession, which first passes each recovery note
 * the session found to onRecovered and then runs the work on that session. The game's lock and any
 * crash recovery therefore come before each call's work. list gathers enabled records, then
 * disabled installs, then damaged records, and details looks a name up in that same order.
 */
#include "install/records/InstalledVeltros.h"

#include "install/switching/Profiles.h"
#include "platform/CodePage.h"

namespace veltro::install {
namespace {

// The summary takes the record's name, time and kind, plus the file and ship counts from
// countChanges. The entries count is not carried over. The state stays at Enabled and damaged
// stays unset, so callers set those themselves for disabled installs.
InstalledVeltro summaryOf(const InstallRecord& record) {
    const RecordCounts counts = countChanges(record);
    InstalledVeltro veltro;
    veltro.name = record.name;
    veltro.installedAt = record.installedAt;
    veltro.kind = record.kind;
    veltro.files = counts.files;
    veltro.ships = counts.ships;
    return veltro;
}

} // namespace

const char* installStateText(InstallState state) {
    switch (state) {
    case InstallState::Enabled: return "enabled";
    case InstallState::Disabled: return "disabled";
    case InstallState::Damaged: return "damaged";
    }
    // Reached only for a value outside the three enumerators, which then gets an empty text.
    return "";
}

namespace {

} // namespace

GameInstalledVeltros::GameInstalledVeltros(GameFolders folders, std::function<void()> onWait,
                                           std::function<void(const RecoveryNote&)> onRecovered)
    : folders_(std::move(folders)), onWait_(std::move(onWait)), onRecovered_(std::move(onRecovered)) {}

namespace {

// The session is a local, so it holds the game's lock only until work returns, and inSession
// returns whatever work returns. An empty onRecovered skips the notes.
template <typename Work>
auto inSession(const GameFolders& folders, const std::function<void()>& onWait,
               const std::function<void(const RecoveryNote&)>& onRecovered, Work work) {
    GameSession session(folders, onWait);
    if (onRecovered) {
        for (const RecoveryNote& note : session.recovered()) onRecovered(note);
    }
    return work(session);
}

} // namespace

std::vector<InstalledVeltro> GameInstalledVeltros::list() {
    return inSession(folders_, onWait_, onRecovered_, [](GameSession& session) {
        std::vector<InstalledVeltro> list;
        // Enabled installs come first, then disabled ones, then damaged ones. A disabled install's
        // shown name comes from DisabledInstall, not from its record.
        for (const InstallRecord* record : session.installed()) list.push_back(summaryOf(*record));
        for (const DisabledInstall& disabled : disabledInstalls(session)) {
            InstalledVeltro veltro = summaryOf(disabled.record);
            veltro.name = disabled.name;
            veltro.state = InstallState::Disabled;
            veltro.keptBytes = disabled.keptBytes;
            veltro.keptDamage = disabled.damage;
            list.push_back(std::move(veltro));
        }
        // Only the name and the DamagedRecord are set for a damaged record, so its files and ships
        // stay zero and installedAt stays empty.
        for (const DamagedRecord& damaged : session.damaged()) {
            InstalledVeltro veltro;
            veltro.name = damaged.name;
            veltro.damaged = damaged;
            veltro.state = InstallState::Damaged;
            list.push_back(std::move(veltro));
        }
        return list;
    });
}

std::optional<InstalledVeltroDetails> GameInstalledVeltros::details(const std::string& name) {
    return inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) -> std::optional<InstalledVeltroDetails> {
        const InstallRecord* record = session.find(name);
        // A name with no enabled record is matched against disabled installs, ignoring case in
        // UTF-8, and only then against damaged records. The result is nullopt when none of the
        // three has it.
        if (!record) {
            for (const DisabledInstall& disabled : disabledInstalls(session)) {
                if (!codepage::equalsIgnoreCaseUtf8(disabled.name, name)) continue;
                InstalledVeltroDetails details;
                details.summary = summaryOf(disabled.record);
                details.summary.name = disabled.name;
                details.summary.state = InstallState::Disabled;
                details.summary.keptBytes = disabled.keptBytes;
                details.summary.keptDamage = disabled.damage;
                details.packagePath = disabled.record.packagePath;
                details.packageHash = disabled.record.packageHash;
                details.variant = disabled.record.variant;
                // What it will write again when it is enabled.
                for (const RecordedChange& change : disabled.record.changes) details.changes.push_back({change, ChangeState::AsInstalled, {}});
                return details;
            }
            const DamagedRecord* damaged = session.findDamaged(name);
            if (!damaged) return std::nullopt;
            InstalledVeltroDetails details;
            details.summary.name = damaged->name;
            // showInstalled checks damaged before it reads anything else, so these details carry
            // only the DamagedRecord.
            details.summary.damaged = *damaged;
            return details;
        }
        // An enabled install's change list comes from session.statusOf, which reports what became
        // of each change since. A disabled install's changes are all marked AsInstalled.
        return InstalledVeltroDetails{summaryOf(*record), record->packagePath, record->packageHash, record->variant,
                                      session.statusOf(name)};
    });
}

UninstallOutcome GameInstalledVeltros::uninstall(const std::string& name, bool force) {
    return inSession(folders_, onWait_, onRecovered_,
                     [&](GameSession& session) {
                         // A disabled install's kept copy is removed only when no enabled record
                         // has the name. If removeDisabled finds nothing either, session.uninstall
                         // gets the name and builds the outcome.
                         if (!session.find(name) && removeDisabled(session, name)) {
                             UninstallOutcome removed;
                             removed.removed = true;
                             return removed;
                         }
                         return session.uninstall(name, force);
                     });
}

DisableOutcome GameInstalledVeltros::disable(const std::string& name) {
    return inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) { return disableInstall(session, name); });
}

EnableOutcome GameInstalledVeltros::enable(const std::string& name, InstallerHost& host) {
    return inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) { return enableInstall(session, name, host); });
}

std::string GameInstalledVeltros::forget(const std::string& name) {
    return inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) { return session.forget(name); });
}

std::vector<std::string> GameInstalledVeltros::profiles() {
    return inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) {
        // kNoProfile always comes first, followed by the saved profiles in the order savedProfiles
        // gives them.
        std::vector<std::string> names{kNoProfile};
        for (const Profile& profile : savedProfiles(session)) names.push_back(profile.name);
        return names;
    });
}

void GameInstalledVeltros::saveProfile(const std::string& name) {
    inSession(folders_, onWait_, onRecovered_, [&](GameSession& session) { return install::saveProfile(session, name); });
}

std::vector<std::string> GameInstalledVeltros::useProfile(const std::string& name, InstallerHost& host) {
    // This call runs outside inSession: install::useProfile is given the folders and onWait
    // itself, so onRecovered is not called here.
    return install::useProfile(folders_, name, host, {}, onWait_);
}

std::string removeQuestion(const std::string& name) { return "Remove Veltro \"" + name + "\" from your Game?"; }

std::string removedMessage(const std::string& name) { return "Veltro \"" + name + "\" has been removed from your Game!"; }

} // namespace veltro::install
