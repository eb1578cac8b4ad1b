#include "install/records/ChangeSteps.h"
#include "install/plan/CompiledScripts.h"
#include "install/apply/ShipRegistration.h"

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

#ifdef _WIN32
// Windows sets the archive bit itself on every file written, and Wine shows it on every file, so
// there it tells nothing about who changed a file's attributes since.
constexpr std::uint32_t kComparedAttributes =
    win32::kFileAttributeReadOnly | win32::kFileAttributeHidden | win32::kFileAttributeSystem;
#else
constexpr std::uint32_t kComparedAttributes = win32::kFileAttributeReadOnly | win32::kFileAttributeHidden |
                                              win32::kFileAttributeSystem | win32::kFileAttributeArchive;
#endif

} // namespace

bool sameAttributes(std::uint32_t a, std::uint32_t b) { return (a & kComparedAttributes) == (b & kComparedAttributes); }

bool restoreAttributes(GameSession& session, const AttributeChange& change, bool force) {
    const fs::path path = session.resolve(FileRoot::Game, change.target);
    const std::uint32_t now = win32::getFileAttributes(path);
    if (now == win32::kInvalidFileAttributes) return false;
    if (!force && !sameAttributes(now, change.after)) return false;
    return win32::setFileAttributes(path, change.before);
}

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

// Whether `current` is the table `file` wrote, or that table with nothing changed since but the
// entries later installs set in it: each of those put back as it found it gives what was written.
bool onlyLayersAbove(const std::string& current, const FileChange& file, TglTable table, const std::vector<EntryLayer>& layers) {
    // A package writes its table as its section and a line end; a table written since (by a
    // registration, or an undo of one) ends where its last block does.
    const auto isWritten = [&](const std::string& bytes) {
        return FileFingerprint{bytes.size(), contentHash(bytes)} == file.written ||
               FileFingerprint{bytes.size() + 2, contentHash(bytes + "\r\n")} == file.written;
    };
    if (isWritten(current)) return true;
    if (layers.empty()) return false;
    RegisteredShips found;
    for (const EntryLayer& layer : layers) found.entries.emplace_back(layer.lowest->key, layer.lowest->before);
    try {
        return isWritten(withShipsAgain(current, tableName(table), found));
    } catch (const std::exception&) {
        return false;  // not a table any more: the player's
    }
}

