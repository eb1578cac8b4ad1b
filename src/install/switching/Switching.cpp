#include "install/switching/Switching.h"

#include "install/apply/PackageInstaller.h"
#include "install/apply/ShipRegistration.h"
#include "install/records/ChangeKey.h"
#include "install/records/ChangeSteps.h"
#include "install/records/FileOwner.h"
#include "install/records/RecordedInstall.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "tgl/TGLFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

using nlohmann::json;

constexpr const char* kSource = "veltro";
constexpr const char* kKeptRecordFile = "record.json";
constexpr int kKeptFormat = 1;

// What stood at each written file of the kept record once the install was undone; an index
// without an entry: nothing stood there.
using Standing = std::map<std::size_t, std::optional<FileFingerprint>>;

struct KeptCopy {
    InstallRecord record;
    Standing standing;
};

// Where the kept copy holds the content a change wrote: game files as a mod's folder has them,
// ship tables in ShipTGLs beside them.
fs::path keptFile(const fs::path& folder, const FileChange& change) {
    fs::path path = folder / (change.root == FileRoot::Game ? "game" : "");
    std::string rest = change.target;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return (path / pathFromUtf8(rest)).lexically_normal();
}

json fingerprintJson(const std::optional<FileFingerprint>& print) {
    if (!print) return nullptr;
    return {{"size", print->size}, {"hash", print->hash}};
}

std::string keptRecordText(const KeptCopy& copy) {
    json standing = json::array();
    for (const auto& [index, print] : copy.standing) standing.push_back({{"change", index}, {"standing", fingerprintJson(print)}});
    return json{{"format", kKeptFormat}, {"record", toJson(copy.record)}, {"standing", std::move(standing)}}.dump();
}

// The kept copy of `name` as its record tells it, or why it cannot be used.
std::variant<KeptCopy, std::string> readKeptCopy(GameSession& session, const std::string& name) {
    std::string text;
    if (!readWholeFile(session.keptCopyFolder(name) / kKeptRecordFile, text)) return std::string("its record cannot be read");
    try {
        const json document = json::parse(text);
        if (!document.is_object() || document.value("format", 0) != kKeptFormat || !document.contains("record")) {
            return std::string("its record does not have the shape of one");
        }
        KeptCopy copy;
        copy.record = recordFromJson(document["record"]);
        if (auto damage = recordDamage(copy.record, name + ".json", session.folders().programFolder)) return *damage;
        for (const json& item : document.value("standing", json::array())) {
            const std::size_t index = item.at("change").get<std::size_t>();
            if (index >= copy.record.changes.size()) return std::string("its record does not have the shape of one");
            const json& print = item.at("standing");
            if (print.is_null()) copy.standing[index] = std::nullopt;
            else copy.standing[index] = FileFingerprint{print.at("size").get<std::uint64_t>(), print.at("hash").get<std::string>()};
        }
        return copy;
    } catch (const RecordShapeError& e) {
        return std::string(e.what());
    } catch (const json::exception&) {
        return std::string("its record is cut short or is not JSON");
    }
}

std::uint64_t keptBytesOf(const InstallRecord& record) {
    std::uint64_t bytes = 0;
    for (const RecordedChange& change : record.changes) {
        if (const auto* file = std::get_if<FileChange>(&change); file && file->written) bytes += file->written->size;
    }
    return bytes;
}

// Where the content a record wrote lies now, when it lies anywhere: in the game (nothing changed
// it since) or, when a later install wrote over it, in the backup that install made of it.
std::optional<fs::path> contentOf(GameSession& session, const InstallRecord& record, const FileChange& change, bool& layered) {
    layered = false;
    std::vector<fs::path> candidates{session.resolve(record, change)};
    const ChangeKey key = changeKey(change);
    for (const InstallRecord* later : session.installed()) {
        if (later->sequence <= record.sequence) continue;
        for (const RecordedChange& other : later->changes) {
            const auto* file = std::get_if<FileChange>(&other);
            if (!file || changeKey(other) != key) continue;
            layered = true;
            if (file->backup) candidates.push_back(session.backupFolder() / *file->backup);
        }
    }
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(candidate, ec)) && session.fingerprint(candidate) == change.written) return candidate;
    }
    return std::nullopt;
}

