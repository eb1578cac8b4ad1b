#include "install/apply/ShipRegistration.h"
#include "install/plan/CompiledScripts.h"
#include "install/records/ChangeSteps.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "tgl/TGLFile.h"
#include "tgl/TGLFileRep.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

} // namespace

bool sameAttributes(std::uint32_t a, std::uint32_t b) { return (a & kComparedAttributes) == (b & kComparedAttributes); }

bool restoreAttributes(GameSession& session, const AttributeChange& change, bool force) {
    const fs::path path = session.resolve(FileRoot::Game, change.target);
    const std::uint32_t now = win32::getFileAttributes(path);
    if (now == win32::kInvalidFileAttributes) return false;
    if (!force && !sameAttributes(now, change.after)) return false;
    return win32::setFileAttributes(path, change.before);
}

namespace {

// The next layer above each thing a record changed: the change of the record installed soonest
// after it (its first change on that thing).
struct Layer {
    GameSession::Stored* record = nullptr;
    std::size_t index = 0;
};

// The modification time the record's install left on the script at `scriptTarget`, when it wrote one.
std::optional<std::int64_t> scriptWritten(const InstallRecord& record, const std::string& scriptTarget) {
    const ChangeKey key = gameFileKey(scriptTarget);
    for (const RecordedChange& change : record.changes) {
        const auto* file = std::get_if<FileChange>(&change);
        if (file && file->modified && changeKey(change) == key) return file->modified;
    }
    return std::nullopt;
}

std::unordered_map<ChangeKey, Layer, ChangeKeyHash> layersAbove(const std::vector<std::unique_ptr<GameSession::Stored>>& records,
                                                   const GameSession::Stored& of) {
    std::unordered_map<ChangeKey, Layer, ChangeKeyHash> above;
    for (const auto& other : records) {
        if (other.get() == &of || other->record.sequence <= of.record.sequence) continue;
        for (std::size_t j = 0; j < other->record.changes.size(); ++j) {
            const RecordedChange& change = other->record.changes[j];
            if (std::holds_alternative<FolderChange>(change)) continue;
            auto [it, inserted] = above.try_emplace(changeKey(change), Layer{other.get(), j});
            if (!inserted && other->record.sequence < it->second.record->record.sequence) it->second = {other.get(), j};
        }
    }
    return above;
}

// One entry that records installed after a table was written as a whole file set in it since:
// the first of those changes (its `before` is what stood in that table) and what the latest left.
struct EntryLayer {
    GameSession::Stored* owner = nullptr;
    EntryChange* lowest = nullptr;
    std::optional<TglEntryText> latest;
};

std::vector<EntryLayer> entryLayersAbove(const std::vector<std::unique_ptr<GameSession::Stored>>& records,
                                         const GameSession::Stored& of, TglTable table) {
    std::vector<GameSession::Stored*> later;
    for (const auto& other : records) {
        if (other.get() != &of && other->record.sequence > of.record.sequence) later.push_back(other.get());
    }
    std::sort(later.begin(), later.end(), [](const auto* a, const auto* b) { return a->record.sequence < b->record.sequence; });
    std::vector<EntryLayer> layers;
    std::unordered_map<ChangeKey, std::size_t, ChangeKeyHash> at;  // change key -> its place in the list
    for (GameSession::Stored* owner : later) {
        for (RecordedChange& change : owner->record.changes) {
            auto* entry = std::get_if<EntryChange>(&change);
            if (!entry || entry->table != table) continue;
            const auto [place, added] = at.try_emplace(changeKey(change), layers.size());
            if (added) layers.push_back({owner, entry, entry->after});
            layers[place->second].latest = entry->after;
        }
    }
    return layers;
}

// `current` with each entry later installs set in the table since put back as it found it.
// Raises what reading or writing a table raises.
std::string withoutLayersAbove(const std::string& current, TglTable table, const std::vector<EntryLayer>& layers) {
    if (layers.empty()) return current;
    RegisteredShips found;
    for (const EntryLayer& layer : layers) found.entries.emplace_back(layer.lowest->key, layer.lowest->before);
    return withShipsAgain(current, tableName(table), found);
}

// The bytes `file` wrote, when `current` is the table it wrote, or that table with nothing
// changed since but the entries later installs set in it; nothing when anything else changed.
std::optional<std::string> tableAsWritten(const std::string& current, const FileChange& file, TglTable table,
                                          const std::vector<EntryLayer>& layers) {
    // A package writes its table as its section and a line end; a table written since (by a
    // registration, or an undo of one) ends where its last block does.
    const auto asWritten = [&](const std::string& bytes) -> std::optional<std::string> {
        if (FileFingerprint{bytes.size(), contentHash(bytes)} == file.written) return bytes;
        if (FileFingerprint{bytes.size() + 2, contentHash(bytes + "\r\n")} == file.written) return bytes + "\r\n";
        return std::nullopt;
    };
    if (auto bytes = asWritten(current)) return bytes;
    if (layers.empty()) return std::nullopt;
    try {
        return asWritten(withoutLayersAbove(current, table, layers));
    } catch (const std::exception&) {
        return std::nullopt;  // not a table any more: the player's
    }
}

bool onlyLayersAbove(const std::string& current, const FileChange& file, TglTable table, const std::vector<EntryLayer>& layers) {
    return tableAsWritten(current, file, table, layers).has_value();
}

} // namespace

