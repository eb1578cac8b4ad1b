/*
 * Keeps profiles as JSON files named after the profile in a "profiles" folder beside the session's
 * backup folder; each file holds the "enabled" names in order. Saving, listing, finding and
 * deleting all scan that folder and compare names ignoring letter case, so saving under a new case
 * replaces the old file. useProfile runs rounds: each one opens a fresh GameSession, reloads the
 * profile, and makes the single disable or enable that nextProfileStep gives. It returns once no
 * step is left.
 */
#include "install/switching/Profiles.h"

#include "install/source/ModSource.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

using nlohmann::json;

constexpr const char* kSource = "veltro profile";
constexpr std::string_view kProfileExtension = ".json";

fs::path profilesFolder(const GameSession& session) { return session.backupFolder().parent_path() / "profiles"; }

bool sameName(const std::string& a, const std::string& b) { return codepage::equalsIgnoreCaseUtf8(a, b); }

// The profile's name comes from its file name, not from the file. Unreadable text, bad JSON or a
// missing or non-string "enabled" list all raise Error.
Profile readProfile(const fs::path& file, const std::string& name) {
    std::string text;
    if (!readWholeFile(file, text)) throw Error(kSource, "The profile \"" + name + "\" cannot be read from " + utf8PathText(file) + ".");
    try {
        const json document = json::parse(text);
        Profile profile{name, document.at("enabled").get<std::vector<std::string>>()};
        return profile;
    } catch (const json::exception&) {
        throw Error(kSource, "The profile \"" + name + "\" in " + utf8PathText(file) + " is damaged: it is not a list of Veltros.");
    }
}

} // namespace

std::vector<std::string> enabledInstalls(const GameSession& session) {
    std::vector<std::string> names;
    for (const InstallRecord* record : session.installed()) names.push_back(record->name);
    return names;
}

Profile saveProfile(GameSession& session, const std::string& name) {
    // "none" is refused in any letter case, before any other check.
    if (sameName(name, kNoProfile)) {
        throw Error(kSource, "\"none\" always stands for the game with every Veltro disabled; save the profile under another name.");
    }
    if (name.empty()) throw Error(kSource, "A profile needs a name.");
    if (auto reason = recordNameRefusal(name, session.folders().gamePath)) {
        throw Error(kSource, "\"" + name + "\" cannot name a profile: " + *reason + ".");
    }
    // Taken from the installs enabled now, oldest first.
    Profile profile{name, enabledInstalls(session)};
    const fs::path folder = profilesFolder(session);
    // Saved again under another letter case, it is still the one profile.
    for (const Profile& saved : savedProfiles(session)) {
        if (sameName(saved.name, name) && saved.name != name) {
            std::error_code ec;
            fs::remove(folder / pathFromUtf8(saved.name + std::string(kProfileExtension)), ec);
        }
    }
    try {
        fs::create_directories(folder);
        writeFileAtomically(folder / pathFromUtf8(name + std::string(kProfileExtension)), json{{"enabled", profile.enabled}}.dump(2));
    } catch (const std::exception& e) {
        throw Error(kSource, "The profile \"" + name + "\" could not be saved in " + utf8PathText(folder) + ".  Reason: " + e.what());
    }
    return profile;
}

std::vector<Profile> savedProfiles(GameSession& session) {
    std::vector<Profile> list;
    std::error_code ec;
    // With the error code, a missing profiles folder gives an empty list instead of throwing.
    for (const auto& entry : fs::directory_iterator(profilesFolder(session), ec)) {
        const std::string file = utf8PathText(entry.path().filename());
        // Hidden files and other extensions are skipped; "raid.json" gives the name "raid".
        if (file.starts_with(".") || !file.ends_with(kProfileExtension)) continue;
        const std::string name = file.substr(0, file.size() - kProfileExtension.size());
        try {
            list.push_back(readProfile(entry.path(), name));
        } catch (const Error&) {
            list.push_back({name, {}});  // named, so that it can be deleted; using it says why it cannot be
        }
    }
    // Byte order, so letter case counts: "Zeta" sorts before "alpha".
    std::sort(list.begin(), list.end(), [](const Profile& a, const Profile& b) { return a.name < b.name; });
    return list;
}

