/*
 * Carries one install through its record. The constructor opens the record in the GameSession, the
 * plan methods append each change and remember which targets they cover, and start saves that
 * plan. The carrying-out methods then act on changes by index and mark them in done_, which always
 * has one slot per change. Writes go through writeWith and createNew: a target planned as new is
 * written directly; otherwise a temporary file is written, the old file is moved into the backup
 * folder, and the temporary is renamed into place. finish keeps only what was done, plus planned
 * folders that now exist, and hands the record back to the session.
 */
#include "install/records/RecordedInstall.h"

#include "install/plan/CompiledScripts.h"
#include "install/records/ChangeSteps.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

// Looks at the path itself, not at what a link points to; an error during the look counts as
// absent.
bool existsAsIs(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

} // namespace

RecordedInstall::RecordedInstall(GameSession& session, std::string name, RecordKind kind, std::string packagePath,
                                 std::string packageHash, const std::string& replaces)
    : session_(session) {
    InstallRecord plan;
    plan.name = std::move(name);
    plan.kind = kind;
    plan.packagePath = std::move(packagePath);
    plan.packageHash = std::move(packageHash);
    // record_ keeps the address beginRecord returns; every later method reads and changes the
    // record through it.
    record_ = &session_.beginRecord(std::move(plan), replaces);
}

std::size_t RecordedInstall::add(RecordedChange change) {
    record_->changes.push_back(std::move(change));
    // done_ grows with the changes, each starting undone; the returned position is the index every
    // carrying-out method takes.
    done_.push_back(0);
    return record_->changes.size() - 1;
}

std::size_t RecordedInstall::planWrite(FileRoot root, const std::string& given, const FileFingerprint& written) {
    const std::string target = recordedTarget(given);
    FileChange change{root, target, written, std::nullopt, std::nullopt};
    const ChangeKey key = changeKey(change);
    // One look at the target: whether something stands there, and whether that is a folder.
    std::error_code ec;
    const fs::file_status there = fs::symlink_status(session_.resolve(root, target), ec);
    // A target written twice finds the first write's file there the second time.
    if (plannedFiles_.count(key) || fs::exists(there)) {
        change.backup = GameSession::backupName(*record_, record_->changes.size(), target);
    }
    plannedFiles_.insert(key);
    // A folder at the target is noted for plannedOverFolder; writeWith later raises EISDIR on it
    // rather than replacing it.
    const bool overFolder = fs::is_directory(there);
    const std::size_t index = add(std::move(change));
    if (overFolder) overFolders_.insert(index);
    return index;
}

std::optional<std::size_t> RecordedInstall::planRemoval(const std::string& given) {
    const std::string target = recordedTarget(given);
    const fs::path path = session_.resolve(FileRoot::Game, target);
    // Nothing there, or a folder, gives no change; folders are planned with planFolderRemoval.
    if (!existsAsIs(path) || isFolder(path)) return std::nullopt;
    FileChange change{FileRoot::Game, target, std::nullopt, GameSession::backupName(*record_, record_->changes.size(), target),
                      std::nullopt};
    const ChangeKey key = changeKey(change);
    // Planned twice, the same index comes back. The key also goes into plannedFiles_, so a later
    // planWrite of that target gets a backup name.
    if (auto planned = plannedRemovals_.find(key); planned != plannedRemovals_.end()) return planned->second;
    plannedFiles_.insert(key);
    const std::size_t index = add(std::move(change));
    plannedRemovals_.emplace(key, index);
    return index;
}

std::optional<std::size_t> RecordedInstall::planAttributes(const std::string& given, std::uint32_t after) {
    const std::string target = recordedTarget(given);
    const std::uint32_t now = win32::getFileAttributes(session_.resolve(FileRoot::Game, target));
    // A missing file or a folder gives no change, and so do attributes already equal to `after` in
    // the bits sameAttributes compares.
    if (now == win32::kInvalidFileAttributes || (now & win32::kFileAttributeDirectory)) return std::nullopt;
    if (sameAttributes(now, after)) return std::nullopt;
    return add(AttributeChange{target, now, after});
}