// One undo of one record, in the steps a reader can follow: its changes from the latest back,
// each handed on to a later install that changed the same thing since (handOn) or put back
// (putBackFile, putBackAttributes, putBackEntry); then its folders; then what it changed in
// other records and in the game's tables is saved and written (finish).
class GameSession::Undoing {
public:
    Undoing(GameSession& session, Stored& stored, bool force)
        : session_(session), stored_(stored), record_(stored.record), force_(force),
          // Carried on after a crash, a missing backup is one already put back.
          carryingOn_(record_.state == RecordState::Removing) {}

    UninstallOutcome run() {
        // Marked first: a crash from here on is carried to the end by the next session.
        record_.state = RecordState::Removing;
        record_.forceRemoval = force_;
        session_.save(stored_);
        above_ = layersAbove(session_.records_, stored_);
        for (auto it = record_.changes.rbegin(); it != record_.changes.rend(); ++it) {
            const auto index = static_cast<std::size_t>(std::distance(it, record_.changes.rend())) - 1;
            if (!undoChange(*it, index)) return std::move(outcome_);
        }
        removeFolders();
        finish();
        return std::move(outcome_);
    }

private:
    // A later install's change of the attributes of the file a change of ours wrote: one layer
    // with it, put back beneath them.
    struct AttributesAbove {
        AttributeChange* change = nullptr;
        Stored* owner = nullptr;
    };
    // Backups a later install held until it took ours over: gone once the records are saved.
    struct Superseded {
        std::string backup;
        bool ours;  // holds what our install wrote, nothing of the player's
    };
    enum class Handed { On, Kept, PutBackBelow };

    // False when the undo has to stop here, unfinished: the next session carries it on.
    bool undoChange(const RecordedChange& change, std::size_t index) {
        if (const auto* folder = std::get_if<FolderChange>(&change)) {
            folders_.push_back(folder);
            return true;
        }
        AttributesAbove attributesAbove;
        if (auto layer = above_.find(changeKey(change)); layer != above_.end()) {
            const Handed handed = handOn(change, layer->second, attributesAbove);
            if (handed == Handed::On) handedOn_.insert(layer->second.record);
            if (handed != Handed::PutBackBelow) return true;
        }
        if (const auto* file = std::get_if<FileChange>(&change)) return putBackFile(*file, index, attributesAbove);
        if (const auto* attributes = std::get_if<AttributeChange>(&change)) putBackAttributes(*attributes);
        if (const auto* entry = std::get_if<EntryChange>(&change)) putBackEntry(*entry);
        return true;
    }