std::string shownPath(GameSession& session, const InstallRecord& record, const FileChange& change) {
    return systemPathText((change.root == FileRoot::Game ? session.folders().gamePath : session.programFolderOf(record)) + change.target);
}

// Puts `from` at `to`: a second name for the same file where the disk allows it (a disable of a
// big mod then costs no room and no copying), else a copy.
void keepFile(const fs::path& from, const fs::path& to, bool& linking, std::uint64_t stillToKeep, const fs::path& disk,
              std::unordered_set<fs::path::string_type>& made) {
    std::error_code ec;
    if (made.insert(to.parent_path().native()).second) fs::create_directories(to.parent_path(), ec);
    if (linking) {
        fs::create_hard_link(from, to, ec);
        if (!ec) return;
        linking = false;
        const fs::space_info space = fs::space(disk, ec);
        if (!ec && space.available < stillToKeep) {
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device),
                                    sizeText(stillToKeep) + " are needed and " + sizeText(space.available) + " are free");
        }
    }
    fs::copy_file(from, to, fs::copy_options::none);
}

} // namespace

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else if (bytes < 1024ull * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    else std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

std::vector<DisabledInstall> disabledInstalls(GameSession& session) {
    std::vector<DisabledInstall> list;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(session.disabledFolder(), ec)) {
        const std::string name = utf8PathText(entry.path().filename());
        if (name.starts_with(".") || !fs::is_directory(entry.symlink_status(ec))) continue;
        DisabledInstall disabled;
        disabled.name = name;
        auto copy = readKeptCopy(session, name);
        if (auto* damage = std::get_if<std::string>(&copy)) {
            disabled.damage = *damage;
        } else {
            disabled.record = std::move(std::get<KeptCopy>(copy).record);
            disabled.keptBytes = keptBytesOf(disabled.record);
        }
        list.push_back(std::move(disabled));
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.record.sequence < b.record.sequence; });
    return list;
}

namespace {

// The kept copy's own name for `given`; nothing when there is no such copy.
std::optional<std::string> keptNameOf(GameSession& session, const std::string& given) {
    std::error_code ec;
    const fs::path folder = session.keptCopyFolder(given);
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return std::nullopt;
    return utf8PathText(folder.filename());
}

} // namespace