UninstallOutcome GameSession::undo(Stored& stored, bool force) {
    UninstallOutcome outcome;
    InstallRecord& record = stored.record;
    // Carried on after a crash, a missing backup is one already put back.
    const bool carryingOn = record.state == RecordState::Removing;
    // Marked first: a crash from here on is carried to the end by the next session.
    record.state = RecordState::Removing;
    record.forceRemoval = force;
    save(stored);

    const auto above = layersAbove(records_, stored);
    std::unordered_set<Stored*> handedOn;
    std::vector<const FolderChange*> folders;
    // Backups a later install held until it took ours over: gone once the records are saved.
    struct Superseded {
        std::string backup;
        bool ours;  // holds what our install wrote, nothing of the player's
    };
    std::vector<Superseded> superseded;

    // Shown with the system's separators, as every other path in a message.
    auto shownPath = [&](FileRoot root, const std::string& target) {
        return systemPathText((root == FileRoot::Game ? folders_.gamePath : programFolderOf(record)) + target);
    };
    // The user's change stays; the file that stood before ours goes where the user can find it.
    auto putAside = [&](const FileChange& file) {
        KeptChange keep{shownPath(file.root, file.target), {}};
        if (!file.backup) return keep;
        const fs::path backup = backupFolder() / *file.backup;
        try {
            keep.keptBefore = utf8PathText(keepAside(backup));
        } catch (const std::system_error&) {
            keep.keptBefore = utf8PathText(backup);
        }
        return keep;
    };

    // A compiled copy the game made from a script of this install is the install's too: it goes
    // into kept, under the name a backup of its change would have.
    auto takeCompiled = [&](const fs::path& copy, const std::string& copyTarget, std::size_t index) {
        try {
            const fs::path kept = keepAside(copy, backupName(record, index, copyTarget));
            outcome.compiledKept.push_back({shownPath(FileRoot::Game, copyTarget), utf8PathText(kept)});
            return true;
        } catch (const std::system_error& e) {
            outcome.failures.push_back("The compiled copy " + shownPath(FileRoot::Game, copyTarget) +
                                       " could not be moved into " + utf8PathText(veltroFolder_ / "kept") + ".  Reason: " + e.what());
            return false;
        }
    };

    for (auto it = record.changes.rbegin(); it != record.changes.rend(); ++it) {
        const RecordedChange& change = *it;
        const auto index = static_cast<std::size_t>(std::distance(it, record.changes.rend())) - 1;
        // A later install's change of the attributes of the file this change wrote: one layer with it.
        AttributeChange* attributesAbove = nullptr;
        Stored* attributesOwner = nullptr;
        if (const auto* folder = std::get_if<FolderChange>(&change)) {
            folders.push_back(folder);
            continue;
        }
        if (auto layer = above.find(changeKey(change)); layer != above.end()) {
            // A later install changed it since: its content stays, and that install now keeps
            // what stood before ours, unless the user changed ours before the later install
            // came: then the later one keeps the user's, and ours is put aside.
            RecordedChange& later = layer->second.record->record.changes[layer->second.index];
            if (auto* laterAttributes = std::get_if<AttributeChange>(&later); laterAttributes && std::holds_alternative<FileChange>(change)) {
                // Only the attributes were changed above our file: what stood before ours comes back
                // beneath them, below.
                attributesAbove = laterAttributes;
                attributesOwner = layer->second.record;
            } else if (auto* laterFile = std::get_if<FileChange>(&later); laterFile && std::holds_alternative<AttributeChange>(change)) {
                // A later install replaced the file whose attributes we changed: the file it keeps
                // to put back gets the attributes that file had before ours.
                const auto& attributes = std::get<AttributeChange>(change);
                const fs::path keeping = laterFile->backup ? backupFolder() / *laterFile->backup : fs::path();
                const std::uint32_t now = keeping.empty() ? win32::kInvalidFileAttributes : win32::getFileAttributes(keeping);
                if (now == win32::kInvalidFileAttributes) continue;
                if (!sameAttributes(now, attributes.after) && !force) {
                    outcome.keptChanged.push_back({shownPath(FileRoot::Game, attributes.target), {}});
                } else if (!win32::setFileAttributes(keeping, attributes.before)) {
                    outcome.failures.push_back("The attributes of " + shownPath(FileRoot::Game, attributes.target) +
                                               " could not be put back.");
                }
                continue;
            } else if (const auto* file = std::get_if<FileChange>(&change)) {
                FileChange& laterFile = std::get<FileChange>(later);
                if (laterFile.backup && laterFile.backup == file->backup) continue;  // handed on before a crash
                const auto found = laterFile.backup ? fingerprintFile(backupFolder() / *laterFile.backup) : std::nullopt;
                if (found != file->written && !force) {
                    outcome.keptChanged.push_back(putAside(*file));
                    continue;
                }
                if (laterFile.backup) superseded.push_back({*laterFile.backup, found == file->written});
                laterFile.backup = file->backup;
            } else if (const auto* attributes = std::get_if<AttributeChange>(&change)) {
                AttributeChange& laterAttributes = std::get<AttributeChange>(later);
                if (!sameAttributes(laterAttributes.before, attributes->after) && !force) {
                    outcome.keptChanged.push_back({shownPath(FileRoot::Game, attributes->target), {}});
                    continue;
                }
                laterAttributes.before = attributes->before;
            } else if (const auto* entry = std::get_if<EntryChange>(&change)) {
                EntryChange& laterEntry = std::get<EntryChange>(later);
                if (laterEntry.before != entry->after && !force) {
                    outcome.keptChanged.push_back({std::string(tableName(entry->table)) + " entry " + entry->key, {}});
                    continue;
                }
                laterEntry.before = entry->before;
            }
            if (!attributesAbove) {
                handedOn.insert(layer->second.record);
                continue;
            }
        }

        if (const auto* file = std::get_if<FileChange>(&change)) {
            const fs::path target = resolve(record, *file);
            const std::string shown = shownPath(file->root, file->target);
            std::error_code ec;
            const fs::path backup = file->backup ? backupFolder() / *file->backup : fs::path();
            // One of the game's tables written whole: the entries later installs set in it since
            // stand on it, and go into the earlier table again when that comes back.
            const std::optional<TglTable> wholeTable =
                file->root == FileRoot::Game && file->backup ? gameTableAt(file->target) : std::nullopt;
            const std::vector<EntryLayer> entriesAbove =
                wholeTable ? entryLayersAbove(records_, stored, *wholeTable) : std::vector<EntryLayer>{};
            // The later entries as they are to stand in the earlier table: as the latest install left
            // them, or as the table held them when the player changed one since (its undo tells).
            RegisteredShips standing;
            for (const EntryLayer& layer : entriesAbove) standing.entries.emplace_back(layer.lowest->key, layer.latest);
            const auto registerAgain = [&] {
                try {
                    for (const auto& [key, text] : standing.entries) {
                        setEntryText(table(*wholeTable).Strings(), key, text);
                        markTableChanged(*wholeTable);
                    }
                } catch (const std::exception& e) {
                    outcome.failures.push_back("The ships later installs registered in " + shown +
                                               " could not be registered again in it.  Reason: " + e.what());
                }
            };
            // Without its backup the earlier file is back already (an undo carried on after a crash),
            // or someone took it: then ours stays, the one thing still there.
            if (file->backup && !fs::exists(fs::symlink_status(backup, ec))) {
                if (!carryingOn) {
                    outcome.missingOriginals.push_back(shown);
                } else if (!entriesAbove.empty()) {
                    registerAgain();  // the crash may have come before the tables were written
                }
                continue;
            }
            if (!file->backup && !file->written) continue;
            // The install moved a compiled copy aside, and the game compiled the install's script
            // into its place since: that copy goes, and the one moved aside comes back.
            if (const auto script = file->root == FileRoot::Game ? scriptTargetOf(file->target) : std::nullopt) {
                const auto modified = scriptWritten(record, *script);
                if (modified && fingerprintFile(target) != file->written && compiledFrom(target, *modified) &&
                    !takeCompiled(target, file->target, index)) {
                    continue;
                }
            }
            // A table as this undo holds it: with the entries it has already put back.
            std::string currentTable;
            if (wholeTable) {
                if (const int slot = static_cast<int>(*wholeTable); tableChanged_[slot] && tables_[slot]) {
                    try {
                        tgl::TGLFileRep().WriteBytes(tables_[slot]->Strings(), [&](std::string_view piece) { currentTable += piece; });
                    } catch (const std::exception&) {
                        currentTable.clear();  // what it would write is refused: not the table ours wrote
                    }
                } else {
                    readWholeFile(target, currentTable);
                }
            }
            const bool asWritten = wholeTable ? onlyLayersAbove(currentTable, *file, *wholeTable, entriesAbove)
                                              : fingerprintFile(target) == file->written;
            if (!asWritten && !force) {
                outcome.keptChanged.push_back(putAside(*file));
                continue;
            }
            if (!entriesAbove.empty()) {
                std::optional<tgl::TGLStrings> earlier;
                try {
                    earlier = tgl::TGLFileRep().ReadBytes(readWholeFile(backup), tableName(*wholeTable));
                } catch (const std::exception& e) {
                    const auto* error = dynamic_cast<const Error*>(&e);
                    const KeptChange kept = putAside(*file);
                    outcome.failures.push_back("The file " + shown + " could not be put back: the ships later installs " +
                                               "registered in it cannot be registered again in the one that stood before.  " +
                                               "Reason: " + oneLine(error ? error->description() : e.what()) +
                                               (kept.keptBefore.empty() ? "" : "  That one is kept in " + kept.keptBefore + "."));
                    continue;
                }
                try {
                    const tgl::TGLStrings now = tgl::TGLFileRep().ReadBytes(currentTable, tableName(*wholeTable));
                    for (auto& [key, text] : standing.entries) text = entryText(now, key);
                } catch (const std::exception&) {
                    // No table any more (put back by force): as the latest install left them.
                }
                // The later installs' records now keep what stood in the earlier table, saved before
                // the game changes; ours first keeps the table as it stands, so that a crash from
                // here on finds it as ours and carries the undo on to the same end.
                try {
                    if (const FileFingerprint now{currentTable.size(), contentHash(currentTable)}; now != file->written) {
                        std::get<FileChange>(record.changes[index]).written = now;
                        save(stored);
                    }
                    std::unordered_set<Stored*> owners;
                    for (const EntryLayer& layer : entriesAbove) {
                        layer.lowest->before = entryText(*earlier, layer.lowest->key);
                        owners.insert(layer.owner);
                    }
                    for (Stored* owner : owners) {
                        save(*owner);
                        handedOn.insert(owner);
                    }
                } catch (const Error& e) {
                    outcome.failures.push_back(e.description());
                    outcome.unfinished = true;
                    return outcome;
                }
            }
            try {
                // Ours to replace or remove; a read-only attribute put on it since would stop Windows.
                if (const std::uint32_t now = win32::getFileAttributes(target);
                    now != win32::kInvalidFileAttributes && (now & win32::kFileAttributeReadOnly)) {
                    const std::uint32_t writable = now & ~win32::kFileAttributeReadOnly & ~win32::kFileAttributeDirectory;
                    win32::setFileAttributes(target, writable ? writable : win32::kFileAttributeNormal);
                }
                if (file->backup) {
                    fs::create_directories(target.parent_path(), ec);
                    moveReplacing(backup, target);
                    resolver_->remember(target);
                    if (wholeTable) {
                        // What this undo held of the table in memory stood on the one that is gone.
                        tables_[static_cast<int>(*wholeTable)].reset();
                        tableChanged_[static_cast<int>(*wholeTable)] = false;
                        registerAgain();
                    }
                } else if (fs::exists(fs::symlink_status(target, ec))) {
                    fs::remove(target);
                    // The game would go on loading what it compiled from the script.
                    for (const std::string& copyTarget : file->modified ? compiledTargetsOf(file->target) : std::vector<std::string>{}) {
                        const fs::path copy = resolve(FileRoot::Game, copyTarget);
                        if (compiledFrom(copy, *file->modified)) takeCompiled(copy, copyTarget, index);
                    }
                }
            } catch (const std::exception& e) {
                outcome.failures.push_back("The file " + shown + " could not be put back.  Reason: " + e.what());
            }
            if (attributesAbove) {
                // The later change now stands on what came back, as it found it: its undo leaves it so.
                const std::uint32_t now = win32::getFileAttributes(target);
                if (now != win32::kInvalidFileAttributes) attributesAbove->before = attributesAbove->after = now;
                handedOn.insert(attributesOwner);
            }
        } else if (const auto* attributes = std::get_if<AttributeChange>(&change)) {
            // A file taken away since (by an install below ours that was undone) has no attributes to put back.
            if (win32::getFileAttributes(resolve(FileRoot::Game, attributes->target)) == win32::kInvalidFileAttributes) continue;
            if (!restoreAttributes(*this, *attributes, force)) {
                outcome.keptChanged.push_back({shownPath(FileRoot::Game, attributes->target), {}});
            }
        } else if (const auto* entry = std::get_if<EntryChange>(&change)) {
            try {
                if (currentEntry(*this, entry->table, entry->key) != entry->after && !force) {
                    outcome.keptChanged.push_back({std::string(tableName(entry->table)) + " entry " + entry->key, {}});
                    continue;
                }
                setEntryText(table(entry->table).Strings(), entry->key, entry->before);
                markTableChanged(entry->table);
            } catch (const std::exception& e) {
                outcome.failures.push_back(std::string("The entry ") + entry->key + " of " + tableName(entry->table) +
                                           " could not be put back.  Reason: " + e.what());
            }
        }
    }

    // Folders: deepest first, so a folder is empty once the folders in it are gone.
    std::sort(folders.begin(), folders.end(),
              [](const FolderChange* a, const FolderChange* b) { return a->target.size() > b->target.size(); });
    for (const FolderChange* folder : folders) {
        const fs::path path = resolve(FileRoot::Game, folder->target);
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
        // Still in use: the oldest other install with something in it takes the folder over.
        const ChangeKey folderKey = changeKey(*folder);
        Stored* heir = nullptr;
        for (const auto& other : records_) {
            if (other.get() == &stored || (heir && heir->record.sequence <= other->record.sequence)) continue;
            for (const RecordedChange& change : other->record.changes) {
                if (changeKey(change).below(folderKey)) {
                    heir = other.get();
                    break;
                }
            }
        }
        if (heir) {
            heir->record.changes.push_back(*folder);
            handedOn.insert(heir);
        }
    }

    // Still marked from here on: what fails is tried again by the next session.
    try {
        for (Stored* later : handedOn) save(*later);
    } catch (const Error& e) {
        outcome.failures.push_back(e.description());
        outcome.unfinished = true;
        return outcome;
    }
    for (const Superseded& backup : superseded) {
        const fs::path path = backupFolder() / backup.backup;
        std::error_code ec;
        if (backup.ours) {
            fs::remove(path, ec);
        } else {
            try {
                keepAside(path);
            } catch (const std::system_error&) {
            }
        }
    }
    try {
        writeTables();
    } catch (const std::exception& e) {
        outcome.failures.push_back(std::string("The game's string tables could not be written.  Reason: ") + e.what());
        outcome.unfinished = true;
        return outcome;
    }
    erase(stored);
    outcome.removed = true;
    return outcome;
}

bool GameSession::heldByReplacedInstall(const InstallRecord& record, const std::string& target) {
    const Stored* earlier = findStored(record.name, true);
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