    // A later install changed what `change` changed since: its content stays, and that install
    // now keeps what stood before ours, unless the user changed ours before the later install
    // came: then the later one keeps the user's, and ours is put aside.
    Handed handOn(const RecordedChange& change, const Layer& layer, AttributesAbove& attributesAbove) {
        RecordedChange& later = layer.record->record.changes[layer.index];
        if (auto* laterAttributes = std::get_if<AttributeChange>(&later); laterAttributes && std::holds_alternative<FileChange>(change)) {
            // Only the attributes were changed above our file: what stood before ours comes back
            // beneath them.
            attributesAbove = {laterAttributes, layer.record};
            return Handed::PutBackBelow;
        }
        if (auto* laterFile = std::get_if<FileChange>(&later); laterFile && std::holds_alternative<AttributeChange>(change)) {
            // A later install replaced the file whose attributes we changed: the file it keeps to
            // put back gets the attributes that file had before ours.
            const auto& attributes = std::get<AttributeChange>(change);
            const fs::path keeping = laterFile->backup ? session_.backupFolder() / *laterFile->backup : fs::path();
            const std::uint32_t now = keeping.empty() ? win32::kInvalidFileAttributes : win32::getFileAttributes(keeping);
            if (now == win32::kInvalidFileAttributes) return Handed::Kept;
            if (!sameAttributes(now, attributes.after) && !force_) {
                outcome_.keptChanged.push_back({shownPath(FileRoot::Game, attributes.target), {}});
            } else if (!win32::setFileAttributes(keeping, attributes.before)) {
                outcome_.failures.push_back("The attributes of " + shownPath(FileRoot::Game, attributes.target) + " could not be put back.");
            }
            return Handed::Kept;
        }
        if (const auto* file = std::get_if<FileChange>(&change)) {
            FileChange& laterFile = std::get<FileChange>(later);
            if (laterFile.backup && laterFile.backup == file->backup) return Handed::Kept;  // handed on before a crash
            const auto found = laterFile.backup ? fingerprintFile(session_.backupFolder() / *laterFile.backup) : std::nullopt;
            if (found != file->written && !force_) {
                outcome_.keptChanged.push_back(putAside(*file));
                return Handed::Kept;
            }
            if (laterFile.backup) superseded_.push_back({*laterFile.backup, found == file->written});
            laterFile.backup = file->backup;
        } else if (const auto* attributes = std::get_if<AttributeChange>(&change)) {
            AttributeChange& laterAttributes = std::get<AttributeChange>(later);
            if (!sameAttributes(laterAttributes.before, attributes->after) && !force_) {
                outcome_.keptChanged.push_back({shownPath(FileRoot::Game, attributes->target), {}});
                return Handed::Kept;
            }
            laterAttributes.before = attributes->before;
        } else if (const auto* entry = std::get_if<EntryChange>(&change)) {
            EntryChange& laterEntry = std::get<EntryChange>(later);
            if (laterEntry.before != entry->after && !force_) {
                outcome_.keptChanged.push_back({std::string(tableName(entry->table)) + " entry " + entry->key, {}});
                return Handed::Kept;
            }
            laterEntry.before = entry->before;
        }
        return Handed::On;
    }

