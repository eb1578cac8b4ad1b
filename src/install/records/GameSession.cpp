/*
 * Owns one game's Veltro folder for as long as it lives. It holds an exclusive lock on that folder
 * and on each table found, and loads every record in Veltro\installed, with sound ones going to
 * records_ and unreadable ones to damaged_. The constructor then finishes what a killed run left:
 * it rolls back unfinished installs newest first, completes interrupted removals, and settles
 * records put aside. Installs go through beginRecord, saveRecord and then finishRecord or
 * abandonRecord, while removals go through uninstall; table edits stay in memory until
 * writeTables. tidyUp moves backups that no record names into Veltro\kept, removes emptied folders
 * and releases the locks.
 */
#include "install/records/GameSession.h"

#include "helpers/Win32Helpers.h"
#include "install/plan/SafeTarget.h"
#include "install/records/ChangeSteps.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"
#include "tgl/TGLFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace veltro::install {

namespace {

// A wrapped error's innermost reason, on one line: the system's text after the last "Reason: ",
// else the whole description.
std::string causeOf(const Error& error) {
    const std::string& text = error.description();
    // rfind takes the innermost of nested reasons: "X cannot be read.  Reason: Y failed.  Reason:
    // Access is denied." gives "Access is denied.". The 8 is the length of "Reason: ".
    const std::size_t at = text.rfind("Reason: ");
    return oneLine(at == std::string::npos ? text : text.substr(at + 8));
}

constexpr const char* kSource = "GameSession";
constexpr std::string_view kRecordExtension = ".json";
// A record put aside while another install takes its place. It does not end in ".json", so
// endsWith on kRecordExtension never matches it.
constexpr std::string_view kReplacedExtension = ".json.replaced";

std::string recordFileName(const std::string& name, bool replaced) {
    return name + std::string(replaced ? kReplacedExtension : kRecordExtension);
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A table's temporary file as the atomic writer names it: "." + name + "." + six characters.
bool isTableTemporary(const std::string& file, const std::string& table) {
    // For a table file named T, a match is ".T." followed by exactly six letters or digits, such
    // as ".T.a1B2c3". Any other length or character is left alone.
    const std::string head = "." + table + ".";
    return file.size() == head.size() + 6 && file.compare(0, head.size(), head) == 0 &&
           std::all_of(file.begin() + static_cast<std::ptrdiff_t>(head.size()), file.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A file the game did not have is written under its own name (see RecordedInstall), so after a
// kill the file there is the install's whole file or one cut short, shorter than planned. A file
// streamed from an archive is planned with its size alone: its hash is known only once it is
// written, and a crash can come before the record learns it.
bool isWhatWasWritten(const fs::path& path, const FileFingerprint& written) {
    const std::optional<FileFingerprint> now = fingerprintFile(path);
    // No file at all means there is nothing of the install's to remove.
    if (!now) return false;
    // Shorter than planned is taken as a write cut short by a kill, whatever its content.
    if (now->size < written.size) return true;
    // With no hash recorded, the size alone decides; a file longer than planned, or of the same
    // size with a different hash, is not the install's.
    return written.hash.empty() ? now->size == written.size : *now == written;
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool isEmptyFolder(const fs::path& path) {
    std::error_code ec;
    // symlink_status keeps a link to a folder from counting as one; any error gives false.
    return fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec;
}

InstallRecord readRecordFile(const fs::path& path) {
    try {
        return recordFromJson(nlohmann::json::parse(readWholeFile(path)));
    } catch (const std::exception& e) {
        // Any read or parse failure is reported with the record's path; callers see only Error.
        throw Error(kSource, "The install record " + utf8PathText(path) + " cannot be read.  Reason: " + e.what());
    }
}

} // namespace

// Read-only look without taking the lock. Only ".json" records in state Finished are returned,
// sorted by sequence. A missing installed folder sets ec and gives an empty list.
std::vector<InstallRecord> readInstalledRecords(const std::string& gamePath) {
    std::vector<InstallRecord> records;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(nativePath(gamePath + "\\Veltro\\installed"), ec)) {
        if (!endsWith(entry.path().filename().string(), kRecordExtension)) continue;
        try {
            InstallRecord record = readRecordFile(entry.path());
            if (record.state == RecordState::Finished) records.push_back(std::move(record));
        } catch (const Error&) {
            // A damaged record is named by the session that opens the game; a look leaves it.
        }
    }
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    return records;
}

void setEntryText(tgl::TGLStrings& strings, const std::string& key, const std::optional<TglEntryText>& value) {
    const std::u16string key16 = codepage::utf8ToUtf16(key);
    // Removed first so that Add creates a fresh entry instead of meeting the old one.
    if (strings.Lookup(key16)) strings.Remove(key16);
    if (!value) return;
    const std::u16string name = codepage::utf8ToUtf16(value->name);
    const std::u16string text = codepage::utf8ToUtf16(value->text);
    const std::u16string sound = codepage::utf8ToUtf16(value->sound);
    // Add fills in blank texts; an earlier entry comes back exactly as it was.
    const tgl::TGLStringRef entry = strings.Add(name, text.empty() ? u" " : text, sound.empty() ? name + u".wav" : sound);
    // Add was given " " and name + ".wav" in place of blanks; these two lines put back the
    // recorded values, empty ones included.
    entry->Data = text;
    entry->MediaFilename = sound;
}

std::optional<TglEntryText> entryText(const tgl::TGLStrings& strings, const std::string& key) {
    const tgl::TGLStringRef entry = strings.Lookup(codepage::utf8ToUtf16(key));
    // No entry under the key: the caller gets nothing, the same as a taken-out entry in a record.
    if (!entry) return std::nullopt;
    return TglEntryText{codepage::utf16ToUtf8(entry->Name), codepage::utf16ToUtf8(entry->Data),
                        codepage::utf16ToUtf8(entry->MediaFilename)};
}

std::optional<TglEntryText> currentEntry(GameSession& session, TglTable table, const std::string& key) {
    // May load the table on first use, so it can throw GameTableError.
    return entryText(session.table(table).Strings(), key);
}

ExclusiveFileLock lockTable(const fs::path& table, const std::function<void()>& onWait) {
    // The lock file sits beside the table as "." + its file name + ".lock"; a bare file name locks
    // in the current folder.
    const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
    return ExclusiveFileLock::acquire(folder / ("." + table.filename().string() + ".lock"), onWait);
}

std::string waitingMessage(const std::string& gamePath) {
    return "Waiting for another install into " + gamePath + " to finish...";
}

std::string recoveryMessage(const RecoveryNote& note) {
    if (note.action == RecoveryNote::Action::RolledBack) {
        return "The install of Veltro \"" + note.name +
               "\" was cut short; everything it had changed in your Game has been put back as it was.";
    }
    return "The removal of Veltro \"" + note.name + "\" was cut short; it has now been finished.";
}

void recoverInterruptedChanges(const GameFolders& folders,
                               const std::function<void(const std::string&, assistant::MessageKind)>& say) {
    // Constructing the session runs recovery; the session is destroyed at the end of this call,
    // which releases its locks through tidyUp.
    GameSession session(folders, [&] { say(waitingMessage(folders.gamePath), assistant::MessageKind::Information); });
    for (const RecoveryNote& note : session.recovered()) say(recoveryMessage(note), assistant::MessageKind::Warning);
}

std::string keptChangeMessage(const std::string& name, const KeptChange& kept) {
    std::string text = kept.what + " was changed after Veltro \"" + name + "\" was installed and is kept as it is.";
    // The second sentence appears only when something was kept aside.
    if (!kept.keptBefore.empty()) text += "  What stood there before is kept in " + kept.keptBefore + ".";
    return text;
}

std::string missingOriginalMessage(const std::string& path) {
    return "The original of " + path + " is missing from Veltro\\backup, so that file is left as it is.";
}

std::string unfinishedRemovalMessage(const std::string& name) {
    return "The removal of Veltro \"" + name +
           "\" could not be finished; what is named above was left as it is, and the next veltro command on this game "
           "finishes it.";
}

std::string damagedRecordMessage(const DamagedRecord& record) {
    return "The install record " + record.path + " is damaged, so nothing of it is carried out: " + record.cause + ".";
}

std::string forgottenMessage(const std::string& name, const std::string& keptFolder) {
    return "The damaged install record of \"" + name + "\" has been taken out of the books without touching the game; it and " +
           "the originals it kept are in " + keptFolder + ".";
}

std::string compiledCopyMessage(const std::string& name, const KeptChange& kept) {
    return kept.what + " was compiled by the game from a script of Veltro \"" + name + "\" and goes with it: it is kept in " +
           kept.keptBefore + ".";
}

GameSession::GameSession(GameFolders folders, const std::function<void()>& onWait)
    : folders_(std::move(folders)), resolver_(std::make_unique<NativePathResolver>()) {
    std::error_code ec;
    const fs::path game = nativePath(folders_.gamePath);
    // Checked before anything is created, so a wrong path never gets a Veltro folder made inside
    // it.
    if (folders_.gamePath.empty() || !fs::is_directory(game, ec)) {
        throw Error(kSource, "The game folder " + folders_.gamePath + " does not exist.");
    }
    veltroFolder_ = nativePath(folders_.gamePath + "\\Veltro");
    // Whoever held the lock before may remove the emptied folder while we wait: make it again.
    for (int attempt = 0;; ++attempt) {
        try {
            fs::create_directories(veltroFolder_, ec);
            lock_ = ExclusiveFileLock::acquire(veltroFolder_ / "lock", onWait);
            break;
        } catch (const std::system_error& e) {
            // Only ENOENT, the folder vanishing between create and lock, is retried, for 101 tries
            // in all (attempts 0 to 100); any other system error fails at once.
            if (e.code().value() != ENOENT || attempt >= 100) {
                throw Error(kSource, "The game folder " + folders_.gamePath + " cannot be locked.  Reason: " + e.what());
            }
        }
    }
    try {
        for (TglTable which : {TglTable::Ships, TglTable::QuickBattle}) {
            const fs::path table = resolve(FileRoot::Game, tablePath(which));
            // A table whose folder is absent is neither locked nor cleaned of temporaries.
            if (!fs::is_directory(table.parent_path(), ec)) continue;
            tableLocks_.push_back(lockTable(table, onWait));
            // A table write that died leaves its full-size temporary file; nobody else writes now.
            for (const auto& entry : fs::directory_iterator(table.parent_path(), ec)) {
                if (isTableTemporary(entry.path().filename().string(), table.filename().string())) {
                    removeQuietly(entry.path());
                }
            }
        }

        const fs::path installed = veltroFolder_ / "installed";
        // Without an installed folder, ec is set and there are no records to load.
        for (const auto& entry : fs::directory_iterator(installed, ec)) {
            const std::string file = entry.path().filename().string();
            const bool replaced = endsWith(file, kReplacedExtension);
            if (!replaced && !endsWith(file, kRecordExtension)) {
                // Other unknown files are left in place.
                if (file.starts_with(".")) removeQuietly(entry.path());  // a record write that died
                continue;
            }
            load(entry.path(), replaced);
        }
        // Sorted by sequence, so recovery and every later list see installs in the order they were
        // made.
        std::sort(records_.begin(), records_.end(),
                  [](const auto& a, const auto& b) { return a->record.sequence < b->record.sequence; });
        // Only with every record known may a backup that none of them names be put aside.
        allRecordsKnown_ = damaged_.empty();
        try {
            // Any exception from recovery, table errors included, is rewrapped with the game path.
            recover();
        } catch (const std::exception& e) {
            throw Error(kSource, "A change to the game folder " + folders_.gamePath +
                                     " that was cut short cannot be finished or taken back.  Reason: " + e.what());
        }
        // A kept copy being made when a disable was cut short is not one yet, and one beside an
        // installed record of its name is stale (see dropKeptCopy).
        for (const auto& entry : fs::directory_iterator(disabledFolder(), ec)) {
            const std::string name = utf8PathText(entry.path().filename());
            // find only matches finished records that are not put aside.
            if (name.starts_with(".") || find(name)) fs::remove_all(entry.path(), ec);
        }
        if (isEmptyFolder(disabledFolder())) fs::remove(disabledFolder(), ec);
    } catch (...) {
        // A constructor that throws never runs the destructor, so the locks taken above are
        // released here.
        tidyUp();
        throw;
    }
}

GameSession::~GameSession() { tidyUp(); }

void GameSession::load(const fs::path& file, bool replaced) {
    const std::string fileName = file.filename().string();
    std::string text;
    std::string cause;
    InstallRecord record;
    // Each branch sets cause; an empty cause at the end means the record is sound.
    if (!readWholeFile(file, text)) {
        cause = "it cannot be read";
    } else if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        cause = "it is empty";
    } else {
        try {
            record = recordFromJson(nlohmann::json::parse(text));
            // The JSON parsed and has the right shape, but recordDamage can still find it
            // unusable. Exceptions other than the two caught here leave load and end the
            // constructor.
            if (auto damage = recordDamage(record, fileName, folders_.programFolder)) cause = *damage;
        } catch (const nlohmann::json::parse_error&) {
            cause = "it is cut short or is not JSON";
        } catch (const RecordShapeError& e) {
            cause = e.what();
        }
    }
    if (cause.empty()) {
        auto stored = std::make_unique<Stored>();
        stored->replaced = replaced;
        stored->record = std::move(record);
        records_.push_back(std::move(stored));
        return;
    }
    DamagedRecord damaged;
    // The extension is cut off: "Fleet.json.replaced" gives "Fleet", and "Fleet.json" also gives
    // "Fleet".
    damaged.name = fileName.substr(0, fileName.size() - (replaced ? kReplacedExtension : kRecordExtension).size());
    damaged.path = utf8PathText(file);
    damaged.cause = std::move(cause);
    damaged.file = file;
    // Kept so that beginRecord never reuses this sequence. A record that did not parse keeps the
    // value a default-constructed one has.
    damaged.sequence = record.sequence;
    for (const RecordedChange& change : record.changes) {
        const auto* fileChange = std::get_if<FileChange>(&change);
        // A backup is listed only when it is not "." and unsafeShipIdReason finds nothing wrong
        // with it; forget later moves only these listed names.
        if (fileChange && fileChange->backup && *fileChange->backup != "." && !unsafeShipIdReason(*fileChange->backup)) {
            damaged.backups.push_back(*fileChange->backup);
        }
    }
    damaged_.push_back(std::move(damaged));
}

const DamagedRecord* GameSession::findDamaged(const std::string& name) const {
    for (const DamagedRecord& damaged : damaged_) {
        // Case is ignored, as in every name lookup here.
        if (codepage::equalsIgnoreCaseUtf8(damaged.name, name)) return &damaged;
    }
    return nullptr;
}

fs::path GameSession::keepAside(const fs::path& file, const std::string& keptName) {
    const fs::path kept = veltroFolder_ / "kept";
    std::error_code ec;
    fs::create_directories(kept, ec);
    const fs::path name = keptName.empty() ? file.filename() : pathFromUtf8(keptName);
    fs::path to = kept / name;
    // Free names are found by appending a number: if "7.3.Main.py" is taken, then "7.3.Main.py
    // (2)", then " (3)". symlink_status makes a dangling link count as taken.
    for (int n = 2; fs::exists(fs::symlink_status(to, ec)); ++n) to = kept / (name.native() + fs::path(" (" + std::to_string(n) + ")").native());
    // Errors from the move are not caught here; forget and tidyUp decide what to do with them.
    moveReplacing(file, to);
    return to;
}

std::string GameSession::forget(const std::string& name) {
    // Backups named by a sound record are left in place even when a damaged record also names
    // them.
    std::unordered_set<std::string> needed;
    for (const auto& stored : records_) {
        for (const RecordedChange& change : stored->record.changes) {
            if (const auto* file = std::get_if<FileChange>(&change); file && file->backup) needed.insert(*file->backup);
        }
    }
    try {
        // Every damaged record of that name is handled, for instance both a ".json" and a
        // ".json.replaced".
        for (auto it = damaged_.begin(); it != damaged_.end();) {
            if (!codepage::equalsIgnoreCaseUtf8(it->name, name)) {
                ++it;
                continue;
            }
            std::error_code ec;
            for (const std::string& backup : it->backups) {
                if (!needed.count(backup) && fs::exists(fs::symlink_status(backupFolder() / backup, ec))) {
                    keepAside(backupFolder() / backup);
                }
            }
            keepAside(it->file);
            it = damaged_.erase(it);
        }
    } catch (const std::system_error& e) {
        // An earlier match may already have been moved and erased before the failure.
        throw RecordError(kSource, "The damaged install record of \"" + name + "\" could not be moved into " +
                                       utf8PathText(veltroFolder_ / "kept") + ".  Reason: " + e.what());
    }
    // With no damaged record left, tidyUp may now sweep unnamed backups.
    allRecordsKnown_ = damaged_.empty();
    return utf8PathText(veltroFolder_ / "kept");
}

std::vector<const InstallRecord*> GameSession::installed() const {
    std::vector<const InstallRecord*> list;
    for (const auto& stored : records_) {
        // Records put aside and records not finished are left out.
        if (!stored->replaced && stored->record.state == RecordState::Finished) list.push_back(&stored->record);
    }
    return list;
}

const InstallRecord* GameSession::find(const std::string& name) const {
    const Stored* stored = findStored(name, false);
    // Only a finished record that is not put aside counts as installed.
    return stored && stored->record.state == RecordState::Finished ? &stored->record : nullptr;
}

GameSession::Stored* GameSession::findReplacedFor(const std::string& installName) const {
    for (const auto& stored : records_) {
        if (!stored->replaced) continue;
        // An empty replacedBy means the record was put aside by a reinstall under its own name.
        const std::string& by = stored->record.replacedBy.empty() ? stored->record.name : stored->record.replacedBy;
        if (codepage::equalsIgnoreCaseUtf8(by, installName)) return stored.get();
    }
    return nullptr;
}

GameSession::Stored* GameSession::findStored(const std::string& name, bool replaced) const {
    for (const auto& stored : records_) {
        if (stored->replaced == replaced && codepage::equalsIgnoreCaseUtf8(stored->record.name, name)) return stored.get();
    }
    return nullptr;
}

fs::path GameSession::resolve(FileRoot root, const std::string& target) {
    // The target is appended to the chosen root as text before resolving.
    return resolver_->resolve((root == FileRoot::Game ? folders_.gamePath : folders_.programFolder) + target);
}

fs::path GameSession::resolve(const InstallRecord& record, const FileChange& change) {
    // Unlike the overload above, a program-folder file resolves against the folder its own record
    // was made with.
    return resolver_->resolve((change.root == FileRoot::Game ? folders_.gamePath : programFolderOf(record)) + change.target);
}

std::string GameSession::programFolderOf(const InstallRecord& record) const {
    return record.programFolder.empty() ? folders_.programFolder : record.programFolder;
}

NativePathResolver& GameSession::resolver() { return *resolver_; }

fs::path GameSession::backupFolder() const { return veltroFolder_ / "backup"; }

std::string GameSession::backupName(const InstallRecord& record, std::size_t changeIndex, const std::string& target) {
    const std::size_t slash = target.find_last_of("\\/");
    // Sequence 7, change 3 and target "\scripts\Main.py" give "7.3.Main.py". beginRecord reads the
    // leading digits back.
    return std::to_string(record.sequence) + "." + std::to_string(changeIndex) + "." +
           (slash == std::string::npos ? target : target.substr(slash + 1));
}

fs::path GameSession::disabledFolder() const { return veltroFolder_ / "disabled"; }

fs::path GameSession::keptCopyFolder(const std::string& name) const {
    // Names are matched without regard to letter case, as the game's file names are.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(disabledFolder(), ec)) {
        const std::string folder = utf8PathText(entry.path().filename());
        // Dot-prefixed folders are copies still being made and are never matched.
        if (!folder.starts_with(".") && codepage::equalsIgnoreCaseUtf8(folder, name)) return entry.path();
    }
    // With no match, this is the path a new kept copy would take.
    return disabledFolder() / pathFromUtf8(name);
}

void GameSession::dropKeptCopy(const std::string& name) {
    std::error_code ec;
    const fs::path folder = keptCopyFolder(name);
    if (!fs::exists(fs::symlink_status(folder, ec))) return;
    fs::remove_all(folder, ec);
    // The disabled folder goes once its last kept copy has gone.
    if (isEmptyFolder(disabledFolder())) fs::remove(disabledFolder(), ec);
}

std::optional<FileFingerprint> GameSession::fingerprint(const fs::path& path) {
    std::error_code sizeError, timeError;
    const std::uintmax_t size = fs::file_size(path, sizeError);
    const fs::file_time_type modified = fs::last_write_time(path, timeError);
    // A file whose size or time cannot be read is hashed directly and not cached.
    if (sizeError || timeError) return fingerprintFile(path);
    if (auto known = fingerprints_.find(path.native());
        known != fingerprints_.end() && known->second.size == size && known->second.modified == modified) {
        return known->second.print;
    }
    std::optional<FileFingerprint> print = fingerprintFile(path);
    // Cached only when the hashed size agrees with the size read before it, so a file changing
    // mid-read is not stored.
    if (print && print->size == size) fingerprints_[path.native()] = {size, modified, *print};
    return print;
}

fs::path GameSession::temporaryBeside(const fs::path& target) {
    // "Main.py" gets ".Main.py.veltro-new" in the same folder; rollBack removes this file.
    return target.parent_path() / ("." + target.filename().string() + ".veltro-new");
}

void GameSession::save(Stored& stored) {
    const fs::path folder = veltroFolder_ / "installed";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / recordFileName(stored.record.name, stored.replaced);
    try {
        // Not synced one by one: a hundred packages in one run would wait seconds for the disk.
        // A record is still whole or absent after a kill, which is what recovery relies on.
        // Without indentation, which would be a third of a large record; `veltro show` reads it out.
        writeFileAtomically(file, toJson(stored.record).dump(), false);
    } catch (const std::system_error& e) {
        // Only system errors become RecordError; finishRecord relies on this type to undo its
        // state change.
        throw RecordError(kSource, "The install record " + utf8PathText(file) + " could not be written.  Reason: " +
                                       e.what());
    }
}

void GameSession::erase(Stored& stored) {
    removeQuietly(veltroFolder_ / "installed" / recordFileName(stored.record.name, stored.replaced));
    // Frees the Stored, so the reference passed in must not be used after this call.
    records_.erase(std::find_if(records_.begin(), records_.end(), [&](const auto& s) { return s.get() == &stored; }));
}

InstallRecord& GameSession::beginRecord(InstallRecord plan, const std::string& replaces) {
    // A damaged record of the same name blocks the install, since its backups and sequence are not
    // known.
    if (const DamagedRecord* damaged = findDamaged(plan.name)) {
        throw RecordError(kSource, "\"" + plan.name + "\" cannot be installed while its install record is damaged.  " +
                                       damagedRecordMessage(*damaged));
    }
    const bool otherName = !replaces.empty() && !codepage::equalsIgnoreCaseUtf8(replaces, plan.name);
    if (otherName) {
        const Stored* old = findStored(replaces, false);
        // Framework records cannot be replaced by an install under another name.
        if (!old || old->record.state != RecordState::Finished || old->record.kind == RecordKind::Framework) {
            throw Error(kSource, "No Veltro named \"" + replaces + "\" is installed in " + folders_.gamePath + ", so \"" + plan.name +
                                     "\" has nothing to replace.");
        }
        if (findStored(plan.name, false)) {
            throw Error(kSource, "\"" + plan.name + "\" is installed already; it cannot take the place of \"" + replaces +
                                     "\" as well.  Uninstall one of them first.");
        }
    }
    // earlier is either the record being replaced under another name, or the same name being
    // installed again.
    if (Stored* earlier = findStored(otherName ? replaces : plan.name, false)) {
        // Reinstalling under the same name must keep the kind: a package cannot overwrite a
        // framework record, nor the other way round.
        if (!otherName && earlier->record.kind != plan.kind) {
            throw Error(kSource, "\"" + plan.name + "\" is already installed as " +
                                     (earlier->record.kind == RecordKind::Framework ? "part of the plugin framework"
                                                                                     : "a package") +
                                     "; it cannot be installed again under that name.");
        }
        // Aside first: a crash before the new record is saved finds the old one and puts it back.
        const fs::path folder = veltroFolder_ / "installed";
        std::error_code ec;
        fs::rename(folder / recordFileName(earlier->record.name, false), folder / recordFileName(earlier->record.name, true),
                   ec);
        if (ec) throw Error(kSource, "The install record of \"" + plan.name + "\" cannot be put aside.  Reason: " + ec.message());
        earlier->replaced = true;
        // Renamed first: a crash before this is saved finds the old record aside for nobody, and
        // the new one not saved yet, so the old one is put back.
        earlier->record.replacedBy = otherName ? plan.name : std::string();
        if (otherName) save(*earlier);
    }
    // The sequence names the new record's backups: it must not be one that a damaged record, or
    // a backup nobody could read the owner of, has used.
    std::uint64_t sequence = 0;
    // Taken from sound records, damaged ones and backup file names, so no backup name already on
    // disk can be produced again.
    for (const auto& stored : records_) sequence = std::max(sequence, stored->record.sequence);
    for (const DamagedRecord& damaged : damaged_) sequence = std::max(sequence, damaged.sequence);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backupFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t digits = name.find_first_not_of("0123456789");
        // Names without leading digits or made only of digits are skipped. At most 18 digits
        // always fits in 64 bits, so stoull cannot overflow; "12.0.Main.py" contributes 12.
        if (digits == 0 || digits == std::string::npos || digits > 18) continue;
        sequence = std::max<std::uint64_t>(sequence, std::stoull(name.substr(0, digits)));
    }
    // The new record is only in memory until saveRecord writes it.
    plan.sequence = sequence + 1;
    plan.state = RecordState::Unfinished;
    plan.installedAt = utcTimestamp();
    plan.programFolder = folders_.programFolder;
    auto stored = std::make_unique<Stored>();
    stored->record = std::move(plan);
    records_.push_back(std::move(stored));
    // Each Stored is heap-held, so this reference stays valid while records_ grows, until the
    // record is erased.
    return records_.back()->record;
}

