/*
 * Checks that the game has the Foundation framework, offers to install the program's own copy into
 * it, and moves files from the old plugin layout into the new one. Both jobs open a GameSession
 * for the game and run one RecordedInstall in it: every change is planned first, then start() is
 * called, then the changes are carried out, then finish() reports what was kept or failed.
 * Messages from inside a session go into a Told list. They are said only after the session has
 * been destroyed, so no modal box is open while the game's lock is held. Host calls on the way are
 * wrapped so that a failure to play a sound or show a message never stops the work.
 */
#include "install/apply/PluginFramework.h"

#include "helpers/FileChecks.h"
#include "install/records/ChangeKey.h"
#include "install/records/GameSession.h"
#include "install/records/RecordedInstall.h"
#include "platform/CodePage.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

// Source name given to every Error the upgrade raises. The paths below are relative to the game
// folder, and the old Custom folder lies inside the old Plugins folder.
constexpr const char* kUpgradeSource = "UpgradePluginLayout";
constexpr const char* kOldCustom = "\\scripts\\Plugins\\Custom";
constexpr const char* kOldPlugins = "\\scripts\\Plugins";
constexpr const char* kShips = "\\scripts\\Custom\\Ships";
constexpr const char* kAutoLoad = "\\scripts\\Custom\\AutoLoad";

// Runs the step and swallows any exception it throws. It is used for host feedback and for
// best-effort steps whose failure must not end the caller.
template <typename Step>
void ignoringFailure(Step step) {
    try {
        step();
    } catch (...) {
    }
}

// Size plus content hash of the bytes. Each planned write records it, so the written file can
// later be recognised as unchanged.
FileFingerprint fingerprintOf(const std::string& bytes) { return {bytes.size(), contentHash(bytes)}; }

// Prefers the program's own Error description, which is meant for the user, over the bare what()
// text.
std::string reasonOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e)) return error->description();
    return e.what();
}

// What a step has to tell. It is said once the game's lock is released: with the assistant off a
// message is a modal box, and another install must not wait for the user to close it.
using Told = std::vector<std::pair<std::string, MessageKind>>;

// Each message is sent on its own, so one that fails to show does not drop the ones after it.
void tell(InstallerHost& host, const Told& told) {
    for (const auto& said : told) ignoringFailure([&] { host.say(said.first, said.second); });
}

// The callback says the waiting message whenever the session invokes it. Notes about earlier work
// the session recovered are queued as warnings rather than said at once, because the lock is held
// by now.
std::unique_ptr<GameSession> openSession(const FrameworkSetup& setup, InstallerHost& host, Told& told) {
    auto session = std::make_unique<GameSession>(GameFolders{setup.gamePath, setup.program.writable}, [&] {
        ignoringFailure([&] { host.say(waitingMessage(setup.gamePath), MessageKind::Information); });
    });
    for (const RecoveryNote& note : session->recovered()) told.emplace_back(recoveryMessage(note), MessageKind::Warning);
    return session;
}

// Turns finish()'s outcome into queued messages: changed files that were kept are warnings,
// failures are critical, and kept compiled copies are information.
void tellFinished(const std::string& name, const UninstallOutcome& earlier, Told& told) {
    for (const KeptChange& kept : earlier.keptChanged) told.emplace_back(keptChangeMessage(name, kept), MessageKind::Warning);
    for (const std::string& failure : earlier.failures) told.emplace_back(failure, MessageKind::Critical);
    for (const KeptChange& copy : earlier.compiledKept) told.emplace_back(compiledCopyMessage(name, copy), MessageKind::Information);
}

// A file to be copied: its game target and its bytes.
struct CopiedFile {
    std::string target;
    std::string bytes;
};

// The program's copy of the framework: every file and folder inside the Foundation folder's
// folders, as game targets. Files lying directly in Foundation stay behind.
struct FrameworkFiles {
    // Game-relative folder targets, such as "\scripts" and "\scripts\Custom".
    std::vector<std::string> folders;
    std::vector<CopiedFile> files;
    std::optional<std::string> unreadable;  // the first file that could not be read
};