    // False when the undo has to stop, unfinished.
    bool putBackFile(const FileChange& file, std::size_t index, const AttributesAbove& attributesAbove) {
        const fs::path target = session_.resolve(record_, file);
        const std::string shown = shownPath(file.root, file.target);
        std::error_code ec;
        const fs::path backup = file.backup ? session_.backupFolder() / *file.backup : fs::path();
        // One of the game's tables written whole: the entries later installs set in it since
        // stand on it, and go into the earlier table again when that comes back.
        const std::optional<TglTable> wholeTable = file.root == FileRoot::Game && file.backup ? gameTableAt(file.target) : std::nullopt;
        const std::vector<EntryLayer> entriesAbove =
            wholeTable ? entryLayersAbove(session_.records_, stored_, *wholeTable) : std::vector<EntryLayer>{};
        // The later entries as they are to stand in the earlier table: as the latest install left
        // them, or as the table held them when the player changed one since (its undo tells).
        RegisteredShips standing;
        for (const EntryLayer& layer : entriesAbove) standing.entries.emplace_back(layer.lowest->key, layer.latest);
        // Without its backup the earlier file is back already (an undo carried on after a crash),
        // or someone took it: then ours stays, the one thing still there.
        if (file.backup && !fs::exists(fs::symlink_status(backup, ec))) {
            if (!carryingOn_) {
                outcome_.missingOriginals.push_back(shown);
            } else if (!entriesAbove.empty()) {
                registerAgain(*wholeTable, standing, shown);  // the crash may have come before the tables were written
            }
            return true;
        }
        if (!file.backup && !file.written) return true;
        // The install moved a compiled copy aside, and the game compiled the install's script
        // into its place since: that copy goes, and the one moved aside comes back.
        if (const auto script = file.root == FileRoot::Game ? scriptTargetOf(file.target) : std::nullopt) {
            const auto modified = scriptWritten(record_, *script);
            if (modified && fingerprintFile(target) != file.written && compiledFrom(target, *modified) &&
                !takeCompiled(target, file.target, index)) {
                return true;
            }
        }
        const std::string currentTable = wholeTable ? tableAsItStands(*wholeTable, target) : std::string();
        const bool asWritten =
            wholeTable ? onlyLayersAbove(currentTable, file, *wholeTable, entriesAbove) : session_.fingerprint(target) == file.written;
        if (!asWritten && !force_) {
            outcome_.keptChanged.push_back(putAside(file));
            return true;
        }
        if (!entriesAbove.empty()) {
            const std::optional<bool> handed = handEntriesToEarlierTable(file, index, *wholeTable, currentTable, entriesAbove, standing);
            if (!handed) return false;
            if (!*handed) return true;
        }
        replaceOrRemove(file, target, index, wholeTable, standing);
        if (attributesAbove.change) {
            // The later change now stands on what came back, as it found it: its undo leaves it so.
            const std::uint32_t now = win32::getFileAttributes(target);
            if (now != win32::kInvalidFileAttributes) attributesAbove.change->before = attributesAbove.change->after = now;
            handedOn_.insert(attributesAbove.owner);
        }
        return true;
    }

    // The table as this undo holds it: with the entries it has already put back.
    std::string tableAsItStands(TglTable table, const fs::path& target) {
        std::string current;
        if (const int slot = static_cast<int>(table); session_.tableChanged_[slot] && session_.tables_[slot]) {
            try {
                tgl::TGLFileRep().WriteBytes(session_.tables_[slot]->Strings(), [&](std::string_view piece) { current += piece; });
            } catch (const std::exception&) {
                current.clear();  // what it would write is refused: not the table ours wrote
            }
        } else {
            readWholeFile(target, current);
        }
        return current;
    }

    // The later installs' records now keep what stood in the earlier table, saved before the game
    // changes; ours first keeps the table as it stands, so that a crash from here on finds it as
    // ours and carries the undo on to the same end. True when the file is to be put back; false
    // when it is kept (the earlier table cannot take the entries); nothing when the undo has to
    // stop, unfinished.
    std::optional<bool> handEntriesToEarlierTable(const FileChange& file, std::size_t index, TglTable table,
                                                  const std::string& currentTable, const std::vector<EntryLayer>& entriesAbove,
                                                  RegisteredShips& standing) {
        const fs::path backup = session_.backupFolder() / *file.backup;
        std::optional<tgl::TGLStrings> earlier;
        try {
            earlier = tgl::TGLFileRep().ReadBytes(readWholeFile(backup), tableName(table));
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const Error*>(&e);
            const KeptChange kept = putAside(file);
            outcome_.failures.push_back("The file " + shownPath(file.root, file.target) + " could not be put back: the ships later installs " +
                                        "registered in it cannot be registered again in the one that stood before.  " +
                                        "Reason: " + oneLine(error ? error->description() : e.what()) +
                                        (kept.keptBefore.empty() ? "" : "  That one is kept in " + kept.keptBefore + "."));
            return false;
        }
        try {
            const tgl::TGLStrings now = tgl::TGLFileRep().ReadBytes(currentTable, tableName(table));
            for (auto& [key, text] : standing.entries) text = entryText(now, key);
        } catch (const std::exception&) {
            // No table any more (put back by force): as the latest install left them.
        }
        try {
            if (const FileFingerprint now{currentTable.size(), contentHash(currentTable)}; now != file.written) {
                std::get<FileChange>(record_.changes[index]).written = now;
                session_.save(stored_);
            }
            std::unordered_set<Stored*> owners;
            for (const EntryLayer& layer : entriesAbove) {
                layer.lowest->before = entryText(*earlier, layer.lowest->key);
                owners.insert(layer.owner);
            }
            for (Stored* owner : owners) {
                session_.save(*owner);
                handedOn_.insert(owner);
            }
        } catch (const Error& e) {
            outcome_.failures.push_back(e.description());
            outcome_.unfinished = true;
            return std::nullopt;
        }
        return true;
    }