void GameSession::saveRecord(InstallRecord& record) {
    for (const auto& stored : records_) {
        // A record that this session does not hold is ignored without error.
        if (&stored->record == &record) return save(*stored);
    }
}

UninstallOutcome GameSession::finishRecord(InstallRecord& record) {
    record.state = RecordState::Finished;
    try {
        saveRecord(record);
    } catch (const RecordError&) {
        record.state = RecordState::Unfinished;  // as it stands on disk: abandonRecord can take it back
        throw;
    }
    // A kept copy of this name is no longer needed once the install is finished.
    dropKeptCopy(record.name);
    // The record put aside for this install is undone now, without force, and its outcome is
    // returned.
    if (Stored* replaced = findReplacedFor(record.name)) return undo(*replaced, false);
    return {};
}

UninstallOutcome GameSession::uninstall(const std::string& name, bool force) {
    Stored* stored = findStored(name, false);
    if (!stored || stored->record.state != RecordState::Finished) {
        UninstallOutcome outcome;
        // A missing or unfinished name gives an empty outcome, with a failure only when a damaged
        // record explains it.
        if (const DamagedRecord* damaged = findDamaged(name)) outcome.failures.push_back(damagedRecordMessage(*damaged));
        return outcome;
    }
    return undo(*stored, force);
}