void RecordedInstall::planFolders(const std::string& given) {
    const std::string target = recordedTarget(given);
    // Each backslash from the second character on ends one folder prefix: "a\b\c.txt" gives "a\"
    // and "a\b\"; the file name is never one.
    for (std::size_t k = 1; k < target.size(); ++k) {
        if (target[k] != '\\') continue;
        FolderChange folder{target.substr(0, k + 1), false};
        // A prefix already planned is skipped; one that exists now gets no change, so the record
        // lists only folders the install creates.
        if (!plannedFolders_.insert(changeKey(folder)).second) continue;
        if (!isFolder(session_.resolve(FileRoot::Game, folder.target))) add(std::move(folder));
    }
}

std::vector<std::size_t> RecordedInstall::planFolderRemoval(const std::string& folder) {
    std::vector<std::size_t> removals;
    const fs::path root = session_.resolve(FileRoot::Game, folder);
    if (!isFolder(root)) return removals;
    // Each folder, the given one included, is planned once with removed set, under a trailing
    // backslash as planFolders writes them.
    auto planFolder = [this](const std::string& target) {
        FolderChange change{target, true};
        if (plannedFolders_.insert(changeKey(change)).second) add(std::move(change));
    };
    planFolder(folder + "\\");
    std::error_code ec;
    std::vector<fs::path> inside;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        inside.push_back(it->path());
    }
    // Sorting lists each folder before what it holds, so a parent's removal precedes its contents'
    // in the record.
    std::sort(inside.begin(), inside.end());
    for (const fs::path& path : inside) {
        std::string relative = folder;
        // The path is rebuilt with backslashes on the caller's text: "mods\x" holding "y\z.txt"
        // gives "mods\x\y\z.txt".
        for (const auto& part : fs::relative(path, root)) relative += "\\" + utf8PathText(part);
        if (isFolder(path)) {
            planFolder(relative + "\\");
        } else if (auto removal = planRemoval(relative)) {
            removals.push_back(*removal);
        }
    }
    return removals;
}

// Saved before any game file changes, so a crash leaves a record naming every change that may have
// been made.
void RecordedInstall::start() { session_.saveRecord(*record_); }

fs::path RecordedInstall::write(std::size_t index, std::initializer_list<std::string_view> parts) {
    return writeWith(index, [&](const fs::path& path) { writeNewFile(path, parts); });
}

fs::path RecordedInstall::writeFrom(std::size_t index, const std::function<std::string_view()>& nextBlock) {
    ContentHasher hasher;
    std::uint64_t size = 0;
    // Each block is hashed and counted as the writer takes it, so the fingerprint covers exactly
    // the bytes written.
    const auto hashed = [&]() {
        const std::string_view block = nextBlock();
        hasher.update(block);
        size += block.size();
        return block;
    };
    fs::path target = writeWith(index, [&](const fs::path& path) {
        // A second try (after making the folders) starts the content again only if none was read.
        if (size != 0) throw std::system_error(std::make_error_code(std::errc::io_error), "the content cannot be read twice");
        writeNewFileFrom(path, hashed);
    });
    // Reached only after a successful write; a failure leaves the planned fingerprint.
    std::get<FileChange>(record_->changes[index]).written = FileFingerprint{size, hasher.hexDigest()};
    return target;
}

fs::path RecordedInstall::writeLinked(std::size_t index, const fs::path& from) {
    return writeWith(index, [&](const fs::path& path) {
        std::error_code ec;
        fs::create_hard_link(from, path, ec);
        if (!ec) return;
        // These two reach createNew as an existing file or missing folders; any other link failure
        // falls back to copying.
        if (ec == std::errc::file_exists || ec == std::errc::no_such_file_or_directory) throw std::system_error(ec, path.string());
        // Another disk, or one without links: the bytes are copied.
        File source(from, File::Access::Read);
        if (!source.open()) throw std::system_error(source.error(), std::generic_category(), from.string());
        // One 64 KiB buffer per thread is reused; a negative read count raises.
        thread_local std::string block(1 << 16, '\0');
        writeNewFileFrom(path, [&]() -> std::string_view {
            const std::int64_t got = source.read(block.data(), block.size());
            if (got < 0) throw std::system_error(source.error(), std::generic_category(), from.string());
            return {block.data(), static_cast<std::size_t>(got)};
        });
    });
}