    // What stood before comes back over ours, or ours goes where nothing stood.
    void replaceOrRemove(const FileChange& file, const fs::path& target, std::size_t index, std::optional<TglTable> wholeTable,
                         const RegisteredShips& standing) {
        std::error_code ec;
        try {
#ifdef _WIN32
            // Ours to replace or remove; a read-only attribute put on it since would stop Windows.
            // (Linux removes and renames over a read-only file: there the look would only cost.)
            if (const std::uint32_t now = win32::getFileAttributes(target);
                now != win32::kInvalidFileAttributes && (now & win32::kFileAttributeReadOnly)) {
                const std::uint32_t writable = now & ~win32::kFileAttributeReadOnly & ~win32::kFileAttributeDirectory;
                win32::setFileAttributes(target, writable ? writable : win32::kFileAttributeNormal);
            }
#endif
            if (file.backup) {
                fs::create_directories(target.parent_path(), ec);
                moveReplacing(session_.backupFolder() / *file.backup, target);
                session_.resolver_->remember(target);
                if (wholeTable) {
                    // What this undo held of the table in memory stood on the one that is gone.
                    session_.tables_[static_cast<int>(*wholeTable)].reset();
                    session_.tableChanged_[static_cast<int>(*wholeTable)] = false;
                    registerAgain(*wholeTable, standing, shownPath(file.root, file.target));
                }
            } else if (fs::remove(target, ec) || ec) {
                if (ec) throw std::system_error(ec, target.string());
                // The game would go on loading what it compiled from the script.
                for (const std::string& copyTarget : file.modified ? compiledTargetsOf(file.target) : std::vector<std::string>{}) {
                    const fs::path copy = session_.resolve(FileRoot::Game, copyTarget);
                    if (compiledFrom(copy, *file.modified)) takeCompiled(copy, copyTarget, index);
                }
            }
        } catch (const std::exception& e) {
            outcome_.failures.push_back("The file " + shownPath(file.root, file.target) + " could not be put back.  Reason: " + e.what());
        }
    }

    // The entries later installs set in a table come into the one that came back.
    void registerAgain(TglTable table, const RegisteredShips& standing, const std::string& shown) {
        try {
            for (const auto& [key, text] : standing.entries) {
                setEntryText(session_.table(table).Strings(), key, text);
                session_.markTableChanged(table);
            }
        } catch (const std::exception& e) {
            outcome_.failures.push_back("The ships later installs registered in " + shown +
                                        " could not be registered again in it.  Reason: " + e.what());
        }
    }

    void putBackAttributes(const AttributeChange& attributes) {
        // A file taken away since (by an install below ours that was undone) has no attributes to put back.
        if (win32::getFileAttributes(session_.resolve(FileRoot::Game, attributes.target)) == win32::kInvalidFileAttributes) return;
        if (!restoreAttributes(session_, attributes, force_)) {
            outcome_.keptChanged.push_back({shownPath(FileRoot::Game, attributes.target), {}});
        }
    }

    void putBackEntry(const EntryChange& entry) {
        try {
            if (currentEntry(session_, entry.table, entry.key) != entry.after && !force_) {
                outcome_.keptChanged.push_back({std::string(tableName(entry.table)) + " entry " + entry.key, {}});
                return;
            }
            noteWholeTableAbove(entry);
            setEntryText(session_.table(entry.table).Strings(), entry.key, entry.before);
            session_.markTableChanged(entry.table);
        } catch (const std::exception& e) {
            outcome_.failures.push_back(std::string("The entry ") + entry.key + " of " + tableName(entry.table) +
                                        " could not be put back.  Reason: " + e.what());
        }
    }