std::unique_ptr<tgl::TGLFile> loadGameTable(const std::string& gamePath, TglTable which) {
    auto file = std::make_unique<tgl::TGLFile>();
    file->SetFilename(systemPathText(gamePath + tablePath(which)));
    try {
        file->Load();
    } catch (const Error& e) {
        std::error_code ec;
        const bool missing = !fs::exists(nativePath(file->Filename()), ec);
        // A missing file is reported with the system's file-not-found text and missing set; any
        // other failure gives the innermost cause.
        throw GameTableError(file->Filename(), false, missing ? oneLine(helper_Win32ErrorText(win32::kErrorFileNotFound)) : causeOf(e),
                             missing);
    }
    return file;
}

tgl::TGLFile& GameSession::table(TglTable which) {
    auto& slot = tables_[static_cast<int>(which)];
    // A failed load leaves the slot empty, so the next call tries again.
    if (!slot) slot = loadGameTable(folders_.gamePath, which);
    return *slot;
}

void GameSession::markTableChanged(TglTable which) { tableChanged_[static_cast<int>(which)] = true; }

void GameSession::discardTables() {
    for (int i = 0; i < 2; ++i) {
        // Edits not yet written are lost; the next table() call reloads from disk.
        tables_[i].reset();
        tableChanged_[i] = false;
    }
}

