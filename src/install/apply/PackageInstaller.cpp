#include "install/apply/PackageInstaller.h"

#include "install/plan/ArchivePlan.h"
#include "install/plan/SafeTarget.h"
#include "install/plan/SourcePlan.h"
#include "install/records/FileOwner.h"
#include "install/records/GameSession.h"
#include "install/records/RecordedInstall.h"
#include "install/source/ArchiveReader.h"
#include "install/source/ModSource.h"
#include "platform/CodePage.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {

struct PackageInstaller::PendingShip {
    std::string id;
    // From the plan; without them registration reads the table that is in ShipTGLs.
    std::optional<ShipEntries> entries;
    std::optional<Error> invalid;
    bool tableWritten = true;
    bool registered = false;
};

struct PackageInstaller::Installing {
    std::string title;
    std::size_t outcome = 0;  // in the run's summary
    std::unique_ptr<RecordedInstall> record;
    std::vector<PendingShip> ships;
    bool cutFailed = false;
    // An archive: a file that cannot be written ends its install, and all of it is taken back.
    bool wholeOrNothing = false;
    std::string path;                     // the source's file
    std::optional<std::string> replaces;  // the installed record of that name it takes the place of
};

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The largest archive entry read ahead to be compared with the file of its size that stands at
// its target (larger ones are asked about without the look).
constexpr std::uintmax_t kLargestComparedEntry = 64u << 20;

constexpr const char* kRecordNotWritten = "its install record could not be written, and what it had written was taken back";

// A file of an archive that could not be written: its message, said once the archive is taken back.
class FileNotWritten : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string fileNameOf(const std::string& targetPath) {
    const std::size_t slash = targetPath.find_last_of("\\/");
    return slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
}

// `target` is the file being written: a missing file is told apart from a missing folder by it,
// as Windows' C runtime gives "not found" for both.
std::string reasonOf(const std::exception& e, const fs::path& target) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return systemReason(*system, target);
    return oneLine(e.what());
}

// A package's section without text writes no file.
bool writesNothing(const PackageEntry& entry) { return !entry.exact && entry.content.empty(); }

// What the record expects at an entry's target: a package's section with the line end the
// install adds, an exact ship table (read whole already) by its hash, any other exact file by
// the most bytes it may give, hashed as it is written.
FileFingerprint expectedFingerprint(const PackageEntry& entry, std::uint64_t byteLimit) {
    if (!entry.exact) return installedFingerprint(entry.content);
    if (entry.isShipTable) return {entry.size, contentHash(entry.content)};
    return {byteLimit, std::string()};
}

// An archive's target that cannot be written, and why.
std::string blockedReason(const std::string& target, const std::string& why) {
    return printableName(target) + " cannot be written: " + why;
}

} // namespace

std::vector<std::string> sourceFilePatterns() {
    std::vector<std::string> patterns{"*.Veltro"};
    if (archivesSupported()) patterns.insert(patterns.end(), {"*.zip", "*.7z", "*.rar"});
    return patterns;
}

DroppedItems sortDroppedItems(const std::vector<std::string>& paths) {
    DroppedItems sorted;
    for (const std::string& path : paths) {
        fs::path native = nativePath(path);
        if (!native.has_filename()) native = native.parent_path();
        bool source = false;
        try {
            const SourceKind kind = sourceKindOf(path);
            source = kind != SourceKind::Package || packageTitle(utf8PathText(native.filename())) != utf8PathText(native.filename());
        } catch (const Error&) {
            source = true;  // an archive by its name that no reader takes: the install says why
        }
        if (source) {
            sorted.sources.push_back({utf8PathText(native.parent_path()), utf8PathText(native.filename()), true});
        } else {
            sorted.leftOut.push_back("\"" + printableName(utf8PathText(native.filename())) +
                                     "\" is neither a Veltro, a mod archive nor a mod's folder: left out.");
        }
    }
    return sorted;
}

bool looksLikeModFolder(const std::string& folder, const std::string& gamePath) {
    if (folder.empty() || folderOverGameReason(folder, gamePath)) return false;
    const auto holdsGameFolder = [](const fs::path& at) {
        std::error_code ec;
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
            const std::string name = utf8PathText(it->path().filename());
            for (const char* top : kGameTopFolders)
                if (codepage::equalsIgnoreCaseUtf8(name, top)) return true;
        }
        return false;
    };
    const fs::path native = nativePath(folder);
    if (holdsGameFolder(native)) return true;
    std::error_code ec;
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec) && holdsGameFolder(it->path())) return true;
    }
    return false;
}

