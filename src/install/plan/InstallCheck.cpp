/*
 * Checks a source without installing it: each source is opened, read and planned, and each planned
 * entry is classified against the game folder; the source is then read once more so that archive
 * files judged identical by size alone are compared byte by byte. EarlierSources gathers what each
 * checked source would write, make and register, so the next check by the same InstallCheck sees
 * the game as the install would have left it. The object also caches, for its lifetime, the states
 * of folders on the way, the installed records and the game's tables.
 */
#include "install/plan/InstallCheck.h"

#include "helpers/FileChecks.h"
#include "install/apply/PackageInstaller.h"
#include "install/apply/PluginFramework.h"
#include "install/plan/ArchivePlan.h"
#include "install/plan/CompiledScripts.h"
#include "install/plan/SafeTarget.h"
#include "install/records/ChangeKey.h"
#include "install/records/FileOwner.h"
#include "install/records/GameSession.h"
#include "install/source/ModSource.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {

namespace {

// Folded text serves as the key, so ids and names that differ only in letter case share one slot.
std::u16string foldedText(std::string_view text) { return codepage::foldCase(codepage::utf8ToUtf16(text)); }

// What the install leaves at an entry's target; an empty hash where that is not known before
// the install.
// An archive's file is known by its size alone until it is written: its hash is taken on the way,
// so an earlier source's copy of it never counts as identical.
FileFingerprint plannedFingerprint(const PackageEntry& entry) {
    if (entry.exact) return {entry.size, ""};
    return installedFingerprint(entry.content);
}

} // namespace

const FileFingerprint* EarlierSources::fileAt(std::string_view target) const {
    const auto found = files_.find(gameFileKey(target));
    return found == files_.end() ? nullptr : &found->second;
}

bool EarlierSources::makesFolder(std::string_view folder) const { return folders_.count(gameFolderKey(folder)) != 0; }

const ShipEntries* EarlierSources::shipTable(const std::string& id) const {
    // The id goes through UTF-16 to be folded and back to UTF-8, so "Ship" and "SHIP" find the
    // same table.
    const auto found = shipTables_.find(codepage::utf16ToUtf8(foldedText(id)));
    return found == shipTables_.end() ? nullptr : &found->second;
}

bool EarlierSources::registers(const ShipEntries& ship) const { return ships_.count(codepage::foldCase(ship.name.Name)) != 0; }

void EarlierSources::wrote(std::string_view target, FileFingerprint written) {
    files_.insert_or_assign(gameFileKey(target), std::move(written));
    // Each separator after the first character ends a parent folder: "\scripts\Custom\a.py" adds
    // "\scripts" and "\scripts\Custom", but neither the empty text before the leading separator
    // nor the file itself.
    for (std::size_t k = 1; k < target.size(); ++k) {
        if (target[k] == '\\' || target[k] == '/') folders_.insert(gameFolderKey(target.substr(0, k)));
    }
}

void EarlierSources::wroteShipTable(const std::string& id, const ShipEntries& ship) {
    shipTables_.insert_or_assign(codepage::utf16ToUtf8(foldedText(id)), ship);
}

void EarlierSources::registered(const ShipEntries& ship) { ships_.insert(codepage::foldCase(ship.name.Name)); }

bool PackageCheck::installable() const {
    if (problem) return false;
    for (const CheckedTarget& target : targets) {
        // Left-out, document, removed and empty targets do not block the install; only refusals,
        // failures and ship tables that cannot be registered do.
        if (target.state == TargetState::Refused || target.state == TargetState::Fails) return false;
        if (target.ship == ShipState::TableInvalid || target.ship == ShipState::CannotRegister) return false;
    }
    return true;
}

InstallCheck::InstallCheck(CheckFolders folders)
    : folders_(std::move(folders)), throughLinks_(folders_.gamePath), resolver_(std::make_unique<NativePathResolver>()) {}

InstallCheck::~InstallCheck() = default;

std::optional<bool> InstallCheck::frameworkPresent() const {
    // Without a game folder, whether the framework is there cannot be known.
    if (folders_.gamePath.empty()) return std::nullopt;
    return CheckFile(folders_.gamePath + kFrameworkMarker) == kFileOk;
}