GameTableError::GameTableError(std::string path, bool writing, std::string reason, bool missing)
    : std::runtime_error("The game's table " + path + " could not be " + (writing ? "written" : "read") + ": " + reason),
      path_(std::move(path)), writing_(writing), missing_(missing), reason_(std::move(reason)) {}

void GameSession::writeTables() {
    tgl::TGLFile* ships = tableChanged_[0] ? tables_[0].get() : nullptr;
    tgl::TGLFile* quickBattle = tableChanged_[1] ? tables_[1].get() : nullptr;
    // Kept so that a failure of the second write can put the first table back: the game never
    // sees a ship half registered.
    std::optional<std::string> shipsBefore;
    // Read only when both tables will be written, since only then can the second write fail after
    // the first has succeeded.
    if (ships && quickBattle) shipsBefore = readWholeFile(nativePath(ships->Filename()));
    const auto update = [](tgl::TGLFile& table) {
        try {
            table.Update(table.Filename(), true);
        } catch (const Error& e) {
            throw GameTableError(table.Filename(), true, causeOf(e));
        }
    };
    if (ships) update(*ships);
    // Cleared only after a successful write; if it throws, both flags stay set.
    tableChanged_[0] = false;
    if (quickBattle) {
        try {
            update(*quickBattle);
        } catch (...) {
            if (shipsBefore) {
                try {
                    // A failed restore is swallowed; the Quick Battle error below is the one
                    // reported.
                    writeFileAtomically(nativePath(ships->Filename()), *shipsBefore);
                } catch (...) {
                }
            }
            // In-memory tables now hold edits that are not on disk, so they are dropped.
            discardTables();
            throw;
        }
    }
    tableChanged_[1] = false;
}