DisableOutcome disableInstall(GameSession& session, const std::string& given) {
    const InstallRecord* installed = session.find(given);
    if (!installed) {
        if (auto kept = keptNameOf(session, given)) throw Error(kSource, "Veltro \"" + *kept + "\" is disabled already.");
        throw Error(kSource, "No Veltro named \"" + given + "\" is installed in " + session.folders().gamePath + ".");
    }
    const InstallRecord& record = *installed;
    const std::string name = record.name;
    DisableOutcome outcome;

    // Only the last write of a file is what the game holds of it.
    std::unordered_map<ChangeKey, std::size_t, ChangeKeyHash> lastWrite;
    for (std::size_t i = 0; i < record.changes.size(); ++i) {
        const auto* file = std::get_if<FileChange>(&record.changes[i]);
        if (file && file->written) lastWrite[changeKey(record.changes[i])] = i;
    }
    KeptCopy copy;
    copy.record = record;
    copy.record.changes.clear();
    copy.record.state = RecordState::Finished;
    copy.record.forceRemoval = false;
    std::vector<std::pair<fs::path, std::size_t>> toKeep;  // content, its change in the copy
    std::vector<std::pair<std::string, std::size_t>> toMake;  // bytes, their change in the copy
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < record.changes.size(); ++i) {
        const RecordedChange& change = record.changes[i];
        const auto* file = std::get_if<FileChange>(&change);
        if (!file || !file->written) {
            copy.record.changes.push_back(change);
            continue;
        }
        if (lastWrite[changeKey(change)] != i) continue;
        bool layered = false;
        const std::optional<fs::path> content = contentOf(session, record, *file, layered);
        const fs::path there = session.resolve(record, *file);
        if (!content) {
            // A table later installs registered ships in since: made again as this one wrote it.
            std::optional<std::string> written = session.tableAsWritten(record, *file);
            if (!written) {
                outcome.notKept.push_back(shownPath(session, record, *file));
                continue;
            }
            // Made again rather than kept: the game's table holds later ships too. It is replaced
            // whole at the enable, so what stands there then is never asked about.
            toMake.emplace_back(std::move(*written), copy.record.changes.size());
            bytes += file->written->size;
            copy.record.changes.push_back(change);
            continue;
        }
        // What the undo leaves there: the later install's file, the player's, or what stood
        // before ours (nothing, or the original it kept, when that is there to come back).
        std::optional<FileFingerprint> standing;
        const std::optional<FileFingerprint> before =
            file->backup ? fingerprintFile(session.backupFolder() / *file->backup) : std::nullopt;
        if (layered || *content != there || (file->backup && !before)) standing = fingerprintFile(there);
        else standing = before;
        copy.standing[copy.record.changes.size()] = standing;
        toKeep.emplace_back(*content, copy.record.changes.size());
        bytes += file->written->size;
        copy.record.changes.push_back(change);
    }

    const fs::path folder = session.keptCopyFolder(name);
    const fs::path making = session.disabledFolder() / pathFromUtf8("." + name + ".partial");
    std::error_code ec;
    try {
        fs::remove_all(making, ec);
        fs::create_directories(making);
        bool linking = true;
        std::uint64_t stillToKeep = bytes;
        std::unordered_set<fs::path::string_type> made;
        for (const auto& [content, index] : toKeep) {
            const FileChange& file = std::get<FileChange>(copy.record.changes[index]);
            keepFile(content, keptFile(making, file), linking, stillToKeep, session.disabledFolder(), made);
            stillToKeep -= file.written->size;
        }
        for (const auto& [made, index] : toMake) {
            const fs::path to = keptFile(making, std::get<FileChange>(copy.record.changes[index]));
            fs::create_directories(to.parent_path());
            writeNewFile(to, {made});
        }
        // Not synced, as records are not: a kill leaves it whole or absent, and absent it is no copy.
        writeFileAtomically(making / kKeptRecordFile, keptRecordText(copy), false);
        fs::remove_all(folder, ec);
        fs::rename(making, folder);
    } catch (const std::exception& e) {
        fs::remove_all(making, ec);
        throw Error(kSource, "Veltro \"" + name + "\" was not disabled: what it wrote cannot be kept in " +
                                 utf8PathText(session.disabledFolder()) + ".  Reason: " + e.what());
    }
    outcome.keptBytes = bytes;
    outcome.keptFolder = utf8PathText(folder);
    // From here the copy is whole: a kill before the undo is marked leaves the install as it
    // was (the next session drops the copy); one after it is carried to its end.
    try {
        outcome.undone = session.uninstall(name, false);
    } catch (...) {
        if (session.find(name)) session.dropKeptCopy(name);
        throw;
    }
    return outcome;
}

namespace {

// One step of an enable, in the order of the kept record.
struct Step {
    enum class Kind { Write, Remove, MakeFolder, RemoveFolder, Attributes, Entry } kind;
    std::size_t change = 0;  // in the new record (Write, Remove, Attributes), in the kept one (Entry)
    std::size_t kept = 0;    // Write: the change in the kept record
    std::string folder;      // MakeFolder, RemoveFolder
    std::optional<std::string> tableBytes{};  // Write of a game table: what goes there
};

} // namespace

