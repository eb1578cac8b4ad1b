#pragma once

#include "assistant/MessageKind.h"
#include "install/records/InstallRecord.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltro {
class NativePathResolver;
}
namespace veltro::tgl {
class TGLFile;
}

// Every change the program makes to a game happens inside one session: it holds the game's lock
// (<game>\Veltro\lock) from before it reads anything until after it has written everything,
// knows the install records (<game>\Veltro\installed\), and, when it opens, rolls back an
// install that a crash cut short and carries on an uninstall that a crash cut short. Replaced
// files are kept in <game>\Veltro\backup\ (moved there, not copied) for as long as a record
// needs them.
namespace veltro::install {

// One of the game's string tables could not be read or written.
class GameTableError : public std::runtime_error {
public:
    GameTableError(std::string path, bool writing, std::string reason, bool missing = false);
    const std::string& path() const noexcept { return path_; }  // with the system's separators
    bool writing() const noexcept { return writing_; }
    bool missing() const noexcept { return missing_; }  // read: there is no such file
    const std::string& reason() const noexcept { return reason_; }  // the system's, one line

private:
    std::string path_;
    bool writing_;
    bool missing_;
    std::string reason_;
};

// One of the game's two string tables, loaded as registration loads it: for the session, and for
// the check, which reads them without the game's lock. Raises GameTableError.
std::unique_ptr<tgl::TGLFile> loadGameTable(const std::string& gamePath, TglTable which);

struct GameFolders {
    std::string gamePath;       // the game folder, as the program's path text
    std::string programFolder;  // holds ShipTGLs: the program's writable folder (ProgramFolders::writable)
};

// What opening a session found left by a crash, and did about it.
struct RecoveryNote {
    std::string name;  // the record's name
    enum class Action {
        RolledBack,     // an install cut short: everything it had changed is back as it was
        RemovalEnded,   // an uninstall cut short: it has been carried to its end
    } action = Action::RolledBack;
};

// The state of one recorded change now.
enum class ChangeState {
    AsInstalled,       // the game still holds what the record put there
    ChangedSince,      // something else (the user) has changed it since
    ReplacedByLater,   // a later install has changed it since; it keeps what stood before ours
    OriginalMissing,   // the file it replaced is gone from Veltro\backup: the uninstall leaves it
};

struct ChangeStatus {
    RecordedChange change;
    ChangeState state = ChangeState::AsInstalled;
    std::string laterRecord;  // ReplacedByLater: which record
    std::size_t compiledCopies = 0;  // a script as installed: the game's compiled copies of it, which go with it
};

// Something an uninstall did not put back, and why.
struct KeptChange {
    std::string what;        // the file's full path text, or "Ships.TGL entry X"
    std::string keptBefore;  // where the earlier file was put aside instead, when there was one
};

struct UninstallOutcome {
    bool removed = false;                 // the record is gone
    std::vector<KeptChange> keptChanged;  // changed since the install and left as they are (without force)
    std::vector<std::string> failures;    // could not be put back (the reason in full sentences)
    std::vector<std::string> missingOriginals;  // left as they are: what stood before is gone from Veltro\backup
    bool unfinished = false;              // stopped half way (a full disk): the next session finishes it
    // Compiled copies the game made of scripts the uninstall removed: moved into the kept folder
    // (keptBefore: where) with their scripts.
    std::vector<KeptChange> compiledKept;
};

// An install record that cannot be used: unreadable, not the shape of a record, or naming a
// path no install could have written. Nothing of it is carried out, and it blocks no other
// record; it stays until it is forgotten.
struct DamagedRecord {
    std::string name;                  // from its file's name
    std::string path;                  // the record file, as the program's path text
    std::string cause;                 // one plain sentence that quotes nothing of the record
    std::filesystem::path file;
    std::uint64_t sequence = 0;        // when readable: its place in the install order
    std::vector<std::string> backups;  // when readable: the plain names of what it kept in Veltro\backup
};

class GameSession {
public:
    // Takes the lock, loads the records and recovers from a crash (see recovered()). `onWait`
    // runs once when another program holds the lock and this one starts waiting for it.
    // Raises veltro::Error when the game folder does not exist or cannot be locked.
    explicit GameSession(GameFolders folders, const std::function<void()>& onWait = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    const GameFolders& folders() const noexcept { return folders_; }
    const std::vector<RecoveryNote>& recovered() const noexcept { return recovered_; }

    // The installed records (finished), oldest first.
    std::vector<const InstallRecord*> installed() const;
    // The installed record of that name (any case), or nullptr.
    const InstallRecord* find(const std::string& name) const;
    // Each change of an installed record and its state now; empty when there is no such record.
    std::vector<ChangeStatus> statusOf(const std::string& name);
    // The records that cannot be used, and the one of that name (any case), or nullptr.
    const std::vector<DamagedRecord>& damaged() const noexcept { return damaged_; }
    const DamagedRecord* findDamaged(const std::string& name) const;
    // Takes the damaged records of that name out of the books without touching the game: the
    // record and the files it kept in Veltro\backup (that no readable record names) are moved
    // into Veltro\kept. Returns that folder's path text. Raises veltro::Error when it cannot.
    std::string forget(const std::string& name);

    // Undoes an installed record: what it changed goes back to what stood before it, except
    // where a later record changed the same thing (that record now keeps what stood before ours)
    // or the user did (kept and reported, unless `force`). A game table it wrote whole comes back
    // with the entries later records set in it since registered again (they now keep what stood
    // in the earlier table). Folders it created go once empty.
    UninstallOutcome uninstall(const std::string& name, bool force);

    // ---- for installers --------------------------------------------------------------------
    // Opens a record for a new install and gives it its place in the install order: a record
    // of the same name that is installed is put aside, to be undone under the new one when the
    // new one is finished. Returns the record to plan into; saveRecord then saves the plan
    // before anything is changed.
    // `replaces`: the installed record of another name that the new one takes the place of in the
    // same way (raises veltro::Error when there is none).
    InstallRecord& beginRecord(InstallRecord plan, const std::string& replaces = {});
    // Whether the game file at `target` is, unchanged, what the install that `record` takes
    // the place of wrote there last. It is no file of the player's: the new install writes over
    // it without asking, as keeping it would leave a file that the undo of its writer removes.
    bool heldByReplacedInstall(const InstallRecord& record, const std::string& target);
    // One of the game's tables that `record` (held by this session) wrote whole, as it wrote it:
    // the table there now, with the entries later installs set in it since put back as they found
    // them; nothing when it is no such table, or anything else changed it.
    std::optional<std::string> tableAsWritten(const InstallRecord& record, const FileChange& change);
    // Saves the record as it stands (unfinished).
    void saveRecord(InstallRecord& record);
    // Saves the record finished, then undoes the record it replaced. Returns what that undo
    // kept (files of the old install that the user changed, which the new one does not hold).
    UninstallOutcome finishRecord(InstallRecord& record);
    // Takes an unfinished record back as recovery after a crash would: what it changed is put
    // back, the record goes, and the record it was to replace is the installed one again.
    void abandonRecord(InstallRecord& record);

    // Where a record's file lies now; the resolver learns about what the session creates.
    std::filesystem::path resolve(FileRoot root, const std::string& target);
    // Where a file that `record` changed lies now: its ship tables lie in the program folder
    // it was installed with, whichever program folder this session was opened with.
    std::filesystem::path resolve(const InstallRecord& record, const FileChange& change);
    std::string programFolderOf(const InstallRecord& record) const;
    NativePathResolver& resolver();
    // The folder replaced files are moved into, and the name a record's change keeps there.
    std::filesystem::path backupFolder() const;
    // Where a disabled install keeps what it wrote (<game>\Veltro\disabled\<name>): a copy that
    // an installed record of the same name makes stale, so the session drops it (a disable cut
    // short before its undo began, an enable cut short after it finished, a new install).
    // The kept copy of `name` in any letter case, or where it would go.
    std::filesystem::path keptCopyFolder(const std::string& name) const;
    std::filesystem::path disabledFolder() const;
    void dropKeptCopy(const std::string& name);
    static std::string backupName(const InstallRecord& record, std::size_t changeIndex, const std::string& target);
    // The fingerprint of a file, remembered for the session while the file keeps its size and its
    // time: a disable reads each file of the install once, and its undo looks at them again.
    std::optional<FileFingerprint> fingerprint(const std::filesystem::path& path);
    // The temporary file a new file is written to beside its target before it is renamed.
    static std::filesystem::path temporaryBeside(const std::filesystem::path& target);

    // The game's two shared tables, loaded on first use (raises what Load raises) and written
    // by writeTables() when marked changed, Ships.TGL first. A failed write puts back the table
    // written before it and raises.
    tgl::TGLFile& table(TglTable which);
    void markTableChanged(TglTable which);
    void writeTables();
    // Forgets what was changed in the tables in memory; they are read afresh on next use.
    void discardTables();

    // A record as the session holds it.
    struct Stored {
        InstallRecord record;
        bool replaced = false;  // put aside by a new install of the same name, to be undone under it
    };

private:
    Stored* findStored(const std::string& name, bool replaced) const;
    // The record put aside for the install named `installName`.
    Stored* findReplacedFor(const std::string& installName) const;
    void save(Stored& stored);
    void erase(Stored& stored);
    void recover();
    void rollBack(Stored& stored);
    void reinstate(Stored& replaced);
    // Undoes a record step by step (in Undo.cpp).
    class Undoing;
    UninstallOutcome undo(Stored& stored, bool force);
    void tidyUp() noexcept;
    void load(const std::filesystem::path& file, bool replaced);
    // Moves a file into Veltro\kept under `name` (its own when empty), or a free one beside it;
    // returns where.
    std::filesystem::path keepAside(const std::filesystem::path& file, const std::string& name = {});

    GameFolders folders_;
    std::filesystem::path veltroFolder_;
    ExclusiveFileLock lock_;
    std::vector<ExclusiveFileLock> tableLocks_;
    std::vector<std::unique_ptr<Stored>> records_;
    std::vector<RecoveryNote> recovered_;
    std::vector<DamagedRecord> damaged_;
    std::unique_ptr<NativePathResolver> resolver_;
    std::unique_ptr<tgl::TGLFile> tables_[2];
    bool tableChanged_[2] = {false, false};
    bool allRecordsKnown_ = false;
    struct Fingerprinted {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        FileFingerprint print;
    };
    std::unordered_map<std::filesystem::path::string_type, Fingerprinted> fingerprints_;
};

// The lock the tgl commands take beside a table they rewrite (".<name>.lock" in its folder);
// a session takes the same for the game's two tables.
ExclusiveFileLock lockTable(const std::filesystem::path& table, const std::function<void()>& onWait = {});

// Opens a session on the game and closes it again, so that whatever a crash left is rolled back
// or finished; tells each (and a wait for another program) through `say`. Raises what opening
// the session raises.
void recoverInterruptedChanges(const GameFolders& folders,
                               const std::function<void(const std::string&, assistant::MessageKind)>& say);

// The installed records of a game as they stand on disk, oldest first, read without the lock and
// without recovering anything: for a look that changes nothing (a check). Unreadable ones are
// left out.
std::vector<InstallRecord> readInstalledRecords(const std::string& gamePath);

// The texts the command line and the assistant tell.
std::string waitingMessage(const std::string& gamePath);
std::string recoveryMessage(const RecoveryNote& note);
// A thing an undo of `name` left as the user changed it.
std::string keptChangeMessage(const std::string& name, const KeptChange& kept);
// A file an undo left because the original it replaced is missing.
std::string missingOriginalMessage(const std::string& path);
// An undo that stopped half way.
std::string unfinishedRemovalMessage(const std::string& name);
// A record that is not carried out, and why.
std::string damagedRecordMessage(const DamagedRecord& record);
// A damaged record taken out of the books.
std::string forgottenMessage(const std::string& name, const std::string& keptFolder);
// A compiled copy that went with a script the uninstall of `name` removed.
std::string compiledCopyMessage(const std::string& name, const KeptChange& kept);

// A record could not be written, or cannot be begun: the message stands on its own.
class RecordError : public Error {
public:
    using Error::Error;
};

} // namespace veltro::install