    // A later install that wrote the whole table our entry is in: it registered ours again in the
    // table it wrote, and the table it replaced holds ours too. Both lose ours with us, and that
    // install still holds its table: the record takes the table without ours as what it wrote.
    struct TableAbove {
        Stored* writer = nullptr;
        FileChange* file = nullptr;
        bool asLeft = false;  // the table stood as that install left it (only later entries set since)
        std::vector<const EntryChange*> ours;
    };

    void noteWholeTableAbove(const EntryChange& entry) {
        const int slot = static_cast<int>(entry.table);
        if (!tablesAboveSeen_[slot]) {
            tablesAboveSeen_[slot] = true;
            const ChangeKey key = gameFileKey(tablePath(entry.table));
            for (const auto& other : session_.records_) {
                if (other.get() == &stored_ || other->replaced || other->record.sequence <= record_.sequence) continue;
                if (tablesAbove_[slot].writer && tablesAbove_[slot].writer->record.sequence > other->record.sequence) continue;
                for (RecordedChange& change : other->record.changes) {
                    auto* file = std::get_if<FileChange>(&change);
                    if (file && file->root == FileRoot::Game && file->written && changeKey(change) == key) {
                        tablesAbove_[slot].writer = other.get();
                        tablesAbove_[slot].file = file;
                    }
                }
            }
            if (TableAbove& above = tablesAbove_[slot]; above.writer) {
                const std::string current = tableAsItStands(entry.table, session_.resolve(above.writer->record, *above.file));
                above.asLeft = onlyLayersAbove(current, *above.file, entry.table,
                                               entryLayersAbove(session_.records_, *above.writer, entry.table));
            }
        }
        if (tablesAbove_[slot].writer) tablesAbove_[slot].ours.push_back(&entry);
    }

    // Before the tables are written: the table the later install replaced loses our entries.
    void takeOursOutOfReplacedTables() {
        for (TglTable table : {TglTable::Ships, TglTable::QuickBattle}) {
            TableAbove& above = tablesAbove_[static_cast<int>(table)];
            if (!above.writer || !above.file->backup) continue;
            const fs::path backup = session_.backupFolder() / *above.file->backup;
            try {
                tgl::TGLStrings earlier = tgl::TGLFileRep().ReadBytes(readWholeFile(backup), tableName(table));
                for (const EntryChange* entry : above.ours) setEntryText(earlier, entry->key, entry->before);
                std::string bytes;
                tgl::TGLFileRep().WriteBytes(earlier, [&](std::string_view piece) { bytes += piece; });
                writeFileAtomically(backup, bytes, false);
            } catch (const std::exception&) {
                // Not a table the game can read: it comes back as it is when that install goes.
            }
        }
    }

    // After the tables are written: what the later install holds is the table as it stands now.
    void handTablesAboveTheirNewContent() {
        for (TglTable table : {TglTable::Ships, TglTable::QuickBattle}) {
            TableAbove& above = tablesAbove_[static_cast<int>(table)];
            if (!above.writer || !above.asLeft) continue;
            std::string current;
            if (!readWholeFile(session_.resolve(above.writer->record, *above.file), current)) continue;
            try {
                const std::string written = withoutLayersAbove(current, table, entryLayersAbove(session_.records_, *above.writer, table));
                above.file->written = FileFingerprint{written.size(), contentHash(written)};
                session_.save(*above.writer);
            } catch (const std::exception& e) {
                outcome_.failures.push_back(std::string("The install record of \"") + above.writer->record.name +
                                            "\" could not learn the table it holds now.  Reason: " + e.what());
            }
        }
    }

    // Deepest first, so a folder is empty once the folders in it are gone. A folder still in use
    // goes to the oldest other install with something in it.
    void removeFolders() {
        std::sort(folders_.begin(), folders_.end(),
                  [](const FolderChange* a, const FolderChange* b) { return a->target.size() > b->target.size(); });
        for (const FolderChange* folder : folders_) {
            const fs::path path = session_.resolve(FileRoot::Game, folder->target);
            std::error_code ec;
            if (folder->removed) {
                fs::create_directories(path, ec);
                continue;
            }
            if (!fs::is_directory(path, ec)) continue;
            if (fs::is_empty(path, ec)) {
                fs::remove(path, ec);
                continue;
            }
            const ChangeKey folderKey = changeKey(*folder);
            Stored* heir = nullptr;
            for (const auto& other : session_.records_) {
                if (other.get() == &stored_ || (heir && heir->record.sequence <= other->record.sequence)) continue;
                for (const RecordedChange& change : other->record.changes) {
                    if (changeKey(change).below(folderKey)) {
                        heir = other.get();
                        break;
                    }
                }
            }
            if (heir) {
                heir->record.changes.push_back(*folder);
                handedOn_.insert(heir);
            }
        }
    }

