/*
 * Carries a mod source through its stages in the order they must run: openSource sets its kind and
 * title and refuses it early, readSource fills packageText or listing, planSource builds the plan
 * from those, and readPlannedFiles hands the planned entries over. Each later stage relies on the
 * fields an earlier one set. A package follows its own path at each stage, while an archive and a
 * folder share the listing path and split only when their bytes are read. The title helpers strip
 * the file name down to what names the install record.
 */
#include "install/source/ModSource.h"

#include "install/plan/SafeTarget.h"
#include "install/source/PackageFile.h"
#include "platform/CodePage.h"
#include "platform/ContentHash.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace veltro::install {

RecordKind ModSource::recordKind() const { return kind == SourceKind::Folder ? RecordKind::Folder : RecordKind::Package; }

std::string ModSource::recordedHash() const { return kind == SourceKind::Package ? contentHash(packageText) : std::string(); }

std::vector<std::string> ModSource::variants() const {
    // A package never offers variants; an archive's or a folder's are taken from its listing.
    return kind == SourceKind::Package ? std::vector<std::string>{} : archiveVariants(listing);
}

std::string archiveTitle(const std::string& fileName) {
    // Only the extensions archives go by: "Fleet Mod 1.2.zip" is "Fleet Mod 1.2".
    static constexpr std::string_view kExtensions[] = {".zip", ".7z", ".rar", ".tar", ".gz", ".tgz", ".bz2", ".tbz2",
                                                       ".tbz", ".xz", ".txz", ".lzma", ".zst"};
    std::string title = fileName;
    // Passes repeat until one cuts nothing, so stacked extensions all go: "Mod.tar.gz" loses ".gz"
    // in the first pass (".tar" is checked before it while the name still ends in ".gz"), then
    // ".tar" in the second, and a third pass finds nothing.
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view extension : kExtensions) {
            // Strictly longer, so a name that is only an extension, such as ".zip", keeps it
            // rather than becoming empty.
            if (title.size() > extension.size() &&
                codepage::equalsIgnoreCaseUtf8(std::string_view(title).substr(title.size() - extension.size()), extension)) {
                title.erase(title.size() - extension.size());
                cut = true;
            }
        }
    }
    return title;
}

std::string packageTitle(const std::string& name) {
    constexpr std::string_view extension = ".Veltro";
    // Here equal length is allowed, so a file named exactly ".Veltro" gets an empty title.
    if (name.size() >= extension.size()) {
        const std::string tail = name.substr(name.size() - extension.size());
        if (codepage::equalsIgnoreCaseUtf8(tail, extension)) return name.substr(0, name.size() - extension.size());
    }
    return name;
}

std::string sourceTitle(const std::string& path, SourceKind kind) {
    fs::path named = nativePath(path);
    if (!named.has_filename()) named = named.parent_path();  // "Fleet Mod/" is the folder "Fleet Mod"
    const std::string fileName = utf8PathText(named.filename());
    return kind == SourceKind::Package ? packageTitle(fileName) : archiveTitle(fileName);
}

std::optional<std::string> recordNameRefusal(const std::string& name, const std::string& gamePath) {
    // The record's file is the title plus ".json", so that whole name must be acceptable as a file
    // name.
    if (auto reason = unsafeNameReason(name + ".json")) return reason;
    // The longest file a record needs: the one written beside its ".json.replaced" before the rename.
    if (tooLongReason(gamePath, "\\Veltro\\installed\\." + name + ".json.replaced.XXXXXX")) {
        return "the record's file name, or its path, would be longer than the system allows";
    }
    return std::nullopt;
}

std::string recordNameMessage(const std::string& name, const std::string& reason, SourceKind kind) {
    return std::string("The ") + sourceKindNoun(kind) + "'s name \"" + printableName(name) +
           "\" cannot name its install record: " + reason + ".";
}

std::string notASourceMessage(const std::string& path) {
    return "The file " + printableName(systemPathText(path)) +
           " is neither a Veltro package (a .Veltro file) nor a mod archive (zip, 7z, rar or tar).";
}