PackageCheck InstallCheck::check(const std::string& path) {
    PackageCheck result{path, std::nullopt, {}};
    // Kept while the plan lives: the tables' contents are views into it.
    ModSource source;
    SourcePlan plan;
    try {
        // An error in opening, reading or planning ends the check with no targets.
        source = openSource(path, folders_.gamePath);
        readSource(source);
        plan = planSource(source, {folders_.gamePath, folders_.programFolder}, folders_.variant);
    } catch (const Error& e) {
        // Nothing of it would be installed, so its targets are not worth listing.
        result.problem = e.description();
        return result;
    }
    if (plan.layoutProblem) {
        // What the cut finds in such a package is not worth listing.
        result.problem = plan.layoutProblem;
        return result;
    }
    // A cut that breaks off still has its targets listed, so the check goes on after noting it.
    if (plan.cutError) result.problem = plan.cutError->description();
    const auto addLeftOut = [&](std::size_t which) {
        CheckedTarget left;
        // Places are one-based here, while the listing's index is zero-based.
        left.entry.line = plan.leftOut[which].index + 1;
        left.entry.sourceName = plan.leftOut[which].path;
        left.entry.size = plan.leftOut[which].size;
        left.entry.exact = true;
        left.state = TargetState::LeftOut;
        left.reason = plan.leftOut[which].why;
        result.targets.push_back(std::move(left));
    };
    std::size_t leftOut = 0;
    // Reserved, so that the planned entries' places in it stay put.
    result.targets.reserve(plan.entries.size() + plan.leftOut.size());
    // Maps each planned entry, by its place in plan.entries, to its CheckedTarget, since the read
    // below hands over entries by that place.
    std::vector<CheckedTarget*> targetOf;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        // In the source's order, the entries left out among those installed.
        while (leftOut < plan.leftOut.size() && plan.leftOut[leftOut].index < plan.sourceIndex[i]) addLeftOut(leftOut++);
        result.targets.push_back(checkEntry(plan.entries[i]));
        targetOf.push_back(&result.targets.back());
    }
    while (leftOut < plan.leftOut.size()) addLeftOut(leftOut++);
    if (source.wholeOrNothing()) {
        // In the install's order: what it refuses before reading the source is all it says.
        if (std::any_of(plan.entries.begin(), plan.entries.end(), [](const PlannedEntry& e) { return e.refusal.has_value(); })) {
            result.problem = refusedArchiveMessage(path, "an entry would be refused, and an archive is installed whole or not at all");
            return result;
        }
        // Free space can only be judged on the disk of a known game folder.
        if (!folders_.gamePath.empty()) {
            if (auto reason = freeSpaceReason(plan, resolver_->resolve(folders_.gamePath))) {
                result.problem = refusedArchiveMessage(path, *reason);
                return result;
            }
        }
    }
    try {
        // Every entry's data is handed over, but only provisionally identical archive files are
        // read here; what the callback leaves unread is read by the reader afterwards, so damage
        // anywhere in the source still raises.
        readPlannedFiles(source, plan, [&](std::size_t i, const EntryData& data) {
            CheckedTarget& target = *targetOf[i];
            // The same size stood for identical until the bytes are compared.
            if (target.state == TargetState::Identical && target.entry.exact && !compareWithGame(target, data)) {
                target.state = TargetState::Replaces;
                // Now a replacement, so its owner is looked up as for any file found to be
                // replaced.
                noteOwner(target);
            }
        });
    } catch (const Error& e) {
        // This replaces any cut problem noted earlier, while the targets found so far are kept.
        result.problem = refusedArchiveMessage(path, e.description());
    }
    // Only with the name of an install to replace and a game folder to find it in.
    if (!folders_.replaces.empty() && !folders_.gamePath.empty()) listReplaced(result);
    return result;
}