std::string installFolderQuestion(const std::string& folderName) {
    return "No Veltro is selected, but the open folder \"" + printableName(folderName) +
           "\" holds a mod.  Would you like to install the folder as a Veltro???";
}

std::string variantQuestion(const std::string& archiveName, const std::vector<std::string>& variants) {
    const auto quoted = [](const std::string& name) { return "\"" + printableName(name) + "\""; };
    std::string names;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == variants.size() ? " and " : ", ") + quoted(variants[i]);
    }
    return "Archive " + quoted(archiveName) + " holds " + std::to_string(variants.size()) + " variants of the mod: " + names +
           ".  Which one would you like to install???";
}

std::string noVariantChosenMessage(const std::string& title, std::size_t variants) {
    return "None of the " + std::to_string(variants) + " variants of \"" + printableName(title) +
           "\" was chosen, so nothing of it was installed.";
}

std::string overwriteQuestion(const std::string& targetPath, const std::string& veltro, const std::string& owner) {
    const std::string whose = owner.empty() ? std::string() : " (written by Veltro \"" + printableName(owner) + "\")";
    return printableName(targetPath) + " already exists!!!" + whose + "  Would you like to Overwrite it with the one from \"" +
           printableName(veltro) + "\"???";
}

namespace {

// A name without the version at its end: "Fleet Mod" for "Fleet Mod 1.2", "Fleet Mod v1.3",
// "Fleet_Mod-2"; the name itself when it ends in none.
std::string withoutVersion(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && (std::isdigit(static_cast<unsigned char>(name[end - 1])) || name[end - 1] == '.')) --end;
    if (end == name.size() || !std::any_of(name.begin() + static_cast<std::ptrdiff_t>(end), name.end(),
                                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return name;
    }
    if (end > 0 && (name[end - 1] == 'v' || name[end - 1] == 'V')) --end;
    if (end == 0 || !(name[end - 1] == ' ' || name[end - 1] == '_' || name[end - 1] == '-')) return name;
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '_' || name[end - 1] == '-')) --end;
    return name.substr(0, end);
}

} // namespace

std::optional<std::string> otherVersionOf(const std::string& name, const std::vector<const InstallRecord*>& installed) {
    const std::string base = withoutVersion(name);
    if (base == name || base.empty()) return std::nullopt;
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        const InstallRecord& record = **it;
        if (record.kind == RecordKind::Framework || codepage::equalsIgnoreCaseUtf8(record.name, name)) continue;
        const std::string other = withoutVersion(record.name);
        if (other != record.name && codepage::equalsIgnoreCaseUtf8(other, base)) return record.name;
    }
    return std::nullopt;
}

std::string replaceVersionQuestion(const std::string& installed) {
    return "Replace Veltro \"" + printableName(installed) + "\" with it?";
}

std::string extractErrorMessage(const std::string& cause) {
    return cause.empty() ? std::string(kExtractError) : std::string(kExtractError) + "  Reason: " + oneLine(cause);
}

std::optional<std::string> runSumMessage(const InstallSummary& summary) {
    if (summary.selected < 2 || summary.everythingInstalled()) return std::nullopt;
    std::size_t installed = 0;
    std::string why;
    for (const PackageOutcome& package : summary.packages) {
        std::string reason;
        if (package.notInstalled) {
            reason = *package.notInstalled;
        } else if (!package.cutCompleted) {
            reason = "it was not installed";
        } else if (package.filesFailed > 0) {
            reason = std::to_string(package.filesFailed) + (package.filesFailed == 1 ? " file" : " files") + " could not be installed";
        } else {
            ++installed;
            continue;
        }
        reason = oneLine(reason);
        if (reason.ends_with('.')) reason.pop_back();  // the sum's own stop ends it
        why += "; \"" + printableName(fileNameOf(package.path)) + "\": " + reason;
    }
    if (const std::size_t untried = summary.selected - summary.packages.size(); untried > 0) {
        why += "; " + std::to_string(untried) + (untried == 1 ? " was" : " were") + " not tried";
    }
    return std::to_string(installed) + " of " + std::to_string(summary.selected) + " Veltros were installed" + why + ".";
}