void GameSession::recover() {
    // Newest first: an older record's "before" is what a newer one found.
    std::vector<Stored*> unfinished;
    for (const auto& stored : records_) {
        if (stored->record.state == RecordState::Unfinished) unfinished.push_back(stored.get());
    }
    for (auto it = unfinished.rbegin(); it != unfinished.rend(); ++it) {
        // Copied first: rollBack erases the record, and with it the name.
        const std::string name = (*it)->record.name;
        rollBack(**it);
        recovered_.push_back({name, RecoveryNote::Action::RolledBack});
    }
    std::vector<Stored*> removing;
    for (const auto& stored : records_) {
        if (stored->record.state == RecordState::Removing) removing.push_back(stored.get());
    }
    for (Stored* stored : removing) {
        const std::string name = stored->record.name;
        // The same force the interrupted removal was started with is used again.
        undo(*stored, stored->record.forceRemoval);
        recovered_.push_back({name, RecoveryNote::Action::RemovalEnded});
    }
    // A record put aside by an install: the new one finished (undo the old one under it), or
    // never got that far (the old one is the installed one again).
    std::vector<Stored*> replaced;
    for (const auto& stored : records_) {
        if (stored->replaced) replaced.push_back(stored.get());
    }
    for (Stored* stored : replaced) {
        const std::string name = stored->record.name;
        const std::string by = stored->record.replacedBy.empty() ? name : stored->record.replacedBy;
        // Whether the new install finished is not known while its record is damaged.
        if (findDamaged(by)) continue;
        // Matches whatever sound record of that name is left after the two passes above.
        if (findStored(by, false)) {
            undo(*stored, false);
            recovered_.push_back({name, RecoveryNote::Action::RemovalEnded});
        } else {
            reinstate(*stored);
        }
    }
}