void InstallCheck::listReplaced(PackageCheck& result) {
    const std::vector<const InstallRecord*> installed = installedRecords();
    const auto old = std::find_if(installed.begin(), installed.end(), [&](const InstallRecord* record) {
        return codepage::equalsIgnoreCaseUtf8(record->name, folders_.replaces);
    });
    if (old == installed.end()) {
        // This message takes the place of any problem found before.
        result.problem = "No Veltro named \"" + folders_.replaces + "\" is installed in " + folders_.gamePath + ", so there is nothing to replace.";
        return;
    }
    std::unordered_set<ChangeKey, ChangeKeyHash> written;
    for (const CheckedTarget& target : result.targets) {
        if (target.entry.targetPath.empty()) continue;
        // Ship tables are keyed under the program's folder and all other targets under the game's,
        // matching how the records keep them.
        FileChange change{target.entry.isShipTable ? FileRoot::Program : FileRoot::Game, recordedTarget(target.entry.targetPath),
                          std::nullopt, std::nullopt, std::nullopt};
        written.insert(changeKey(change));
    }
    // What only the old version wrote is undone with it: named once, in the order it was written.
    std::unordered_set<ChangeKey, ChangeKeyHash> named;
    for (const RecordedChange& change : (*old)->changes) {
        const auto* file = std::get_if<FileChange>(&change);
        // Skipped: changes that are not files, files the old install did not write, targets the
        // new source writes too, and targets already named; insert's false second skips repeats,
        // so the first occurrence sets the order.
        if (!file || !file->written || written.count(changeKey(change)) || !named.insert(changeKey(change)).second) continue;
        CheckedTarget removed;
        removed.entry.targetPath = file->target;
        removed.entry.isShipTable = file->root == FileRoot::Program;
        removed.entry.size = file->written->size;
        removed.entry.exact = true;
        removed.state = TargetState::Removed;
        removed.owner = (*old)->name;
        result.targets.push_back(std::move(removed));
    }
}

CheckedTarget InstallCheck::checkEntry(const PlannedEntry& planned) {
    CheckedTarget target;
    target.entry = planned.entry;
    // Checked in this order: refusal, ship table, document, empty section, then the game file.
    if (planned.refusal) {
        target.state = TargetState::Refused;
        target.reason = *planned.refusal;
        return target;
    }
    if (planned.entry.isShipTable) {
        checkShip(target, planned);
        return target;
    }
    if (planned.entry.isDocument) {
        // Kept with the install, where nothing of the game or of another mod stands.
        target.state = TargetState::Document;
        return target;
    }
    // A package's section without text installs nothing; an archive's empty file is written empty.
    if (!planned.entry.exact && planned.entry.content.empty()) {
        target.state = TargetState::Empty;
        return target;
    }
    // Without a game folder the target stays Unchecked.
    if (folders_.gamePath.empty()) return target;
    checkGameFile(target);
    const TargetState state = target.state;
    // Fails returns here; only targets that would be written go on to the table and
    // EarlierSources.
    const bool writes = state == TargetState::New || state == TargetState::Replaces || state == TargetState::Identical;
    if (!writes) return target;
    if (const auto table = gameTableAt(planned.entry.targetPath)) {
        checkTableReplacement(target, *table);
    }
    // Recorded for later sources only when the write would succeed, so a failed table replacement
    // leaves no trace for them.
    if (target.state != TargetState::Fails) earlier_.wrote(target.entry.targetPath, plannedFingerprint(target.entry));
    return target;
}