fs::path RecordedInstall::writeWith(std::size_t index, const std::function<void(const fs::path&)>& writeNew) {
    FileChange& change = std::get<FileChange>(record_->changes[index]);
    const fs::path target = session_.resolve(change.root, change.target);
    // A file the game did not have when planned is written straight to its name: the game is
    // locked, so nothing else puts one there, and a write a kill cuts short leaves a file shorter
    // than planned, which the rollback takes away. For a mod of small files the temporary file's
    // rename was a tenth of the install's time.
    if (!change.backup && createNew(target, writeNew)) {
        markWritten(index, target);
        return target;
    }

    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::is_directory(status)) throw std::system_error(EISDIR, std::generic_category(), "a folder stands at '" + target.string() + "'");
    const bool replacing = fs::exists(status);
    const fs::path temporary = GameSession::temporaryBeside(target);
    // A temporary left by an earlier run is removed and written again.
    if (!createNew(temporary, writeNew)) {
        fs::remove(temporary, ec);  // left by a crash that nothing rolled back
        writeNew(temporary);
    }

    if (replacing) {
        // A file that appeared since planning gets its backup name now. backupFolderMade_ stays
        // false after a failed create, so the next move tries again.
        if (!change.backup) change.backup = GameSession::backupName(*record_, index, change.target);
        if (!backupFolderMade_) backupFolderMade_ = fs::create_directories(session_.backupFolder(), ec) || !ec;
        try {
            // The old file moves to the backup before the new one is renamed in, so it always
            // exists at the target or in the backup.
            moveReplacing(target, session_.backupFolder() / *change.backup);
        } catch (...) {
            fs::remove(temporary, ec);
            throw;
        }
    } else {
        // Nothing stood there after all: the record treats the file as new, and the rollback
        // removes it rather than restoring anything.
        change.backup.reset();
    }
    try {
        moveReplacing(temporary, target);
    } catch (...) {
        if (replacing) {
            try {
                // The old file is moved back as best it can be; a failure here is swallowed so the
                // first error is the one raised.
                moveReplacing(session_.backupFolder() / *change.backup, target);
            } catch (...) {
            }
        }
        fs::remove(temporary, ec);
        throw;
    }
    markWritten(index, target);
    return target;
}

bool RecordedInstall::createNew(const fs::path& path, const std::function<void(const fs::path&)>& writeNew) {
    try {
        writeNew(path);
        return true;
    } catch (const std::system_error& e) {
        // EEXIST means something stands there (false); ENOENT means a folder on the way is
        // missing; any other error goes to the caller.
        if (e.code().value() == EEXIST) return false;
        if (e.code().value() != ENOENT) throw;
    }
    // Folders are made only when missing, so the common case costs no look at them.
    createFolders(path.parent_path(), session_.resolver());
    try {
        writeNew(path);
        return true;
    } catch (const std::system_error& e) {
        if (e.code().value() == EEXIST) return false;
        throw;
    }
}

void RecordedInstall::markWritten(std::size_t index, const fs::path& target) {
    FileChange& change = std::get<FileChange>(record_->changes[index]);
    session_.resolver().remember(target);
    // Read back rather than set: the game compares its compiled copies with the time the system keeps.
    if (change.root == FileRoot::Game && isScript(change.target)) change.modified = modificationTime(target);
    done_[index] = 1;
}