    // The record stays marked until everything else is saved and written: what fails is tried
    // again by the next session.
    void finish() {
        try {
            for (Stored* later : handedOn_) session_.save(*later);
        } catch (const Error& e) {
            outcome_.failures.push_back(e.description());
            outcome_.unfinished = true;
            return;
        }
        for (const Superseded& backup : superseded_) {
            const fs::path path = session_.backupFolder() / backup.backup;
            std::error_code ec;
            if (backup.ours) {
                fs::remove(path, ec);
            } else {
                try {
                    session_.keepAside(path);
                } catch (const std::system_error&) {
                }
            }
        }
        takeOursOutOfReplacedTables();
        try {
            session_.writeTables();
        } catch (const std::exception& e) {
            outcome_.failures.push_back(std::string("The game's string tables could not be written.  Reason: ") + e.what());
            outcome_.unfinished = true;
            return;
        }
        handTablesAboveTheirNewContent();
        session_.erase(stored_);
        outcome_.removed = true;
    }

    // Shown with the system's separators, as every other path in a message.
    std::string shownPath(FileRoot root, const std::string& target) const {
        return systemPathText((root == FileRoot::Game ? session_.folders_.gamePath : session_.programFolderOf(record_)) + target);
    }

    // The user's change stays; the file that stood before ours goes where the user can find it.
    KeptChange putAside(const FileChange& file) {
        KeptChange keep{shownPath(file.root, file.target), {}};
        if (!file.backup) return keep;
        const fs::path backup = session_.backupFolder() / *file.backup;
        try {
            keep.keptBefore = utf8PathText(session_.keepAside(backup));
        } catch (const std::system_error&) {
            keep.keptBefore = utf8PathText(backup);
        }
        return keep;
    }

    // A compiled copy the game made from a script of this install is the install's too: it goes
    // into kept, under the name a backup of its change would have.
    bool takeCompiled(const fs::path& copy, const std::string& copyTarget, std::size_t index) {
        try {
            const fs::path kept = session_.keepAside(copy, backupName(record_, index, copyTarget));
            outcome_.compiledKept.push_back({shownPath(FileRoot::Game, copyTarget), utf8PathText(kept)});
            return true;
        } catch (const std::system_error& e) {
            outcome_.failures.push_back("The compiled copy " + shownPath(FileRoot::Game, copyTarget) + " could not be moved into " +
                                        utf8PathText(session_.veltroFolder_ / "kept") + ".  Reason: " + e.what());
            return false;
        }
    }

    GameSession& session_;
    Stored& stored_;
    InstallRecord& record_;
    const bool force_;
    const bool carryingOn_;
    std::unordered_map<ChangeKey, Layer, ChangeKeyHash> above_;
    std::unordered_set<Stored*> handedOn_;
    std::vector<const FolderChange*> folders_;
    std::vector<Superseded> superseded_;
    bool tablesAboveSeen_[2] = {false, false};
    TableAbove tablesAbove_[2];
    UninstallOutcome outcome_;
};

UninstallOutcome GameSession::undo(Stored& stored, bool force) { return Undoing(*this, stored, force).run(); }

std::optional<std::string> GameSession::tableAsWritten(const InstallRecord& record, const FileChange& change) {
    const std::optional<TglTable> which = change.root == FileRoot::Game ? gameTableAt(change.target) : std::nullopt;
    std::string current;
    if (!which || !readWholeFile(resolve(record, change), current)) return std::nullopt;
    // A copy rather than the optional: an optimised Windows build takes `*which` for unset.
    const TglTable table = which.value_or(TglTable::Ships);
    for (const auto& stored : records_) {
        if (&stored->record == &record) {
            return install::tableAsWritten(current, change, table, entryLayersAbove(records_, *stored, table));
        }
    }
    return std::nullopt;
}

