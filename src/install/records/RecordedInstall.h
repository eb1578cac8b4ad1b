#pragma once

#include "install/records/ChangeKey.h"
#include "install/records/GameSession.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One install as its record sees it: first planned (every change it may make, written down
// before the first), then carried out change by change, then finished (the record keeps what
// was done). A file that replaces another is written beside its target and renamed into place,
// and the file it replaces is moved into the backup folder, so no game file is ever seen half
// written and every earlier file can come back; a file the game did not have is written under its
// own name, and one a kill cut short is taken away by the rollback.
namespace veltro::install {

class RecordedInstall {
public:
    // Opens the record in the session (an installed record of that name is put aside).
    // `replaces`: an installed record of another name to put aside the same way (GameSession::beginRecord).
    RecordedInstall(GameSession& session, std::string name, RecordKind kind, std::string packagePath = {},
                    std::string packageHash = {}, const std::string& replaces = {});

    // ---- the plan ----------------------------------------------------------------------------
    // A file to be written with `written`; returns the change's number.
    std::size_t planWrite(FileRoot root, const std::string& target, const FileFingerprint& written);
    // A game file to be removed; nothing when there is no file. Planned twice, it is one change.
    std::optional<std::size_t> planRemoval(const std::string& target);
    // A game file's attributes to be set to `after`; nothing when there is no file or it has them.
    std::optional<std::size_t> planAttributes(const std::string& target, std::uint32_t after);
    // The folders on the way to a game target that do not exist yet (and will be created).
    void planFolders(const std::string& target);
    // A game folder to be removed with what it holds: each file in it is planned for removal
    // (returned, to be removed before removeFolder); what is planned already is not planned again.
    std::vector<std::size_t> planFolderRemoval(const std::string& folder);
    // Saves the plan, unfinished. Nothing may change in the game before.
    void start();

    // ---- carrying it out ---------------------------------------------------------------------
    // Raise std::system_error; the target is then as it was. A write makes the folders on the
    // way to its target that are missing (planned with planFolders), and returns the path it
    // wrote (the target as it is named on disk).
    std::filesystem::path write(std::size_t change, std::initializer_list<std::string_view> parts);
    // The same with the content given block by block (see writeNewFileFrom); the change then
    // records the size and hash of what was written, which the plan could not know.
    std::filesystem::path writeFrom(std::size_t change, const std::function<std::string_view()>& nextBlock);
    // The same with the content of `from`, a file the session keeps (a disabled install's kept
    // copy) whose content the plan already names: a second name for it where the disk allows,
    // else a copy.
    std::filesystem::path writeLinked(std::size_t change, const std::filesystem::path& from);
    void remove(std::size_t change);
    // Makes a game folder planned with planFolders that no write fills (raises when it cannot).
    void makeFolder(const std::string& folder);
    void setAttributes(std::size_t change);
    // Removes a folder planned for removal once its files are gone (raises when it cannot).
    void removeFolder(const std::string& folder);
    // An entry already changed in the session's tables (registration writes them).
    void addEntry(EntryChange change);
    // Drops the entries added since `count` entries (the tables were not written).
    void dropEntriesFrom(std::size_t count);
    std::size_t entryCount() const;
    // Saves what stands, still unfinished (before the tables are written).
    void save();
    // Keeps what was done, saves the record finished and undoes the record it replaced; returns
    // what that undo kept.
    UninstallOutcome finish();

    // Whether the plan found nothing at the change's target, and nothing of this install writes
    // it before (the file will be new).
    bool plannedAsNew(std::size_t change) const { return !std::get<FileChange>(record_->changes[change]).backup; }
    // Whether the plan found a folder standing where the change's file goes.
    bool plannedOverFolder(std::size_t change) const { return overFolders_.count(change) != 0; }

    InstallRecord& record() { return *record_; }
    bool wasDone(std::size_t change) const { return done_[change] != 0; }

private:
    std::size_t add(RecordedChange change);
    // Writes the change's file with `writeNew`, which creates the file it is given (EEXIST when
    // one is there): the target itself when the plan found none, else a temporary file beside it.
    std::filesystem::path writeWith(std::size_t change, const std::function<void(const std::filesystem::path&)>& writeNew);
    // Creates `path` with `writeNew`, making the missing folders on its way; false when something
    // stands there already.
    bool createNew(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& writeNew);
    void markWritten(std::size_t change, const std::filesystem::path& target);

    GameSession& session_;
    InstallRecord* record_;
    std::vector<char> done_;
    std::unordered_set<ChangeKey, ChangeKeyHash> plannedFiles_;
    std::unordered_set<std::size_t> overFolders_;
    std::unordered_map<ChangeKey, std::size_t, ChangeKeyHash> plannedRemovals_;
    std::unordered_set<ChangeKey, ChangeKeyHash> plannedFolders_;
    bool backupFolderMade_ = false;
};

} // namespace veltro::install