bool InstallSummary::everythingInstalled() const {
    if (extractError || packages.size() < selected) return false;
    for (const PackageOutcome& package : packages) {
        if (!package.cutCompleted || package.filesFailed > 0) return false;
    }
    return true;
}

PackageInstaller::PackageInstaller(InstallerSetup setup, InstallerHost& host) : setup_(std::move(setup)), host_(host) {}

PackageInstaller::~PackageInstaller() = default;

void PackageInstaller::sound(const char* file, std::uint32_t flags) {
    host_.playSound(setup_.program.data + "\\Sfx\\" + file, flags | effects::SND_FILENAME);
}

InstallSummary PackageInstaller::InstallSelectedPackages(const std::vector<PackageListEntry>& entries) {
    InstallSummary summary;
    summary_ = &summary;
    ensuredFolders_.clear();
    throughLinks_ = ThroughLinks(setup_.gamePath);
    lastAnswer_ = Answer::None;
    // The game is locked from the first package to the last table write; opened when a package
    // is selected, so an action without one touches nothing.
    std::unique_ptr<GameSession> session;
    summary.selected = static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const PackageListEntry& entry) { return entry.selected; }));
    // What stopped a package, said as it is: a record that cannot be written or begun is no fault
    // of the package.
    const auto sayStopped = [this](const std::exception& e) {
        const auto* error = dynamic_cast<const Error*>(&e);
        if (const auto* record = dynamic_cast<const RecordError*>(&e)) {
            host_.say(record->description(), MessageKind::Critical);
        } else {
            host_.say(extractErrorMessage(error ? error->description() : e.what()), MessageKind::Critical);
        }
        return oneLine(error ? error->description() : e.what());
    };
    try {
        for (const PackageListEntry& entry : entries) {
            if (entry.selected) {
                if (!session) {
                    session = std::make_unique<GameSession>(
                        GameFolders{setup_.gamePath, setup_.program.writable},
                        [this] { host_.say(waitingMessage(setup_.gamePath), MessageKind::Information); });
                    session_ = session.get();
                    resolver_ = &session->resolver();
                    for (const RecoveryNote& note : session->recovered()) host_.say(recoveryMessage(note), MessageKind::Warning);
                    for (const DamagedRecord& damaged : session->damaged()) {
                        host_.say(damagedRecordMessage(damaged), MessageKind::Warning);
                    }
                }
                summary.packages.push_back({entry.folder + "\\" + entry.name});
                const std::size_t index = summary.packages.size() - 1;
                try {
                    installSource(entry, entries.size(), index);
                } catch (const std::exception& e) {
                    // A broken package stops itself only: what it wrote before the break stays,
                    // recorded, and the rest of the selection is tried all the same.
                    summary.extractError = true;
                    summary.packages[index].notInstalled = sayStopped(e);
                    if (setup_.shipBatch == ShipBatch::PerPackage) registerPendingShips();
                }
            }
            host_.entryDone();
            lastAnswer_ = Answer::None;
        }
        registerPendingShips();
    } catch (const std::exception& e) {
        // The game cannot be opened, or its tables or records cannot be written: nothing more is
        // tried. What was done before stays, recorded, with its ships.
        try {
            registerPendingShips();
        } catch (...) {
        }
        summary.extractError = true;
        sayStopped(e);
    }
    if (const auto sum = runSumMessage(summary)) host_.say(*sum, MessageKind::Critical);
    unfinished_.clear();
    session_ = nullptr;
    resolver_ = nullptr;
    session.reset();
    host_.hideProgress();
    host_.rereadLists();
    summary_ = nullptr;
    return summary;
}