void RecordedInstall::remove(std::size_t index) {
    FileChange& change = std::get<FileChange>(record_->changes[index]);
    const fs::path target = session_.resolve(change.root, change.target);
    // A file already gone stays undone, so finish drops the change.
    if (!existsAsIs(target)) return;
    std::error_code ec;
    if (!backupFolderMade_) backupFolderMade_ = fs::create_directories(session_.backupFolder(), ec) || !ec;
    // planRemoval always names a backup, so this dereference holds for the changes it planned.
    moveReplacing(target, session_.backupFolder() / *change.backup);
    done_[index] = 1;
}

void RecordedInstall::makeFolder(const std::string& folder) {
    const fs::path path = session_.resolve(FileRoot::Game, folder);
    createFolders(path, session_.resolver());
    // Checked afterwards, so a file standing at the path also raises here.
    if (!isFolder(path)) throw std::system_error(std::make_error_code(std::errc::not_a_directory), "cannot make the folder '" + path.string() + "'");
}

void RecordedInstall::setAttributes(std::size_t index) {
    const AttributeChange& change = std::get<AttributeChange>(record_->changes[index]);
    // A failed set leaves the change undone, and finish drops it.
    if (win32::setFileAttributes(session_.resolve(FileRoot::Game, change.target), change.after)) done_[index] = 1;
}

void RecordedInstall::removeFolder(const std::string& folder) {
    const fs::path root = session_.resolve(FileRoot::Game, folder);
    std::error_code ec;
    std::vector<fs::path> folders{root};
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (isFolder(it->path())) folders.push_back(it->path());
    }
    // Deepest first; a file nobody planned for keeps its folder, and the removal fails.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
    for (const fs::path& path : folders) {
        // A false return with no error means nothing was removed; either case raises and leaves
        // the rest in place.
        if (!fs::remove(path, ec) || ec) {
            throw std::system_error(ec ? ec : std::make_error_code(std::errc::directory_not_empty),
                                    "cannot remove the folder '" + path.string() + "'");
        }
    }
    // Only this folder and those in it: another planned removal may not have come yet.
    const ChangeKey removed = gameFolderKey(folder);
    for (std::size_t i = 0; i < record_->changes.size(); ++i) {
        const auto* change = std::get_if<FolderChange>(&record_->changes[i]);
        if (change && change->removed && (changeKey(*change) == removed || changeKey(*change).below(removed))) done_[i] = 1;
    }
}

// Entries are recorded after the session's tables changed, so each is done at once.
void RecordedInstall::addEntry(EntryChange change) { done_[add(std::move(change))] = 1; }

std::size_t RecordedInstall::entryCount() const {
    return static_cast<std::size_t>(std::count_if(record_->changes.begin(), record_->changes.end(),
                                                  [](const RecordedChange& c) { return std::holds_alternative<EntryChange>(c); }));
}

void RecordedInstall::dropEntriesFrom(std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < record_->changes.size();) {
        // The first `count` entries stay, and every later one goes with its done_ slot. With
        // entries at 2, 5 and 7 and count 1, index 2 stays and 5 and 7 go, and the changes after
        // them move down.
        if (std::holds_alternative<EntryChange>(record_->changes[i]) && seen++ >= count) {
            record_->changes.erase(record_->changes.begin() + static_cast<std::ptrdiff_t>(i));
            done_.erase(done_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void RecordedInstall::save() { session_.saveRecord(*record_); }

UninstallOutcome RecordedInstall::finish() {
    std::vector<RecordedChange> kept;
    for (std::size_t i = 0; i < record_->changes.size(); ++i) {
        RecordedChange& change = record_->changes[i];
        // An unwritten file, an unset attribute or a removal that found nothing drops out here.
        bool keep = done_[i] != 0;
        if (const auto* folder = std::get_if<FolderChange>(&change); folder && !folder->removed) {
            // Folders made by createFolders during writes are never marked done, so a planned
            // folder is kept when it exists now.
            keep = isFolder(session_.resolve(FileRoot::Game, folder->target));
        }
        if (keep) kept.push_back(std::move(change));
    }
    record_->changes = std::move(kept);
    // Each kept change is done, and done_ again matches the changes one to one.
    done_.assign(record_->changes.size(), 1);
    return session_.finishRecord(*record_);
}

} // namespace veltro::install