void GameSession::reinstate(Stored& replaced) {
    const fs::path folder = veltroFolder_ / "installed";
    std::error_code ec;
    // Rename errors are ignored; the record is treated as installed either way.
    fs::rename(folder / recordFileName(replaced.record.name, true), folder / recordFileName(replaced.record.name, false), ec);
    replaced.replaced = false;
    // Saved only when the file holds another install's name; a same-name reinstall left nothing to
    // clear.
    if (!replaced.record.replacedBy.empty()) {
        replaced.record.replacedBy.clear();
        try {
            save(replaced);
        } catch (const RecordError&) {
            // Installed again either way: the name is read only from a record put aside.
        }
    }
}

void GameSession::abandonRecord(InstallRecord& record) {
    // Copied before rollBack, which frees the record.
    const std::string name = record.name;
    for (const auto& stored : records_) {
        if (&stored->record != &record) continue;
        rollBack(*stored);
        // The record this install had put aside becomes the installed one again.
        if (Stored* replaced = findReplacedFor(name)) reinstate(*replaced);
        return;
    }
}

void GameSession::rollBack(Stored& stored) {
    InstallRecord& record = stored.record;
    // Changes are walked backwards, so each one meets the state it left once the later changes are
    // undone.
    for (auto it = record.changes.rbegin(); it != record.changes.rend(); ++it) {
        if (const auto* file = std::get_if<FileChange>(&*it)) {
            const fs::path target = resolve(record, *file);
            // A temporary from a write cut short is dropped first.
            removeQuietly(temporaryBeside(target));
            std::error_code ec;
            if (file->backup && fs::exists(fs::symlink_status(backupFolder() / *file->backup, ec))) {
                fs::create_directories(target.parent_path(), ec);
                try {
                    // A failed move leaves the backup where it is; with this record erased, tidyUp
                    // then keeps it aside.
                    moveReplacing(backupFolder() / *file->backup, target);
                } catch (const std::system_error&) {
                }
            } else if (!file->backup && file->written && isWhatWasWritten(target, *file->written)) {
                removeQuietly(target);
            }
        } else if (const auto* folder = std::get_if<FolderChange>(&*it)) {
            const fs::path path = resolve(FileRoot::Game, folder->target);
            std::error_code ec;
            // A removed folder is made again; a created one goes only if it is now empty.
            if (folder->removed) {
                fs::create_directories(path, ec);
            } else if (isEmptyFolder(path)) {
                fs::remove(path, ec);
            }
        } else if (const auto* attributes = std::get_if<AttributeChange>(&*it)) {
            // Forced by default, so the before-attributes come back whatever the file has now.
            restoreAttributes(*this, *attributes);
        } else if (const auto* entry = std::get_if<EntryChange>(&*it)) {
            try {
                setEntryText(table(entry->table).Strings(), entry->key, entry->before);
                markTableChanged(entry->table);
            } catch (const std::exception&) {
                // A table that cannot be read was not written by this install either.
            }
        }
    }
    // If the write throws, erase is skipped and the record stays on disk as unfinished for the
    // next session.
    writeTables();
    erase(stored);
}