void PackageInstaller::installSource(const PackageListEntry& entry, std::size_t listSize, std::size_t outcomeIndex) {
    sound("CommandBeep.wav", effects::SND_SYNC);
    sound("Scroll.wav", effects::SND_ASYNC | effects::SND_LOOP);
    const std::string path = entry.folder + "\\" + entry.name;
    host_.showProgress(path);
    host_.setProgressMaximum(static_cast<std::int64_t>(listSize) + 1);
    host_.setProgressValue(1);
    PackageOutcome& outcome = summary_->packages[outcomeIndex];
    ModSource source;
    try {
        source = openSource(path, setup_.gamePath);
    } catch (const RecordNameRefused& refused) {
        // The name is at fault, not the source's bytes: no extract error.
        host_.say(refused.description(), MessageKind::Critical);
        outcome.notInstalled = refused.reason();
        return;
    }
    const ReadProgress progress{[this](std::int64_t maximum) { host_.setProgressMaximum(maximum); },
                                [this](std::int64_t value) { host_.setProgressValue(value); }};
    readSource(source, setup_.readChunkSize, &progress);
    sound("BackgroundBeep.wav", effects::SND_ASYNC);
    std::optional<std::string> variant;
    if (const std::vector<std::string> variants = source.variants(); !variants.empty()) {
        variant = host_.chooseVariant(path, variants);
        // The player's choice, not a fault: the other sources of the run go on.
        if (!variant) {
            outcome.notInstalled = "none of its variants was chosen";
            return host_.say(noVariantChosenMessage(source.title, variants.size()), MessageKind::Information);
        }
    }
    // The whole plan comes first: the record names every change before the first is made. A
    // package's cut that breaks off still installs what came before the break, as it always has.
    const SourcePlan plan = planSource(source, {setup_.gamePath, setup_.program.writable}, variant);
    const bool wholeOrNothing = source.wholeOrNothing();
    const auto refuse = [&](const std::string& reason) { throw Error("PackageInstaller", refusedArchiveMessage(path, reason)); };
    if (wholeOrNothing) {
        std::size_t refused = 0;
        for (const PlannedEntry& planned : plan.entries) {
            if (!planned.refusal) continue;
            host_.say(refusalMessage(planned.entry, *planned.refusal), MessageKind::Critical);
            ++refused;
        }
        if (refused > 0) refuse(std::to_string(refused) + (refused == 1 ? " entry was" : " entries were") + " refused");
        if (auto reason = freeSpaceReason(plan, resolver_->resolve(setup_.gamePath))) refuse(*reason);
        if (auto blocked = fileOnTheWay(plan)) refuse(*blocked);
    }

    // A file that replaces one of the game's tables is written with the ships that installed
    // Veltros registered in the old one, in the same step: the game never holds the table without
    // them. A source installed whole is refused when its table cannot take them; a package fails
    // that file only.
    std::vector<std::optional<std::string>> tableBytes(plan.entries.size());
    std::vector<std::string> tableFailures(plan.entries.size());
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const PlannedEntry& planned = plan.entries[i];
        if (planned.refusal || planned.entry.isShipTable || writesNothing(planned.entry)) continue;
        const auto table = gameTableAt(planned.entry.targetPath);
        if (!table) continue;
        try {
            tableBytes[i] = withShipsAgain(planned.entry, *table, registeredShips(session_->installed(), *table));
        } catch (const Error& e) {
            if (wholeOrNothing) refuse(e.description());
            tableFailures[i] = e.description();
        }
    }

    auto package = std::make_unique<Installing>();
    package->title = source.title;
    package->outcome = outcomeIndex;
    package->wholeOrNothing = wholeOrNothing;
    package->path = path;
    std::string replaces = setup_.replaces;
    if (replaces.empty() && setup_.offerToReplaceOlderVersions && !session_->find(source.title)) {
        if (auto older = otherVersionOf(source.title, session_->installed());
            older && host_.ask(replaceVersionQuestion(*older), MessageKind::Question) == Answer::Yes) {
            replaces = *older;
        }
    }
    if (!replaces.empty()) {
        if (const InstallRecord* old = session_->find(replaces)) package->replaces = old->name;
    } else if (const InstallRecord* earlier = wholeOrNothing ? session_->find(source.title) : nullptr) {
        package->replaces = earlier->name;
    }
    package->record = std::make_unique<RecordedInstall>(*session_, source.title, source.recordKind(),
                                                        utf8PathText(nativePath(path)), source.recordedHash(), replaces);
    if (variant) package->record->record().variant = *variant;
    std::vector<std::optional<std::size_t>> changeOf(plan.entries.size());
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const PlannedEntry& planned = plan.entries[i];
        const PackageEntry& file = planned.entry;
        if (planned.refusal || !tableFailures[i].empty() || writesNothing(file)) continue;
        if (file.isShipTable) {
            changeOf[i] = package->record->planWrite(FileRoot::Program, file.targetPath, expectedFingerprint(file, plan.byteLimit[i]));
            continue;
        }
        package->record->planFolders(file.targetPath);
        const std::optional<std::string>& bytes = tableBytes[i];
        changeOf[i] = package->record->planWrite(FileRoot::Game, file.targetPath,
                                                 bytes ? FileFingerprint{bytes->size(), contentHash(*bytes)}
                                                       : expectedFingerprint(file, plan.byteLimit[i]));
    }
    if (wholeOrNothing) {
        // A folder where a file goes, as the plan's own look at each target found it (no second
        // look: a mod's thousands of small files would pay for it).
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const PackageEntry& file = plan.entries[i].entry;
            if (file.isShipTable || !package->record->plannedOverFolder(*changeOf[i])) continue;
            takeBack(*package);  // nothing is written yet; the earlier install of that name stays
            refuse(blockedReason(file.targetPath, kFolderInTheWay));
        }
    }
    try {
        package->record->start();
    } catch (const RecordError&) {
        if (wholeOrNothing) takeBack(*package);  // nothing is written yet; the earlier install of that name stays
        throw;
    }
    unfinished_.push_back(std::move(package));
    Installing& installing = *unfinished_.back();
    outcome.variant = variant;
    for (const LeftOutEntry& left : plan.leftOut) {
        outcome.leftOut.push_back(left.path);
        outcome.leftOutWhy.push_back(left.why);
    }
    std::size_t next = 0;
    // The source is the last unfinished install: what stops it takes it out of the run, whole.
    const auto takeBackLast = [this] {
        std::unique_ptr<Installing> broken = std::move(unfinished_.back());
        unfinished_.pop_back();
        takeBack(*broken);
    };
    try {
        readPlannedFiles(
            source, plan,
            [&](std::size_t i, const EntryData& data) {
                next = i;
                const PlannedEntry& planned = plan.entries[i];
                if (planned.refusal) {
                    host_.say(refusalMessage(planned.entry, *planned.refusal), MessageKind::Critical);
                    ++outcome.filesFailed;
                } else if (planned.entry.isShipTable) {
                    installShipTable(installing, changeOf[i], planned);
                } else if (!tableFailures[i].empty()) {
                    const std::string target = setup_.gamePath + planned.entry.targetPath;
                    host_.messageBox(writeFailureMessage(target, tableFailures[i]), std::string(kProgramTitle), MessageBoxIcon::Critical);
                    ++outcome.filesFailed;
                } else {
                    // Bytes the source streams, unless the file is written from the table made for it.
                    const bool streamed = planned.entry.exact && !tableBytes[i];
                    installGameFile(installing, changeOf[i], planned.entry, tableBytes[i], streamed ? data : EntryData());
                }
            },
            [this](std::uint64_t done, std::uint64_t total) { host_.setWriteProgress(done, total); });
    } catch (const FileNotWritten& failure) {
        // Taken back before anything is said: the game is as it was when the player reads it.
        takeBackLast();
        host_.messageBox(failure.what(), std::string(kProgramTitle), MessageBoxIcon::Critical);
        // The rest is not tried: one line for all of them.
        if (const std::size_t rest = plan.entries.size() - next - 1; rest > 0) {
            host_.say("... and " + std::to_string(rest) + (rest == 1 ? " more file" : " more files") + " could not be written.",
                      MessageKind::Critical);
        }
        refuse("a file of it could not be written, and what it had written before was taken back");
    } catch (const Error& e) {
        // What a package wrote before it broke stays, recorded; nothing of a broken archive or
        // folder stays: what it wrote goes, what it replaced comes back.
        if (!wholeOrNothing) throw;
        takeBackLast();
        refuse(e.description());
    }
    if (plan.cutError) {
        installing.cutFailed = true;
        throw *plan.cutError;
    }
    outcome.cutCompleted = true;
    if (setup_.shipBatch == ShipBatch::PerPackage) registerPendingShips();
}