std::optional<Profile> findProfile(GameSession& session, const std::string& name) {
    // "none" is answered without touching the disk, with an empty list.
    if (sameName(name, kNoProfile)) return Profile{kNoProfile, {}};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(profilesFolder(session), ec)) {
        const std::string file = utf8PathText(entry.path().filename());
        if (!file.ends_with(kProfileExtension) || file.starts_with(".")) continue;
        const std::string saved = file.substr(0, file.size() - kProfileExtension.size());
        // The first file whose name matches ignoring case is read; a damaged one raises Error
        // rather than giving nothing.
        if (sameName(saved, name)) return readProfile(entry.path(), saved);
    }
    return std::nullopt;
}

bool deleteProfile(GameSession& session, const std::string& name) {
    // Goes through savedProfiles, so a damaged profile, listed with an empty list, can still be
    // deleted.
    for (const Profile& saved : savedProfiles(session)) {
        if (!sameName(saved.name, name)) continue;
        std::error_code ec;
        fs::remove(profilesFolder(session) / pathFromUtf8(saved.name + std::string(kProfileExtension)), ec);
        // The folder goes once its last profile does; if emptiness cannot be checked, the error
        // leaves it in place.
        if (fs::is_empty(profilesFolder(session), ec) && !ec) fs::remove(profilesFolder(session), ec);
        return true;
    }
    return false;
}

std::vector<std::string> useProfile(const GameFolders& folders, const std::string& name, InstallerHost& host,
                                    const std::function<void(const ProfileSwitch&)>& onSwitch,
                                    const std::function<void()>& onWait) {
    std::vector<std::string> leftOut;
    // Every install is switched at most twice (off, then on again), which bounds the run.
    for (std::size_t round = 0;; ++round) {
        // A fresh session each round makes each switch its own committed step.
        GameSession session(folders, onWait);
        const std::optional<Profile> profile = findProfile(session, name);
        if (!profile) {
            throw Error(kSource, "No profile named \"" + name + "\" is saved for " + folders.gamePath +
                                     "; \"veltro profile list\" names those that are.");
        }
        // Profile names are matched ignoring case against installs both enabled and disabled;
        // unknown ones go to leftOut and are not aimed at.
        std::vector<std::string> known = enabledInstalls(session);
        for (const DisabledInstall& disabled : disabledInstalls(session)) known.push_back(disabled.name);
        std::vector<std::string> wanted;
        // Cleared each round, so the returned list reflects the last round.
        leftOut.clear();
        for (const std::string& veltro : profile->enabled) {
            const bool isKnown = std::any_of(known.begin(), known.end(), [&](const std::string& k) { return sameName(k, veltro); });
            (isKnown ? wanted : leftOut).push_back(veltro);
        }
        const std::optional<ProfileStep> step = nextProfileStep(enabledInstalls(session), wanted);
        if (!step) return leftOut;
        // Checked only after a step is found, so reaching the profile is never refused. With 3
        // known installs, a ninth round that still needs a step throws.
        if (round > 2 * known.size() + 2) throw Error(kSource, "The profile \"" + profile->name + "\" could not be reached.");
        ProfileSwitch made{*step, {}, {}};
        if (step->enable) made.enabled = enableInstall(session, step->name, host);
        else made.disabled = disableInstall(session, step->name);
        if (onSwitch) onSwitch(made);
    }
}

std::string profileLeftOutMessage(const std::string& veltro, const std::string& profile) {
    return "Veltro \"" + veltro + "\" of the profile \"" + profile + "\" is neither installed nor disabled any more: left out.";
}

// For example, enabledNow [A,B,C] and wanted [A,C] share 1. C is disabled first, then B; then [A]
// shares 1, and C is enabled again, giving [A,C].
std::optional<ProfileStep> nextProfileStep(const std::vector<std::string>& enabledNow, const std::vector<std::string>& wanted) {
    std::size_t shared = 0;
    while (shared < enabledNow.size() && shared < wanted.size() && sameName(enabledNow[shared], wanted[shared])) ++shared;
    // Always the latest enabled install comes off first, so later installs are undone before those
    // under them.
    if (shared < enabledNow.size()) return ProfileStep{enabledNow.back(), false};
    if (shared < wanted.size()) return ProfileStep{wanted[shared], true};
    return std::nullopt;
}

} // namespace veltro::install
