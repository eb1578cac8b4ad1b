/*
 * Converts install records to and from their JSON form, checks a loaded record for paths it could
 * not have written, and offers small helpers for table names, target text, timestamps and counts.
 * toJson writes the record's fields and passes each change through ChangeToJson. recordFromJson
 * reverses this with changeFrom. Any unknown value, missing key or wrong type becomes the same
 * RecordShapeError through malformed, so no text from the record reaches a message. recordDamage
 * runs on a record that has already parsed, and decides whether it may be carried out at all.
 */
#include "install/records/InstallRecord.h"

#include "install/plan/SafeTarget.h"
#include "platform/NativePath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

using nlohmann::json;

namespace veltro::install {
namespace {

// What is wrong is not told: the parser's text quotes the record, which may hold anything.
[[noreturn]] void malformed(const std::string&) {
    // The detail text that callers pass in is dropped here, so every shape fault reads the same to
    // the user.
    throw RecordShapeError("it does not have the shape of an install record");
}

// The return after the switch only covers a value outside the enum; it gives the same text as
// Unfinished.
const char* stateText(RecordState state) {
    switch (state) {
    case RecordState::Unfinished: return "unfinished";
    case RecordState::Finished: return "finished";
    case RecordState::Removing: return "removing";
    }
    return "unfinished";
}

// Matches the exact, lower-case words that stateText writes, so a record written by toJson always
// reads back; "Finished" or any other spelling is malformed.
RecordState stateFrom(const std::string& text) {
    if (text == "unfinished") return RecordState::Unfinished;
    if (text == "finished") return RecordState::Finished;
    if (text == "removing") return RecordState::Removing;
    malformed("unknown state \"" + text + "\"");
}

// An absent entry is written as JSON null, and entryFrom reads null back as no entry, so "before":
// null round-trips to an entry that did not exist.
json entryJson(const std::optional<TglEntryText>& entry) {
    if (!entry) return nullptr;
    return {{"name", entry->name}, {"text", entry->text}, {"sound", entry->sound}};
}

// A non-null value must carry all three keys; a missing one raises a json exception, which
// recordFromJson's catch turns into the shape error.
std::optional<TglEntryText> entryFrom(const json& value) {
    if (value.is_null()) return std::nullopt;
    return TglEntryText{value.at("name").get<std::string>(), value.at("text").get<std::string>(),
                        value.at("sound").get<std::string>()};
}

struct ChangeToJson {
    // Built key by key: an install of thousands of files saves its record twice, and a brace list
    // copies every value once more.
    json operator()(const FileChange& change) const {
        // "written" and "backup" are always written, as null when empty, because changeFrom reads
        // them with at() and would reject a change without them; "modified" is optional on both
        // sides.
        json out(json::value_t::object);
        out["file"] = change.target;
        out["root"] = change.root == FileRoot::Game ? "game" : "program";
        if (change.written) {
            json& written = out["written"];
            written["size"] = change.written->size;
            written["hash"] = change.written->hash;
        } else {
            out["written"] = nullptr;
        }
        // A default json is null, so a change with no backup saves "backup": null.
        out["backup"] = change.backup ? json(*change.backup) : json();
        if (change.modified) out["modified"] = *change.modified;
        return out;
    }
    json operator()(const FolderChange& change) const {
        json out = {{"folder", change.target}};
        if (change.removed) out["removed"] = true;
        return out;
    }
    json operator()(const AttributeChange& change) const {
        return {{"attributes", change.target}, {"before", change.before}, {"after", change.after}};
    }
    json operator()(const EntryChange& change) const {
        return {{"entry", change.key},
                {"table", change.table == TglTable::Ships ? "Ships" : "QuickBattle"},
                {"before", entryJson(change.before)},
                {"after", entryJson(change.after)}};
    }
};

// The kind of change is chosen by the first key present, in the order file, folder, attributes,
// entry; a value holding both "file" and "entry" reads as a file change.
RecordedChange changeFrom(const json& value) {
    if (value.contains("file")) {
        FileChange change;
        change.target = value.at("file").get<std::string>();
        // A file change without "root" is read as a game file.
        const std::string root = value.value("root", "game");
        if (root != "game" && root != "program") malformed("unknown root \"" + root + "\"");
        change.root = root == "game" ? FileRoot::Game : FileRoot::Program;
        if (const json& written = value.at("written"); !written.is_null()) {
            change.written = FileFingerprint{written.at("size").get<std::uint64_t>(), written.at("hash").get<std::string>()};
        }
        if (const json& backup = value.at("backup"); !backup.is_null()) change.backup = backup.get<std::string>();
        if (value.contains("modified")) change.modified = value.at("modified").get<std::int64_t>();
        return change;
    }
    // A folder change without "removed" reads as not removed, matching toJson, which writes the
    // key only when true.
    if (value.contains("folder")) return FolderChange{value.at("folder").get<std::string>(), value.value("removed", false)};
    if (value.contains("attributes")) {
        return AttributeChange{value.at("attributes").get<std::string>(), value.at("before").get<std::uint32_t>(),
                               value.at("after").get<std::uint32_t>()};
    }
    if (value.contains("entry")) {
        EntryChange change;
        change.key = value.at("entry").get<std::string>();
        const std::string table = value.at("table").get<std::string>();
        if (table != "Ships" && table != "QuickBattle") malformed("unknown table \"" + table + "\"");
        change.table = table == "Ships" ? TglTable::Ships : TglTable::QuickBattle;
        change.before = entryFrom(value.at("before"));
        change.after = entryFrom(value.at("after"));
        return change;
    }
    malformed("a change is neither a file, a folder, attributes nor an entry");
}

} // namespace

// Falls back to "package" for a value outside the enum, as stateText does.
const char* recordKindText(RecordKind kind) {
    switch (kind) {
    case RecordKind::Package: return "package";
    case RecordKind::Framework: return "framework";
    case RecordKind::Folder: return "folder";
    }
    return "package";
}

json toJson(const InstallRecord& record) {
    json out = {{"format", kRecordFormat},
                {"name", record.name},
                {"kind", recordKindText(record.kind)},
                {"state", stateText(record.state)},
                {"sequence", record.sequence},
                {"installed", record.installedAt}};
    // "force" is saved only while the record is being removed, so a forced flag on a record in any
    // other state is not kept on disk.
    if (record.state == RecordState::Removing && record.forceRemoval) out["force"] = true;
    // The package path and hash exist only for kinds with a source; recordFromJson reads them
    // under the same test, so the two stay in step.
    if (hasSource(record.kind)) out["package"] = {{"path", record.packagePath}, {"hash", record.packageHash}};
    if (!record.programFolder.empty()) out["programFolder"] = record.programFolder;
    if (!record.variant.empty()) out["variant"] = record.variant;
    if (!record.replacedBy.empty()) out["replacedBy"] = record.replacedBy;
    json changes = json::array();
    // Reserving the array first keeps thousands of pushes from regrowing it.
    changes.get_ref<json::array_t&>().reserve(record.changes.size());
    for (const RecordedChange& change : record.changes) changes.push_back(std::visit(ChangeToJson{}, change));
    out["changes"] = std::move(changes);
    return out;
}

InstallRecord recordFromJson(const json& value) {
    try {
        if (!value.is_object()) malformed("it is not a JSON object");
        // This error is not a json exception, so it passes the catch below and keeps its own
        // message about the format.
        const int format = value.at("format").get<int>();
        if (format != kRecordFormat) throw RecordShapeError("it is written in a format this version does not know");
        InstallRecord record;
        record.name = value.at("name").get<std::string>();
        const std::string kind = value.at("kind").get<std::string>();
        bool known = false;
        // Each kind's text is compared against the same recordKindText used for writing, so a kind
        // only reads back if it is spelled exactly as saved.
        for (const RecordKind candidate : {RecordKind::Package, RecordKind::Framework, RecordKind::Folder}) {
            if (kind != recordKindText(candidate)) continue;
            record.kind = candidate;
            known = true;
        }
        if (!known) malformed("unknown kind \"" + kind + "\"");
        record.state = stateFrom(value.at("state").get<std::string>());
        // A missing "force" means not forced, which matches toJson leaving the key out.
        record.forceRemoval = value.value("force", false);
        record.sequence = value.at("sequence").get<std::uint64_t>();
        record.installedAt = value.at("installed").get<std::string>();
        if (hasSource(record.kind)) {
            record.packagePath = value.at("package").at("path").get<std::string>();
            record.packageHash = value.at("package").at("hash").get<std::string>();
        }
        record.programFolder = value.value("programFolder", "");
        record.variant = value.value("variant", "");
        record.replacedBy = value.value("replacedBy", "");
        // "changes" must be present; a record without it fails at() and is malformed. An empty
        // array is fine.
        for (const json& change : value.at("changes")) record.changes.push_back(changeFrom(change));
        return record;
    } catch (const json::exception& e) {
        malformed(e.what());
    }
}

namespace {

// A folder's path with its closing separators taken off, so the file rules apply to it.
std::string_view withoutClosingSeparators(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
    // For example "Data\\Mods\\" becomes "Data\\Mods"; a path made only of separators becomes
    // empty.
    return folder;
}

// Rejects an empty or relative path, and any path with a "." or ".." part; "C:\\Games\\..\\Other"
// fails even though it is absolute.
bool isPlainFullPath(const std::string& folder) {
    const std::filesystem::path path = nativePath(folder);
    if (folder.empty() || !path.is_absolute()) return false;
    for (const auto& part : path.relative_path()) {
        if (part == "." || part == "..") return false;
    }
    return true;
}

// Gives the first reason a change cannot be carried out, as a sentence that quotes nothing from
// the record; nullopt means the change is acceptable.
struct ChangeDamage {
    std::optional<std::string> operator()(const FileChange& change) const {
        // "." passes as a name of its own, and would be the backup folder itself.
        if (change.backup && (*change.backup == "." || unsafeShipIdReason(*change.backup))) {
            return "it names a backup that is not a plain file name in Veltro\\backup";
        }
        if (change.root == FileRoot::Program) {
            // A program-root target is checked as if it were a ship table in a package, so the
            // same refusal rules used at install decide whether it is acceptable.
            const PackageEntry table{0, change.target, {}, true, shipIdFromTarget(change.target)};
            if (refusalReason(table)) return "it names a ship table that is not a plain file in the program's ShipTGLs folder";
            return std::nullopt;
        }
        if (unsafeRecordedTargetReason(change.target)) return "it names a file that is not a plain path inside the game folder";
        return std::nullopt;
    }
    std::optional<std::string> operator()(const FolderChange& change) const {
        if (unsafeRecordedTargetReason(withoutClosingSeparators(change.target))) {
            return "it names a folder that is not a plain path inside the game folder";
        }
        return std::nullopt;
    }
    std::optional<std::string> operator()(const AttributeChange& change) const {
        // Attribute targets go through unsafeTargetReason, not the recorded-target check used for
        // files and folders.
        if (unsafeTargetReason(change.target)) {
            return "it names attributes of a file that is not a plain path inside the game folder";
        }
        return std::nullopt;
    }
    // Entry changes name table keys, not paths, so nothing here is rejected.
    std::optional<std::string> operator()(const EntryChange&) const { return std::nullopt; }
};

} // namespace

// The name check comes first and is case-sensitive: a record named "Foo" is accepted only from
// "Foo.json" or "Foo.json.replaced". After that, the first damaged change wins.
std::optional<std::string> recordDamage(const InstallRecord& record, const std::string& fileName,
                                        const std::string& programFolder) {
    // Its name becomes its file's name again when it is saved or taken away.
    if (fileName != record.name + ".json" && fileName != record.name + ".json.replaced") {
        return "the name it holds is not the name of its file";
    }
    bool shipTables = false;
    for (const RecordedChange& change : record.changes) {
        if (auto damage = std::visit(ChangeDamage{}, change)) return damage;
        // This notes whether any file change lies in the program folder, since only then does the
        // record's own program folder matter.
        if (const auto* file = std::get_if<FileChange>(&change)) shipTables = shipTables || file->root == FileRoot::Program;
    }
    // Ship tables go back into the program folder they were installed into: a full path, and a
    // program folder, which holds ShipTGLs.
    if (shipTables && !record.programFolder.empty() && record.programFolder != programFolder) {
        std::error_code ec;
        // The folder is checked only when it differs from the session's. The error code stops a
        // failure to read the folder from raising, so an unreadable folder counts as missing
        // ShipTGLs.
        if (!isPlainFullPath(record.programFolder) ||
            !std::filesystem::is_directory(nativePath(record.programFolder + "\\ShipTGLs"), ec)) {
            return "the program folder it names is not a full path of a folder that holds ShipTGLs";
        }
    }
    return std::nullopt;
}

const char* tableName(TglTable table) { return table == TglTable::Ships ? "Ships.TGL" : "QuickBattle.TGL"; }

// The path starts with a separator, so it can be appended straight onto the game folder's path
// text.
const char* tablePath(TglTable table) {
    return table == TglTable::Ships ? "\\data\\TGL\\Ships.TGL" : "\\data\\TGL\\QuickBattle\\QuickBattle.TGL";
}

// Only slashes are turned into backslashes: "Data/Scripts/a.py" becomes "Data\\Scripts\\a.py".
// Case and "." parts are left as they are.
std::string recordedTarget(std::string_view target) {
    std::string recorded(target);
    std::replace(recorded.begin(), recorded.end(), '/', '\\');
    return recorded;
}

// Seconds precision in UTC. The text is 20 characters plus its terminator, which fits the 32-byte
// buffer. gmtime_s takes its arguments in the opposite order from gmtime_r.
std::string utcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A game-root file counts as a file and a program-root file as a ship table; folder and attribute
// changes are not counted.
RecordCounts countChanges(const InstallRecord& record) {
    RecordCounts counts;
    for (const RecordedChange& change : record.changes) {
        if (const auto* file = std::get_if<FileChange>(&change)) {
            ++(file->root == FileRoot::Game ? counts.files : counts.ships);
        } else if (std::holds_alternative<EntryChange>(change)) {
            ++counts.entries;
        }
    }
    return counts;
}

} // namespace veltro::install