std::optional<std::string> PackageInstaller::fileOnTheWay(const SourcePlan& plan) {
    std::unordered_set<std::string> folders;  // looked at already (one that blocks ends the look)
    std::error_code ec;
    for (const PlannedEntry& planned : plan.entries) {
        if (planned.entry.isShipTable) continue;
        const std::string& target = planned.entry.targetPath;
        // Its folders, nearest first, up to one that stands or was looked at.
        for (std::size_t end = target.find_last_of("\\/"); end != std::string::npos && end > 0;
             end = target.find_last_of("\\/", end - 1)) {
            const std::string folder = target.substr(0, end);
            if (!folders.insert(folder).second) break;
            const fs::file_status status = fs::status(resolver_->resolve(setup_.gamePath + folder), ec);
            if (fs::is_directory(status)) break;
            if (fs::exists(status)) return blockedReason(target, fileOnTheWayReason(folder.substr(folder.find_last_of("\\/") + 1)));
        }
    }
    return std::nullopt;
}

void PackageInstaller::takeBack(Installing& package) {
    PackageOutcome& outcome = summary_->packages[package.outcome];
    outcome.filesWritten = 0;
    outcome.filesSkipped = 0;
    outcome.shipsRegistered = 0;
    outcome.throughLinks.clear();
    outcome.replaced.reset();
    package.cutFailed = true;
    try {
        session_->abandonRecord(package.record->record());
    } catch (const std::exception& e) {
        // Its record on disk still names what is left: the next session takes that back.
        const auto* error = dynamic_cast<const Error*>(&e);
        host_.say("Not everything \"" + package.title + "\" wrote could be taken back (" + oneLine(error ? error->description() : e.what()) +
                      "); the next veltro command on this game takes back the rest.",
                  MessageKind::Critical);
    }
}