bool GameSession::heldByReplacedInstall(const InstallRecord& record, const std::string& target) {
    const Stored* earlier = findReplacedFor(record.name);
    if (!earlier) return false;
    const ChangeKey key = gameFileKey(recordedTarget(target));
    const auto writes = [&](const InstallRecord& other) {
        return std::any_of(other.changes.begin(), other.changes.end(), [&](const RecordedChange& change) {
            return std::holds_alternative<FileChange>(change) && changeKey(change) == key;
        });
    };
    // An install after it that changed the file since holds it now.
    for (const auto& other : records_) {
        if (other.get() != earlier && &other->record != &record && other->record.sequence > earlier->record.sequence &&
            writes(other->record)) {
            return false;
        }
    }
    const FileChange* last = nullptr;
    for (const RecordedChange& change : earlier->record.changes) {
        const auto* file = std::get_if<FileChange>(&change);
        if (file && file->root == FileRoot::Game && file->written && changeKey(change) == key) last = file;
    }
    return last && fingerprintFile(resolve(earlier->record, *last)) == last->written;
}

std::vector<ChangeStatus> GameSession::statusOf(const std::string& name) {
    std::vector<ChangeStatus> list;
    Stored* stored = findStored(name, false);
    if (!stored || stored->record.state != RecordState::Finished) return list;
    const auto above = layersAbove(records_, *stored);
    for (const RecordedChange& change : stored->record.changes) {
        ChangeStatus status{change, ChangeState::AsInstalled, {}};
        if (auto layer = above.find(changeKey(change)); layer != above.end()) {
            status.state = ChangeState::ReplacedByLater;
            status.laterRecord = layer->second.record->record.name;
        } else if (const auto* file = std::get_if<FileChange>(&change)) {
            std::error_code ec;
            if (file->backup && !fs::exists(fs::symlink_status(backupFolder() / *file->backup, ec))) {
                status.state = ChangeState::OriginalMissing;
            } else if (const auto table = file->root == FileRoot::Game && file->backup ? gameTableAt(file->target) : std::nullopt) {
                // A table written whole, which later installs may have registered ships in since.
                const std::vector<EntryLayer> layers = entryLayersAbove(records_, *stored, *table);
                std::string current;
                if (!readWholeFile(resolve(stored->record, *file), current) || !onlyLayersAbove(current, *file, *table, layers)) {
                    status.state = ChangeState::ChangedSince;
                } else if (!layers.empty()) {
                    status.state = ChangeState::ReplacedByLater;
                    status.laterRecord = layers.front().owner->record.name;
                }
            } else if (fingerprintFile(resolve(stored->record, *file)) != file->written) {
                status.state = ChangeState::ChangedSince;
            } else if (file->modified && !file->backup) {
                // Only a script the uninstall removes takes its compiled copies along.
                for (const std::string& copyTarget : compiledTargetsOf(file->target)) {
                    status.compiledCopies += compiledFrom(resolve(FileRoot::Game, copyTarget), *file->modified) ? 1 : 0;
                }
            }
        } else if (const auto* folder = std::get_if<FolderChange>(&change)) {
            std::error_code ec;
            if (fs::is_directory(resolve(FileRoot::Game, folder->target), ec) == folder->removed) {
                status.state = ChangeState::ChangedSince;
            }
        } else if (const auto* attributes = std::get_if<AttributeChange>(&change)) {
            const std::uint32_t now = win32::getFileAttributes(resolve(FileRoot::Game, attributes->target));
            if (!sameAttributes(now, attributes->after)) status.state = ChangeState::ChangedSince;
        } else if (const auto* entry = std::get_if<EntryChange>(&change)) {
            try {
                if (currentEntry(*this, entry->table, entry->key) != entry->after) status.state = ChangeState::ChangedSince;
            } catch (const std::exception&) {
                status.state = ChangeState::ChangedSince;
            }
        }
        list.push_back(std::move(status));
    }
    return list;
}

} // namespace veltro::install