EnableOutcome enableInstall(GameSession& session, const std::string& given, InstallerHost& host) {
    if (const InstallRecord* installed = session.find(given)) throw Error(kSource, "Veltro \"" + installed->name + "\" is enabled already.");
    const std::optional<std::string> keptName = keptNameOf(session, given);
    if (!keptName) throw Error(kSource, "No Veltro named \"" + given + "\" is disabled in " + session.folders().gamePath + ".");
    const std::string& name = *keptName;
    const fs::path folder = session.keptCopyFolder(name);
    auto read = readKeptCopy(session, name);
    const auto refuse = [&](const std::string& why) {
        return Error(kSource, "Veltro \"" + name + "\" was not enabled: its kept copy in " + utf8PathText(folder) +
                                  " cannot be used, since " + why + ".  Nothing was written.");
    };
    if (auto* damage = std::get_if<std::string>(&read)) throw refuse(*damage);
    const KeptCopy& kept = std::get<KeptCopy>(read);

    // Every file is what its record says before anything is written.
    const auto registered = [&](TglTable table) { return registeredShips(session.installed(), table); };
    std::map<std::size_t, std::string> tableBytes;
    for (std::size_t i = 0; i < kept.record.changes.size(); ++i) {
        const auto* file = std::get_if<FileChange>(&kept.record.changes[i]);
        if (!file || !file->written) continue;
        const fs::path path = keptFile(folder, *file);
        std::error_code ec;
        const std::string shown = utf8PathText(path);
        if (!fs::is_regular_file(fs::symlink_status(path, ec))) throw refuse(shown + " is missing or is no plain file");
        if (fingerprintFile(path) != file->written) throw refuse(shown + " is not the file its record names");
        if (const auto table = file->root == FileRoot::Game ? gameTableAt(file->target) : std::nullopt) {
            try {
                tableBytes[i] = withShipsAgain(readWholeFile(path), tableName(*table), registered(*table));
            } catch (const std::exception& e) {
                throw refuse(shown + " is no table the game can read (" + oneLine(e.what()) + ")");
            }
        }
    }

    RecordedInstall install(session, kept.record.name, kept.record.kind, kept.record.packagePath, kept.record.packageHash);
    install.record().variant = kept.record.variant;
    install.record().installedAt = kept.record.installedAt;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < kept.record.changes.size(); ++i) {
        const RecordedChange& change = kept.record.changes[i];
        if (const auto* file = std::get_if<FileChange>(&change)) {
            if (file->written) {
                if (file->root == FileRoot::Game) install.planFolders(file->target);
                Step step{Step::Kind::Write, 0, i, {}};
                FileFingerprint written = *file->written;
                if (auto table = tableBytes.find(i); table != tableBytes.end()) {
                    step.tableBytes = table->second;
                    written = {table->second.size(), contentHash(table->second)};
                }
                step.change = install.planWrite(file->root, file->target, written);
                steps.push_back(std::move(step));
            } else if (auto removal = install.planRemoval(file->target)) {
                steps.push_back({Step::Kind::Remove, *removal, i, {}});
            }
        } else if (const auto* made = std::get_if<FolderChange>(&change)) {
            std::string target = made->target;
            if (made->removed) {
                if (target.size() > 1 && target.back() == '\\') target.pop_back();
                for (std::size_t removal : install.planFolderRemoval(target)) steps.push_back({Step::Kind::Remove, removal, i, {}});
                steps.push_back({Step::Kind::RemoveFolder, 0, i, target});
            } else {
                install.planFolders(target);
                steps.push_back({Step::Kind::MakeFolder, 0, i, target});
            }
        } else if (const auto* attributes = std::get_if<AttributeChange>(&change)) {
            if (auto planned = install.planAttributes(attributes->target, attributes->after)) {
                steps.push_back({Step::Kind::Attributes, *planned, i, {}});
            }
        } else {
            steps.push_back({Step::Kind::Entry, i, i, {}});
        }
    }

    EnableOutcome outcome;
    Answer lastAnswer = Answer::None;
    try {
        install.start();
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Kind::Write: {
                const auto& file = std::get<FileChange>(kept.record.changes[step.kept]);
                const fs::path there = session.resolve(file.root, file.target);
                std::error_code ec;
                // A game table stands changed by every ship registered since; it is replaced with
                // those ships registered again, and what stood comes back when this goes again.
                if (lastAnswer != Answer::All && !step.tableBytes && fs::is_regular_file(fs::symlink_status(there, ec))) {
                    const std::optional<FileFingerprint> now = fingerprintFile(there);
                    const auto standing = kept.standing.find(step.kept);
                    const bool asLeft = standing != kept.standing.end() && standing->second == now;
                    const auto& planned = std::get<FileChange>(install.record().changes[step.change]);
                    if (!asLeft && now != planned.written) {
                        const FileOwner owner = ownerOf(session.installed(), file.target, [&] { return now; });
                        lastAnswer = host.ask(overwriteQuestion(file.target, name,
                                                                owner.state == FileOwner::State::WrittenBy ? owner.install : std::string()),
                                              MessageKind::Warning);
                        if (lastAnswer != Answer::Yes && lastAnswer != Answer::All) {
                            ++outcome.filesSkipped;
                            continue;
                        }
                    }
                }
                if (step.tableBytes) {
                    install.write(step.change, {*step.tableBytes});
                    session.discardTables();
                } else {
                    // Checked against its record above; the game lies locked, and the kept copy
                    // in its folder, so a second name for it is the file that was checked.
                    install.writeLinked(step.change, keptFile(folder, file));
                }
                ++outcome.filesWritten;
                break;
            }
            case Step::Kind::Remove: install.remove(step.change); break;
            case Step::Kind::MakeFolder: install.makeFolder(step.folder); break;
            case Step::Kind::RemoveFolder: install.removeFolder(step.folder); break;
            case Step::Kind::Attributes: install.setAttributes(step.change); break;
            case Step::Kind::Entry: {
                const auto& entry = std::get<EntryChange>(kept.record.changes[step.change]);
                std::optional<TglEntryText> before = currentEntry(session, entry.table, entry.key);
                setEntryText(session.table(entry.table).Strings(), entry.key, entry.after);
                session.markTableChanged(entry.table);
                install.addEntry({entry.table, entry.key, std::move(before), entry.after});
                break;
            }
            }
        }
        // The entries are in the record before the tables change, so a crash can take them out.
        install.save();
        session.writeTables();
        install.finish();
    } catch (const std::exception& e) {
        session.discardTables();
        try {
            session.abandonRecord(install.record());
        } catch (const std::exception&) {
            // Its record on disk still names what is left: the next session takes that back.
        }
        if (const auto* error = dynamic_cast<const Error*>(&e)) throw *error;
        throw Error(kSource, "Veltro \"" + name + "\" was not enabled: " + oneLine(e.what()) +
                                 ".  What it had written was taken back.");
    }
    return outcome;
}

bool removeDisabled(GameSession& session, const std::string& given) {
    const std::optional<std::string> kept = keptNameOf(session, given);
    if (!kept) return false;
    session.dropKeptCopy(*kept);
    return true;
}

std::string disabledMessage(const std::string& name) {
    return "Veltro \"" + name + "\" has been disabled; its files are kept to enable it again.";
}

std::string enabledMessage(const std::string& name) { return "Veltro \"" + name + "\" has been enabled again!"; }

std::string notKeptMessage(const std::string& name, const std::string& path) {
    return path + " was changed after \"" + name + "\" was installed: the changed file stays, and enabling \"" + name +
           "\" again will not bring back what it wrote there.";
}

} // namespace veltro::install