void PackageInstaller::installShipTable(Installing& package, std::optional<std::size_t> change, const PlannedEntry& planned) {
    const PackageEntry& entry = planned.entry;
    PendingShip ship{entry.shipId, planned.ship, planned.shipError};
    if (change) {
        try {
            package.record->write(*change, {entry.content, entry.exact ? std::string_view() : kLineEnd});
        } catch (const std::exception& e) {
            const std::string path = setup_.program.writable + entry.targetPath;
            const std::string message = writeFailureMessage(path, reasonOf(e, nativePath(path)));
            if (package.wholeOrNothing) throw FileNotWritten(message);
            host_.messageBox(message, std::string(kProgramTitle), MessageBoxIcon::Critical);
            ship.tableWritten = false;
            // Registered from whatever table is there, as the game would read it.
            ship.entries.reset();
            ship.invalid.reset();
        }
    }
    package.ships.push_back(std::move(ship));
}

void PackageInstaller::installGameFile(Installing& package, std::optional<std::size_t> change, const PackageEntry& entry,
                                       const std::optional<std::string>& tableBytes,
                                       const std::function<std::string_view()>& content) {
    PackageOutcome& outcome = summary_->packages[package.outcome];
    CreateTargetFolders(entry.targetPath);
    const std::string path = setup_.gamePath + entry.targetPath;
    std::optional<fs::path> resolved;
    const auto target = [&]() -> const fs::path& {
        if (!resolved) resolved = resolver_->resolve(path);
        return *resolved;
    };
    // Only a file counts as existing, as CheckFile has it; the resolved path is checked
    // directly because going through the text again would list the folder once per file. A
    // target the plan found absent is not looked at again: the game is locked.
    std::error_code ec;
    const bool exists = (!change || !package.record->plannedAsNew(*change)) && fs::is_regular_file(target(), ec);
    const auto ownedByReplaced = [&] {
        return package.replaces && session_->heldByReplacedInstall(package.record->record(), entry.targetPath);
    };
    // A streamed entry as large as the file there is read first to be compared, then written
    // from what was read.
    std::optional<std::string> readAhead;
    const auto sameAsThere = [&] {
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(target(), sizeError);
        if (sizeError) return false;
        // What would be written, as its content and the line end a package adds.
        std::string_view body;
        std::string_view lineEnd;
        if (tableBytes) {
            body = *tableBytes;
        } else if (!content) {
            body = entry.content;
            if (!entry.exact) lineEnd = kLineEnd;
        } else {
            if (size != entry.size || size > kLargestComparedEntry) return false;
            readAhead.emplace();
            for (std::string_view block = content(); !block.empty(); block = content()) readAhead->append(block);
            body = *readAhead;
        }
        std::string there;
        return body.size() + lineEnd.size() == size && readWholeFile(target(), there) &&
               std::string_view(there).substr(0, body.size()) == body && std::string_view(there).substr(body.size()) == lineEnd;
    };

    // Nothing to ask of a file that is this install's to take over, or that holds the very bytes
    // it would get: it is written all the same, so this install holds it when the one that
    // brought it first is taken out.
    if (lastAnswer_ != Answer::All && exists && !ownedByReplaced() && !sameAsThere()) {
        const FileOwner owner = ownerOf(session_->installed(), entry.targetPath, [&] { return fingerprintFile(target()); });
        lastAnswer_ = host_.ask(overwriteQuestion(entry.targetPath, package.title,
                                                  owner.state == FileOwner::State::WrittenBy ? owner.install : std::string()),
                                MessageKind::Warning);
        if (lastAnswer_ != Answer::Yes && lastAnswer_ != Answer::All) {
            ++outcome.filesSkipped;
            return;
        }
    }
    // An empty section writes nothing, so it counts neither as written nor as failed.
    if (!change) return;
    // The earlier file is moved aside whole, attributes and all, so it comes back as it was.
    try {
        if (tableBytes) {
            resolved = package.record->write(*change, {*tableBytes});
        } else if (readAhead) {
            bool given = false;
            resolved = package.record->writeFrom(*change, [&]() -> std::string_view {
                if (given) return {};
                given = true;
                return *readAhead;
            });
        } else if (content) {
            resolved = package.record->writeFrom(*change, content);
        } else {
            resolved = package.record->write(*change, {entry.content, entry.exact ? std::string_view() : kLineEnd});
        }
        // Registration from here on reads the new table, not the one loaded before.
        if (gameTableAt(entry.targetPath)) session_->discardTables();
        ++outcome.filesWritten;
        if (auto way = throughLinks_.of(entry.targetPath, *resolved)) outcome.throughLinks.push_back(std::move(*way));
    } catch (const Error&) {
        throw;  // the source broke, not the file: the whole install of it is taken back
    } catch (const std::exception& e) {
        const std::string message = writeFailureMessage(path, reasonOf(e, target()));
        if (package.wholeOrNothing) throw FileNotWritten(message);
        host_.messageBox(message, std::string(kProgramTitle), MessageBoxIcon::Critical);
        ++outcome.filesFailed;
    }
}