// A missing or unreadable Foundation folder leaves the error code set, and the loop runs zero
// times, giving an empty copy. A recursive walk stops at its first error, and only what it listed
// up to then is kept.
FrameworkFiles frameworkFiles(const std::string& folder) {
    FrameworkFiles copy;
    const fs::path source = nativePath(folder + "\\Foundation");
    std::error_code ec;
    for (const auto& top : fs::directory_iterator(source, ec)) {
        if (!top.is_directory()) continue;
        // The top folder is listed itself, so it gets created as a target even when it is empty.
        std::vector<fs::path> inside{top.path()};
        for (auto it = fs::recursive_directory_iterator(top.path(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            inside.push_back(it->path());
        }
        for (const fs::path& path : inside) {
            std::string target;
            for (const auto& part : fs::relative(path, source)) target += "\\" + utf8PathText(part);
            std::error_code kindError;
            if (fs::is_directory(path, kindError)) {
                copy.folders.push_back(target);
            } else if (fs::is_regular_file(path, kindError)) {
                try {
                    copy.files.push_back({target, readWholeFile(path)});
                } catch (const std::system_error&) {
                    // Only the first unreadable file is remembered. The other readable files are
                    // still copied.
                    if (!copy.unreadable) copy.unreadable = target;
                }
            }
        }
    }
    // A parent's text is a prefix of its child's, so sorting puts "\scripts" before
    // "\scripts\Custom", and folders are planned and made outermost first.
    std::sort(copy.folders.begin(), copy.folders.end());
    std::sort(copy.files.begin(), copy.files.end(), [](const CopiedFile& a, const CopiedFile& b) { return a.target < b.target; });
    return copy;
}

// Plans what readies the game's framework scripts for the copy, in their table order: each ".py"
// loses its attributes, unless the copy replaces it (its backup then keeps them), and each
// compiled ".pyc" is moved aside. Returns the changes to carry out.
std::vector<std::size_t> PrepareFoundationScripts(RecordedInstall& install, const std::vector<CopiedFile>& copied) {
    // Sorted so that binary_search can tell whether the copy writes a given script.
    std::vector<ChangeKey> replaced;
    for (const CopiedFile& file : copied) replaced.push_back(gameFileKey(file.target));
    std::sort(replaced.begin(), replaced.end());
    std::vector<std::size_t> changes;
    for (std::string_view script : kFrameworkScripts) {
        const std::string source = std::string(script) + ".py";
        // A script the copy overwrites keeps its attributes in its backup, so it is not planned an
        // attribute change. The ".pyc" is planned for removal either way.
        if (!std::binary_search(replaced.begin(), replaced.end(), gameFileKey(source))) {
            if (auto change = install.planAttributes(source, win32::kFileAttributeNormal)) changes.push_back(*change);
        }
        if (auto change = install.planRemoval(std::string(script) + ".pyc")) changes.push_back(*change);
    }
    return changes;
}

// Only attribute changes and removals are planned by PrepareFoundationScripts, so any change that
// is not an AttributeChange is a removal.
void carryOutPreparation(RecordedInstall& install, std::size_t change) {
    if (std::holds_alternative<AttributeChange>(install.record().changes[change])) {
        install.setAttributes(change);
    } else {
        install.remove(change);
    }
}

// Installs the program's copy into the game, recorded. Returns what kept it from arriving whole.
std::optional<std::string> installFramework(const FrameworkSetup& setup, InstallerHost& host, Told& told) {
    // The first problem wins. An unreadable source file is reported even when every copy that was
    // made succeeded.
    std::optional<std::string> problem;
    try {
        const std::unique_ptr<GameSession> session = openSession(setup, host, told);
        const std::string source = frameworkSourceFolder(setup.program);
        const FrameworkFiles copy = frameworkFiles(source);
        if (copy.unreadable) problem = "The file " + source + "\\Foundation" + *copy.unreadable + " cannot be read.";

        // Everything is planned before start(). Preparation and folder creation are best effort,
        // but a failed file write is named in the problem and the remaining files are still tried.
        RecordedInstall install(*session, kFrameworkRecord, RecordKind::Framework);
        const std::vector<std::size_t> preparation = PrepareFoundationScripts(install, copy.files);
        for (const std::string& folder : copy.folders) install.planFolders(folder + "\\");
        std::vector<std::size_t> writes;
        for (const CopiedFile& file : copy.files) writes.push_back(install.planWrite(FileRoot::Game, file.target, fingerprintOf(file.bytes)));
        install.start();

        for (std::size_t change : preparation) ignoringFailure([&] { carryOutPreparation(install, change); });
        for (const std::string& folder : copy.folders) ignoringFailure([&] { install.makeFolder(folder); });
        for (std::size_t i = 0; i < copy.files.size(); ++i) {
            try {
                install.write(writes[i], {copy.files[i].bytes});
            } catch (const std::exception&) {
                if (!problem) problem = "The file " + setup.gamePath + copy.files[i].target + " could not be copied.";
            }
        }
        // finish() is reached only when nothing above threw. Otherwise the exception's reason
        // becomes the problem, unless an earlier one was already set.
        tellFinished(kFrameworkRecord, install.finish(), told);
    } catch (const std::exception& e) {
        if (!problem) problem = reasonOf(e);
    }
    return problem;
}

// Placeholders get their own explanation. Any other copy that is not real is reported as having no
// copy at all, and both messages end with where to put a real one.
std::string noRealCopyMessage(const FrameworkSetup& setup, const std::string& source, FrameworkCopy copy) {
    const std::string folder = systemPathText(source + "\\Foundation");
    const std::string putThere = "Put the real Foundation System into " + systemPathText(setup.program.writable + "\\Foundation") +
                                 " (its scripts folder goes inside it) and start Veltro again.";
    if (copy == FrameworkCopy::Placeholders) {
        return "The Foundation System in " + folder +
               " is only a stand-in for trying Veltro out and would break your Game, so Veltro will not install it!!!  " +
               putThere;
    }
    return "Veltro has no copy of the Foundation System to install!!!  " + putThere;
}

// The old-layout files matching `pattern` and where they go in `destination` (both below the
// game folder). Raises as the copy would: when the folder is missing or nothing matches.
std::vector<CopiedFile> filesToMove(const std::string& game, const std::string& pattern, const std::string& destination) {
    // Checks the destination, not the source. A missing old folder simply yields no matches and
    // ends in the "No file matches" error below.
    std::error_code ec;
    if (!fs::is_directory(nativePath(game + destination), ec)) {
        throw Error(kUpgradeSource, "The folder " + game + destination + " is missing.");
    }
    std::vector<CopiedFile> files;
    for (const fs::path& match : win32::findFiles(nativePath(game + pattern))) {
        // Matches that are not regular files, such as folders, are skipped and do not count as
        // matches.
        if (!fs::is_regular_file(match, ec)) continue;
        const std::string name = utf8PathText(match.filename());
        try {
            files.push_back({destination + "\\" + name, readWholeFile(match)});
        } catch (const std::system_error& e) {
            throw Error(kUpgradeSource, "The file " + name + " could not be copied into " + game + destination + ".  Reason: " + e.what());
        }
    }
    if (files.empty()) throw Error(kUpgradeSource, "No file matches " + game + pattern + ".");
    // Sorted by target, so the writes happen in a stable, name-ordered sequence.
    std::sort(files.begin(), files.end(), [](const CopiedFile& a, const CopiedFile& b) { return a.target < b.target; });
    return files;
}

bool isOldMarker(const CopiedFile& file) {
    // Every target has the form destination + "\" + name, so the text after the last backslash is
    // the file name, compared ignoring case.
    return codepage::equalsIgnoreCaseUtf8(file.target.substr(file.target.rfind('\\') + 1), "Custom.py");
}

std::string upgradeRecordName(const GameSession& session) {
    std::string name = kUpgradeRecord;
    // Adds the first free number: when the plain name and " 2" already exist, the record is named
    // " 3".
    for (int number = 2; session.find(name); ++number) name = std::string(kUpgradeRecord) + " " + std::to_string(number);
    return name;
}

// The upgrade's steps in one session. Everything is planned first, up to a step that cannot
// run; then the steps are carried out in order, and the first that fails ends the upgrade.
void upgradeInSession(GameSession& session, const std::string& game, Told& told) {
    // Without the first step's folder or files nothing changes, and nothing is recorded.
    const std::vector<CopiedFile> toShips = filesToMove(game, std::string(kOldCustom) + "\\*.py", kShips);

    // The record is created only after the first step's files have been read, so a missing Ships
    // folder or an empty old Custom folder leaves no record behind.
    const std::string name = upgradeRecordName(session);
    RecordedInstall install(session, name, RecordKind::Framework);
    // Pointers into toShips stay valid because that vector is const and is never resized after
    // this.
    std::vector<std::pair<std::size_t, const std::string*>> shipWrites;
    // The old layout's marker would be deleted from Ships right after its copy: it is not copied.
    for (const CopiedFile& file : toShips) {
        if (!isOldMarker(file)) shipWrites.emplace_back(install.planWrite(FileRoot::Game, file.target, fingerprintOf(file.bytes)), &file.bytes);
    }
    const std::vector<std::size_t> customRemovals = install.planFolderRemoval(kOldCustom);
    const std::optional<std::size_t> markerRemoval = install.planRemoval(std::string(kShips) + "\\Custom.py");

    // A failing second step does not stop the first. Its error is held in stop, the Plugins folder
    // is not planned for removal, and the error is raised only after the first step has finished.
    std::optional<Error> stop;
    std::vector<CopiedFile> toAutoLoad;
    try {
        toAutoLoad = filesToMove(game, std::string(kOldPlugins) + "\\*.py", kAutoLoad);
    } catch (const Error& e) {
        stop = e;
    }
    std::vector<std::pair<std::size_t, const std::string*>> autoLoadWrites;
    for (const CopiedFile& file : toAutoLoad) {
        autoLoadWrites.emplace_back(install.planWrite(FileRoot::Game, file.target, fingerprintOf(file.bytes)), &file.bytes);
    }
    // With stop set, toAutoLoad is empty, so no AutoLoad writes are planned either.
    const std::vector<std::size_t> pluginRemovals = stop ? std::vector<std::size_t>{} : install.planFolderRemoval(kOldPlugins);
    install.start();

    // Names the file by its recorded target. Pointers into toAutoLoad are safe for the same reason
    // as above, because it is not changed after planning.
    auto copyInto = [&](const std::vector<std::pair<std::size_t, const std::string*>>& writes, const char* destination) {
        for (const auto& [change, bytes] : writes) {
            try {
                install.write(change, {*bytes});
            } catch (const std::exception& e) {
                const std::string& target = std::get<FileChange>(install.record().changes[change]).target;
                throw Error(kUpgradeSource, "The file " + target.substr(target.rfind('\\') + 1) + " could not be copied into " +
                                                game + destination + ".  Reason: " + e.what());
            }
        }
    };
    // Removes each planned file first, then the folder itself. Any failure on the way is reported
    // against the folder.
    auto deleteFolder = [&](const std::vector<std::size_t>& removals, const char* folder) {
        try {
            for (std::size_t change : removals) install.remove(change);
            install.removeFolder(folder);
        } catch (const std::exception& e) {
            throw Error(kUpgradeSource, "The folder " + game + folder + " could not be deleted.  Reason: " + e.what());
        }
    };
    // Order: copy into Ships, delete the old Custom folder, delete any Ships\Custom.py, then, only
    // if the second step could be planned, copy into AutoLoad and delete the old Plugins folder.
    // The first Error thrown skips every step after it.
    try {
        copyInto(shipWrites, kShips);
        deleteFolder(customRemovals, kOldCustom);
        if (markerRemoval) {
            try {
                install.remove(*markerRemoval);
            } catch (const std::exception& e) {
                throw Error(kUpgradeSource, "The file " + game + kShips + "\\Custom.py could not be deleted.  Reason: " + e.what());
            }
        }
        if (!stop) {
            copyInto(autoLoadWrites, kAutoLoad);
            deleteFolder(pluginRemovals, kOldPlugins);
        }
    } catch (const Error& e) {
        stop = e;
    }
    // What was moved stays moved, and can be undone.
    tellFinished(name, install.finish(), told);
    // finish() has already recorded the partial move, so after this throw those changes can still
    // be undone through the record.
    if (stop) throw *stop;
}

} // namespace

FrameworkCopy frameworkCopyIn(const std::string& folder) {
    const std::string copy = folder + "\\Foundation";
    // Without the marker file the copy counts as Missing, whatever its scripts contain.
    if (CheckFile(copy + kFrameworkMarker) != kFileOk) return FrameworkCopy::Missing;
    for (std::string_view script : kFrameworkScripts) {
        const fs::path path = nativePath(copy + std::string(script) + ".py");
        std::error_code ec;
        // A script absent from the copy is passed over. Only the scripts that are present are
        // searched for the placeholder line.
        if (!fs::is_regular_file(path, ec)) continue;
        try {
            if (readWholeFile(path).find(kPlaceholderLine) != std::string::npos) return FrameworkCopy::Placeholders;
        } catch (const std::system_error&) {
            return FrameworkCopy::Missing;  // a copy that cannot be read cannot be installed
        }
    }
    return FrameworkCopy::Real;
}

std::string frameworkSourceFolder(const ProgramFolders& program) {
    // The writable folder wins only when it is a separate folder holding a real copy. Otherwise
    // the data folder is returned even if its copy is not real, and callers check that themselves.
    if (program.writable != program.data && frameworkCopyIn(program.writable) == FrameworkCopy::Real) return program.writable;
    return program.data;
}

void PluginFrameworkCheck(const FrameworkSetup& setup, InstallerHost& host) {
    // The framework marker in the game folder counts as the framework being installed, and nothing
    // else is checked.
    if (CheckFile(setup.gamePath + kFrameworkMarker) == kFileOk) return;
    ignoringFailure([&] { host.playSound(setup.program.data + "\\Sfx\\CriticalError.wav", effects::SND_SYNC | effects::SND_FILENAME); });
    ignoringFailure([&] { host.say("The Newest Foundation System is not installed!!!", MessageKind::Critical); });
    // Only a real framework is offered: our build's placeholders would break the game's scripts.
    const std::string source = frameworkSourceFolder(setup.program);
    // Only a real copy is offered. A placeholder or missing copy is explained, and the check ends
    // without asking.
    if (const FrameworkCopy copy = frameworkCopyIn(source); copy != FrameworkCopy::Real) {
        ignoringFailure([&] { host.say(noRealCopyMessage(setup, source, copy), MessageKind::Information); });
        return;
    }
    ignoringFailure([&] { host.playSound(setup.program.data + "\\Sfx\\Question.wav", effects::SND_ASYNC | effects::SND_FILENAME); });
    Answer answer = Answer::None;
    // If asking fails, answer stays None and the no-path below is taken.
    ignoringFailure([&] { answer = host.ask("Install Foundation Now?", MessageKind::Question); });
    if (answer == Answer::Yes) {
        Told told;
        const std::optional<std::string> problem = installFramework(setup, host, told);
        // installFramework has returned and its session is gone by now, so the queued messages are
        // said without the lock held.
        tell(host, told);
        ignoringFailure([&] {
            if (problem) {
                host.say("Foundation System could not be installed!!!  " + *problem, MessageKind::Critical);
            } else {
                host.say("Foundation System has been installed!!!", MessageKind::Information);
            }
        });
    } else {
        ignoringFailure([&] { host.say("OK Then, Please Select a Copy of BC that has Foundation Installed", MessageKind::Information); });
        ignoringFailure([&] { host.showOptionsScreen(); });
    }
}

void RunUpgradeCheck(const FrameworkSetup& setup, InstallerHost& host) {
    if (CheckFile(setup.gamePath + kOldLayoutMarker) == kFileOk) UpgradePluginLayout(setup, host);
}

// Any failure is rethrown to the caller after the queued messages are said. The try block's
// session has already been destroyed when the handler runs.
void UpgradePluginLayout(const FrameworkSetup& setup, InstallerHost& host) {
    Told told;
    try {
        const std::unique_ptr<GameSession> session = openSession(setup, host, told);
        upgradeInSession(*session, setup.gamePath, told);
    } catch (...) {
        tell(host, told);
        throw;
    }
    tell(host, told);
    // This message box is shown only when every step of the upgrade went through.
    host.messageBox("Veltro " + setup.versionLabel + " has upgraded your files!", "Veltro Installer", MessageBoxIcon::None);
}

} // namespace veltro::install