bool InstallCheck::compareWithGame(const CheckedTarget& target, const EntryData& data) {
    File file(resolver_->resolve(folders_.gamePath + target.entry.targetPath), File::Access::Read);
    // A game file that cannot be opened counts as different, and the unread rest of the data is
    // left to the reader.
    if (!file.open()) return false;
    for (std::string_view block = data(); !block.empty(); block = data()) {
        // One buffer, resized to each block, serves every comparison.
        existing_.resize(block.size());
        std::size_t got = 0;
        while (got < block.size()) {
            const std::int64_t count = file.read(existing_.data() + got, block.size() - got);
            // End of file or a read error stops the loop, and the short count makes the block
            // unequal.
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        // Equal sizes were checked before, so matching every block means matching the whole file.
        if (got != block.size() || std::string_view(existing_) != block) return false;
    }
    return true;
}

void InstallCheck::checkGameFile(CheckedTarget& target) {
    const std::string& targetPath = target.entry.targetPath;
    // An earlier source's file is identical only when both hashes are known; an archive's exact
    // entry has none, so against another source it is always Replaces, with neither an owner nor
    // compiled copies looked up.
    if (const FileFingerprint* earlier = earlier_.fileAt(targetPath)) {
        const FileFingerprint planned = plannedFingerprint(target.entry);
        const bool known = !earlier->hash.empty() && !planned.hash.empty();
        target.state = known && *earlier == planned ? TargetState::Identical : TargetState::Replaces;
        return;
    }
    if (earlier_.makesFolder(targetPath)) {
        target.state = TargetState::Fails;
        target.reason = kFolderInTheWay;
        return;
    }
    const fs::path path = resolver_->resolve(folders_.gamePath + target.entry.targetPath);
    target.through = throughLinks_.of(target.entry.targetPath, path);
    std::error_code ec;
    // A link is not followed here: a link to a folder is no directory, so it takes the exists
    // branch and, not being a regular file, counts as Replaces.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_directory(status)) {
        target.state = TargetState::Fails;
        target.reason = kFolderInTheWay;
        return;
    }
    if (fs::exists(status)) {
        if (target.entry.exact) {
            // The same size stands for identical until the archive's bytes are compared.
            const bool sameSize = fs::is_regular_file(status) && fs::file_size(path, ec) == target.entry.size && !ec;
            target.state = sameSize ? TargetState::Identical : TargetState::Replaces;
        } else {
            // What the install would leave there: the content and a line end.
            const std::string_view content = target.entry.content;
            // The content "abc" must match a five-byte game file "abc\r\n": the size, the leading
            // content and the closing line end together pin it exactly.
            const bool sameSize = fs::is_regular_file(status) && fs::file_size(path, ec) == content.size() + 2 && !ec;
            const bool identical = sameSize && readWholeFile(path, existing_) &&
                                   std::string_view(existing_).starts_with(content) && existing_.ends_with("\r\n");
            target.state = identical ? TargetState::Identical : TargetState::Replaces;
        }
        if (target.state == TargetState::Replaces) noteOwner(target);
        // Even an identical script is written anew, with a new time: the copies of the old one go stale.
        const std::optional<std::int64_t> modified = modificationTime(path);
        for (const std::string& copy : modified ? compiledTargetsOf(target.entry.targetPath) : std::vector<std::string>{}) {
            target.compiledCopies += compiledFrom(resolver_->resolve(folders_.gamePath + copy), *modified) ? 1 : 0;
        }
        return;
    }
    // A file on the way where a folder has to be made stops the write. Folders are looked at
    // once: a package puts many files into each. Below the game folder each is first what an
    // earlier source of the run leaves there (its target text walked alongside).
    std::size_t end = targetPath.find_last_of("\\/");
    for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (end != std::string::npos && end > 0) {
            const std::string_view text = std::string_view(targetPath).substr(0, end);
            end = targetPath.find_last_of("\\/", end - 1);
            // An earlier source makes this folder, so it and those above it will exist.
            if (earlier_.makesFolder(text)) break;
            if (earlier_.fileAt(text)) {
                target.state = TargetState::Fails;
                target.reason = fileOnTheWayReason(text.substr(text.find_last_of("\\/") + 1));
                return;
            }
        }
        // Cached by native path for the object's lifetime, so each folder is looked at on disk
        // once across every source checked.
        auto known = folderStates_.find(folder.native());
        if (known == folderStates_.end()) {
            const fs::file_status on = fs::status(folder, ec);
            // Unlike the target itself, folders are judged through links.
            const FolderState state = fs::is_directory(on) ? FolderState::Folder : fs::exists(on) ? FolderState::File : FolderState::Missing;
            known = folderStates_.emplace(folder.native(), state).first;
        }
        // An existing folder means every folder above it exists too.
        if (known->second == FolderState::Folder) break;
        if (known->second == FolderState::File) {
            target.state = TargetState::Fails;
            target.reason = fileOnTheWayReason(utf8PathText(folder.filename()));
            return;
        }
        // The root's parent is itself; stopping there ends the walk.
        if (folder == folder.parent_path()) break;
    }
    // Every folder on the way exists or can be made.
    target.state = TargetState::New;
}