void PackageInstaller::registerPendingShips() {
    if (unfinished_.empty()) return;
    const ShipTables tables{setup_.gamePath, setup_.program.writable, kVersionLabel,
                            [this](const std::string& message, MessageKind kind) { host_.say(message, kind); }};
    bool tablesChanged = false;
    for (auto& package : unfinished_) {
        for (PendingShip& ship : package->ships) {
            try {
                if (ship.invalid) throw *ship.invalid;
                const ShipEntries entries = ship.entries ? *ship.entries : readShipEntries(setup_.program.writable, ship.id);
                ShipRegistration result = ShipRegistration::Failed;
                for (EntryChange& change : applyShipEntries(*session_, entries, ShipMode::Add, result)) {
                    package->record->addEntry(std::move(change));
                    tablesChanged = true;
                }
                ship.registered = true;
            } catch (const std::exception& e) {
                reportRegistrationFailure(tables, ship.id, e);
            }
        }
    }
    if (tablesChanged) {
        // The entries are in the records before the tables change, so a crash can take them out.
        try {
            for (auto& package : unfinished_) package->record->save();
        } catch (const RecordError& e) {
            const auto archive = std::find_if(unfinished_.begin(), unfinished_.end(), [](const auto& p) { return p->wholeOrNothing; });
            if (archive == unfinished_.end()) throw;
            // An archive is taken back now. The tables are not written yet, so its entries are
            // only in memory and go with the tables' changes.
            const Error refusal("PackageInstaller", refusedArchiveMessage((*archive)->path, kRecordNotWritten));
            host_.say(e.description(), MessageKind::Critical);
            session_->discardTables();
            for (auto it = unfinished_.begin(); it != unfinished_.end();) {
                if (!(*it)->wholeOrNothing) {
                    ++it;
                    continue;
                }
                (*it)->record->dropEntriesFrom(0);
                takeBack(**it);
                it = unfinished_.erase(it);
            }
            throw refusal;
        }
        try {
            session_->writeTables();
        } catch (const std::exception& e) {
            for (auto& package : unfinished_) {
                package->record->dropEntriesFrom(0);
                for (PendingShip& ship : package->ships) {
                    if (!ship.registered) continue;
                    ship.registered = false;
                    reportRegistrationFailure(tables, ship.id, e);
                }
            }
        }
    }
    // Taken over first: a failure to finish one package must not leave the others waiting.
    std::vector<std::unique_ptr<Installing>> finishing = std::move(unfinished_);
    unfinished_.clear();
    std::optional<Error> archiveFailure;
    for (auto& package : finishing) {
        PackageOutcome& outcome = summary_->packages[package->outcome];
        for (const PendingShip& ship : package->ships) {
            if (ship.tableWritten && ship.registered) {
                ++outcome.filesWritten;
                ++outcome.shipsRegistered;
            } else {
                ++outcome.filesFailed;
            }
        }
        if (!package->wholeOrNothing) {
            finishPackage(*package);
            continue;
        }
        try {
            finishPackage(*package);
        } catch (const RecordError& e) {
            // Not saved as finished: the archive does not stay without the record that names it.
            if (package->record->record().state == RecordState::Finished) throw;
            host_.say(e.description(), MessageKind::Critical);
            takeBack(*package);
            if (!archiveFailure) {
                archiveFailure = Error("PackageInstaller", refusedArchiveMessage(package->path, kRecordNotWritten));
            }
        }
    }
    if (archiveFailure) throw *archiveFailure;
}