void GameSession::tidyUp() noexcept {
    try {
        // An empty path means the lock was never taken; there is nothing to release or sweep.
        if (lock_.path().empty()) return;
        // Backups that no record names any more (left by a crash, or by a file that could not be
        // put back) are the player's: kept, never thrown away.
        if (!allRecordsKnown_) {
            tableLocks_.clear();
            lock_.release();
            return;
        }
        std::unordered_set<std::string> needed;
        for (const auto& stored : records_) {
            for (const RecordedChange& change : stored->record.changes) {
                if (const auto* file = std::get_if<FileChange>(&change); file && file->backup) needed.insert(*file->backup);
            }
        }
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(backupFolder(), ec)) {
            if (!needed.count(entry.path().filename().string())) {
                try {
                    // A backup that cannot be moved stays in the backup folder.
                    keepAside(entry.path());
                } catch (const std::system_error&) {
                }
            }
        }
        for (const char* folder : {"backup", "installed"}) {
            if (isEmptyFolder(veltroFolder_ / folder)) fs::remove(veltroFolder_ / folder, ec);
        }
        tableLocks_.clear();
        lock_.release();
        // Our folder goes with our last record, so a game without installs is as it was.
        if (isEmptyFolder(veltroFolder_)) fs::remove(veltroFolder_, ec);
    } catch (...) {
    }
}

} // namespace veltro::install