RecordNameRefused::RecordNameRefused(const std::string& title, std::string reason, SourceKind kind)
    : Error("ModSource", recordNameMessage(title, reason, kind)), reason_(std::move(reason)) {}

ModSource openSource(const std::string& path, const std::string& gamePath) {
    ModSource source;
    source.path = path;
    source.kind = sourceKindOf(path);
    source.title = sourceTitle(path, source.kind);
    // Refused before a record is opened: nothing of it may be written without one.
    if (auto refusal = recordNameRefusal(source.title, gamePath)) throw RecordNameRefused(source.title, *refusal, source.kind);
    // Only a folder is checked against the game's own tree, since its files would be read in
    // place.
    if (source.kind == SourceKind::Folder) {
        if (auto reason = folderOverGameReason(path, gamePath)) throw Error("ModSource", refusedArchiveMessage(path, *reason));
    }
    return source;
}

void readSource(ModSource& source, std::int32_t readChunkSize, const ReadProgress* progress) {
    if (source.kind == SourceKind::Package) {
        source.packageText = ReadPackageFile(source.path, readChunkSize, progress);
        return;
    }
    // Adapts the listing's (done, total) callback to the caller's separate maximum and value
    // setters. It stays empty when no progress is asked for.
    ArchiveProgress listed;
    if (progress) {
        listed = [progress](std::uint64_t done, std::uint64_t total) {
            // A total of 0 still sets a maximum of 1, so the bar never gets a zero range.
            if (progress->setMaximum) progress->setMaximum(static_cast<std::int64_t>(std::max<std::uint64_t>(total, 1)));
            if (progress->setValue) progress->setValue(static_cast<std::int64_t>(done));
        };
    }
    source.listing = listArchive(source.path, listed);
}

SourcePlan planSource(const ModSource& source, const PlanFolders& folders, const std::optional<std::string>& variant) {
    if (source.kind == SourceKind::Package) {
        if (source.packageText.empty()) throw Error("ReadPackageFile", unreadablePackageMessage(source.path));
        // A file named as no package, whose text is not laid out as one either, was never meant
        // for the installer: said so, rather than what the cut would find in it.
        const std::string fileName = utf8PathText(nativePath(source.path).filename());
        // An unchanged title means the name does not end in ".Veltro". Only such a file, whose
        // text also fails the package layout, is refused as no source at all.
        if (packageTitle(fileName) == fileName && packageLayoutProblem(source.packageText)) {
            throw Error("ModSource", notASourceMessage(source.path));
        }
        return planPackage(source.packageText, folders);
    }
    SourcePlan plan = planArchive(source.listing, folders, variant);
    keepDocumentsApart(plan, source.title);
    return plan;
}

void readPlannedFiles(const ModSource& source, const SourcePlan& plan,
                      const std::function<void(std::size_t entry, const EntryData& data)>& take,
                      const ArchiveProgress& progress) {
    // A folder is matched before the general non-package case, so only an archive reaches
    // readPlannedEntries.
    if (source.kind == SourceKind::Folder) {
        readPlannedFolderFiles(source.path, plan, take, progress);
        return;
    }
    if (source.kind != SourceKind::Package) {
        readPlannedEntries(source.path, plan, take, progress);
        return;
    }
    // A package is read whole before it is planned: its sections are in their entries.
    const EntryData nothing = [] { return std::string_view(); };
    std::uint64_t total = 0;
    // Progress counts only entries that will be written. With byte limits 10, 20 (refused) and 5,
    // the total is 15, and progress goes (0,15), (10,15), (15,15).
    for (std::size_t i = 0; i < plan.entries.size(); ++i) total += plan.entries[i].refusal ? 0 : plan.byteLimit[i];
    std::uint64_t done = 0;
    if (progress) progress(0, total);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        // Refused entries are still handed over before being skipped for progress, so the taker
        // sees every entry.
        take(i, nothing);
        if (plan.entries[i].refusal) continue;
        done += plan.byteLimit[i];
        if (progress) progress(done, total);
    }
}

} // namespace veltro::install