void PackageInstaller::finishPackage(Installing& package) {
    const UninstallOutcome earlier = package.record->finish();
    for (const KeptChange& kept : earlier.keptChanged) host_.say(keptChangeMessage(package.title, kept), MessageKind::Warning);
    for (const std::string& failure : earlier.failures) host_.say(failure, MessageKind::Critical);
    for (const std::string& file : earlier.missingOriginals) host_.say(missingOriginalMessage(file), MessageKind::Warning);
    if (package.replaces) summary_->packages[package.outcome].replaced = package.replaces;
    if (earlier.unfinished) host_.say(unfinishedRemovalMessage(package.title), MessageKind::Critical);
    for (const KeptChange& copy : earlier.compiledKept) host_.say(compiledCopyMessage(package.title, copy), MessageKind::Information);
    if (package.cutFailed) return;
    const PackageOutcome& outcome = summary_->packages[package.outcome];
    // The variant chosen is named: a player who tries another one later knows which is in.
    const std::string veltro =
        "Veltro \"" + package.title + "\"" + (outcome.variant ? " (variant \"" + printableName(*outcome.variant) + "\")" : "");
    if (outcome.filesFailed == 0 && package.replaces) {
        host_.say(veltro + " has been installed into your Game and replaced the earlier install of \"" + *package.replaces + "\"!",
                  MessageKind::Information);
    } else if (outcome.filesFailed == 0) {
        host_.say(veltro + " has been installed into your Game!", MessageKind::Information);
    } else {
        host_.say("Veltro \"" + package.title + "\" was only partly installed into your Game: " +
                      std::to_string(outcome.filesFailed) + (outcome.filesFailed == 1 ? " file" : " files") +
                      " could not be installed!", MessageKind::Critical);
    }
}

void PackageInstaller::CreateTargetFolders(const std::string& targetPath) {
    // Within an install, folders made once are not made again; outside one nothing is cached.
    const bool installing = resolver_ != nullptr;
    // A mod's files share a few folders: once a target's own folder is made, so is its way.
    const std::size_t last = targetPath.find_last_of("\\/");
    if (installing && last != std::string::npos && ensuredFolders_.count(setup_.gamePath + targetPath.substr(0, last + 1))) return;
    NativePathResolver ownResolver;
    NativePathResolver& resolver = installing ? *resolver_ : ownResolver;
    for (std::size_t k = 1; k < targetPath.size(); ++k) {
        if (targetPath[k] != '\\' && targetPath[k] != '/') continue;
        std::string folder = setup_.gamePath + targetPath.substr(0, k + 1);
        if (installing && ensuredFolders_.count(folder)) continue;
        const fs::path native = resolver.resolve(folder);
        std::error_code ec;
        if (fs::create_directory(native, ec)) resolver.remember(native);
        if (installing) ensuredFolders_.insert(std::move(folder));
    }
}

} // namespace veltro::install