void InstallCheck::checkShip(CheckedTarget& target, const PlannedEntry& planned) {
    // An empty section writes no table; otherwise the state stays Unchecked and the ship state
    // says the rest.
    target.state = target.entry.content.empty() ? TargetState::Empty : TargetState::Unchecked;
    std::optional<ShipEntries> entries = planned.ship;
    std::optional<Error> invalid = planned.shipError;
    if (entries) {
        // Kept so that a later source's empty section for the same id takes this table.
        earlier_.wroteShipTable(target.entry.shipId, *entries);
    } else if (!invalid) {
        // An empty section: registration takes the table that is in ShipTGLs already, or the
        // one an earlier source of the run puts there.
        if (const ShipEntries* written = earlier_.shipTable(target.entry.shipId)) {
            entries = *written;
        } else {
            try {
                // Otherwise the table already in the program's folder is read; an error makes the
                // ship TableInvalid.
                entries = readShipEntries(folders_.programFolder, target.entry.shipId);
            } catch (const Error& e) {
                invalid = e;
            }
        }
    }
    if (invalid) {
        target.ship = ShipState::TableInvalid;
        target.reason = oneLine(invalid->description());
        return;
    }
    if (folders_.gamePath.empty()) {
        target.ship = ShipState::Valid;
        return;
    }
    // Read once; a failure's reason is given to every ship checked afterwards.
    if (!readGameTables()) {
        target.ship = ShipState::CannotRegister;
        target.reason = tablesUnreadable_;
        return;
    }
    const bool registered = isShipRegistered(ships_->Strings(), *entries) || earlier_.registers(*entries);
    target.ship = registered ? ShipState::AlreadyRegistered : ShipState::New;
    // Noted so that the same ship in a later source shows as AlreadyRegistered.
    earlier_.registered(*entries);
}

void InstallCheck::noteOwner(CheckedTarget& target) {
    const std::string& targetPath = target.entry.targetPath;
    const FileOwner owner = ownerOf(installedRecords(), targetPath,
                                    [&] { return fingerprintFile(resolver_->resolve(folders_.gamePath + targetPath)); });
    if (owner.state == FileOwner::State::WrittenBy) target.owner = owner.install;
}

std::vector<const InstallRecord*> InstallCheck::installedRecords() {
    // Read on first need and kept, so the returned pointers stay valid as long as installed_ is
    // not read again.
    if (!installed_) installed_ = readInstalledRecords(folders_.gamePath);
    std::vector<const InstallRecord*> installed;
    for (const InstallRecord& record : *installed_) installed.push_back(&record);
    return installed;
}

void InstallCheck::checkTableReplacement(CheckedTarget& target, TglTable table) {
    const RegisteredShips ships = registeredShips(installedRecords(), table);
    try {
        // A table replacement that cannot take the registered ships again makes the target fail
        // with its reason; otherwise the note says what it does to them.
        withShipsAgain(target.entry, table, ships);
    } catch (const Error& e) {
        target.state = TargetState::Fails;
        target.reason = e.description();
        return;
    }
    target.note = tableReplacementNote(table, ships.ships);
}

bool InstallCheck::readGameTables() {
    // Later calls give the first call's result.
    if (tablesRead_) return tablesUnreadable_.empty();
    tablesRead_ = true;
    // Both tables are loaded to prove they can be read, but only the ships table is kept; the
    // reason names the first one that fails.
    for (const TglTable which : {TglTable::Ships, TglTable::QuickBattle}) {
        try {
            auto table = loadGameTable(folders_.gamePath, which);
            if (which == TglTable::Ships) ships_ = std::move(table);
        } catch (const GameTableError& e) {
            tablesUnreadable_ = "the game's table " + printableName(e.path()) + " cannot be read: " +
                                (e.missing() ? std::string("it does not exist") : e.reason());
            return false;
        }
    }
    return true;
}

} // namespace veltro::install
