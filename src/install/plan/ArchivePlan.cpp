#include "install/plan/ArchivePlan.h"

#include "install/apply/ShipRegistration.h"
#include "install/plan/SafeTarget.h"
#include "install/source/ArchiveReader.h"
#include "install/source/ZipDirectory.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

constexpr const char* kSource = "ArchivePlan";
constexpr std::size_t kFolderBlockSize = 256 * 1024;
constexpr std::string_view kShipFolder = "ShipTGLs";
// A ship's own table holds three short entries, the game's own tables a few hundred; anything
// far larger is no such table.
constexpr std::uint64_t kLargestTable = 16 * 1024 * 1024;

std::string inQuotes(std::string_view path) { return "\"" + printableName(path) + "\""; }

std::string folded(std::string_view text) { return codepage::utf16ToUtf8(codepage::foldCase(codepage::utf8ToUtf16(text))); }

bool sameName(std::string_view a, std::string_view b) { return codepage::equalsIgnoreCaseUtf8(a, b); }

std::vector<std::string_view> componentsOf(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Why an entry's path is hostile whatever the game root: it is rooted, names a drive, climbs
// out, or holds what no file name may. Refused for every entry, also those left out.
std::optional<std::string> hostilePathReason(std::string_view path) {
    if (path.empty()) return "an entry has no name";
    if (path.front() == '/' || path.front() == '\\') return "the entry " + inQuotes(path) + " is an absolute path";
    std::string asTarget;
    for (std::string_view part : componentsOf(path)) asTarget += "\\" + std::string(part);
    if (asTarget.empty()) return std::nullopt;  // "./": the archive's root itself
    if (auto reason = unsafeTargetReason(asTarget)) return "the entry " + inQuotes(path) + " was refused: " + *reason;
    return std::nullopt;
}

// '/' between the components, none of them "." or empty.
std::string normalPath(std::string_view path) {
    std::string normal;
    for (std::string_view part : componentsOf(path)) normal += (normal.empty() ? "" : "/") + std::string(part);
    return normal;
}

} // namespace

std::optional<std::string> notTheModsReason(std::string_view path) {
    const std::vector<std::string_view> parts = componentsOf(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (sameName(part, ".git") || sameName(part, ".svn") || sameName(part, ".hg")) return std::string("version control");
        if (sameName(part, "__MACOSX")) return std::string("a Mac's resource files");
        if (i + 1 < parts.size()) continue;  // the rest are names of files
        if (part.starts_with("._") || sameName(part, ".DS_Store")) return std::string("a Mac's resource files");
        if (sameName(part, "Thumbs.db") || sameName(part, "desktop.ini")) return std::string("a Windows folder's view");
    }
    return std::nullopt;
}

namespace {

std::string typeReason(const ArchiveEntryHeader& header) {
    switch (header.type) {
    case ArchiveEntryHeader::Type::SymbolicLink: return "the entry " + inQuotes(header.path) + " is a symbolic link";
    case ArchiveEntryHeader::Type::HardLink: return "the entry " + inQuotes(header.path) + " is a hard link";
    case ArchiveEntryHeader::Type::Device: return "the entry " + inQuotes(header.path) + " is a device";
    case ArchiveEntryHeader::Type::Fifo: return "the entry " + inQuotes(header.path) + " is a FIFO (named pipe)";
    default: return "the entry " + inQuotes(header.path) + " is neither a file nor a folder";
    }
}

// The type a zip's directory gives an entry written on Unix, where it is neither a file, a folder
// nor a link (libarchive gives a pipe as a plain file).
std::optional<ArchiveEntryHeader::Type> unixTypeOf(std::uint32_t mode) {
    switch (mode & 0170000) {
    case 0:          // no type given
    case 0100000:    // a file
    case 0040000:    // a folder
    case 0120000:    // a link, which the reader gives as one
        return std::nullopt;
    case 0010000: return ArchiveEntryHeader::Type::Fifo;
    case 0020000:
    case 0060000: return ArchiveEntryHeader::Type::Device;
    default: return ArchiveEntryHeader::Type::Other;
    }
}

// What a zip's own directory shows that its entries as read do not: an entry of another kind
// than a file or a folder, entries whose data overlap (one compressed stream given out under
// many names: a zip bomb's shape), or more entries than could be read.
std::optional<std::string> zipDirectoryReason(const std::string& path, std::size_t entriesRead) {
    const std::optional<std::vector<ZipDirectoryEntry>> directory = readZipDirectory(nativePath(path));
    if (!directory) return std::nullopt;
    for (const ZipDirectoryEntry& entry : *directory) {
        if (!entry.unixMode) continue;
        if (const auto type = unixTypeOf(*entry.unixMode)) {
            ArchiveEntryHeader header;
            header.path = entry.name;
            header.type = *type;
            return typeReason(header);
        }
    }
    std::vector<const ZipDirectoryEntry*> byPlace;
    for (const ZipDirectoryEntry& entry : *directory) byPlace.push_back(&entry);
    std::stable_sort(byPlace.begin(), byPlace.end(),
                     [](const ZipDirectoryEntry* a, const ZipDirectoryEntry* b) { return a->localHeader < b->localHeader; });
    // A local header is 30 bytes at least, and its data follows it.
    constexpr std::uint64_t kSmallestLocalHeader = 30;
    for (std::size_t i = 1; i < byPlace.size(); ++i) {
        const ZipDirectoryEntry& before = *byPlace[i - 1];
        if (byPlace[i]->localHeader < before.localHeader + kSmallestLocalHeader + before.compressedSize) {
            return "the entries " + inQuotes(before.name) + " and " + inQuotes(byPlace[i]->name) +
                   " share their data, the shape of a zip bomb";
        }
    }
    if (entriesRead < directory->size()) {
        return "its directory lists " + std::to_string(directory->size()) + " entries, but only " + std::to_string(entriesRead) +
               " of them can be read: entries that share their data, the shape of a zip bomb";
    }
    return std::nullopt;
}

std::string joined(std::vector<std::string_view> parts, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) text += std::string(parts[i]) + "/";
    return text;
}

bool isGameTopFolder(std::string_view name) {
    return std::any_of(std::begin(kGameTopFolders), std::end(kGameTopFolders), [&](const char* top) { return sameName(name, top); });
}

// Ship tables stand in a ShipTGLs folder inside the game root or beside it.
std::optional<std::string> shipIdOf(const std::string& path, const std::string& root) {
    const std::vector<std::string_view> parts = componentsOf(path);
    if (parts.size() < 2 || !sameName(parts[parts.size() - 2], kShipFolder)) return std::nullopt;
    const std::string folder = joined(parts, parts.size() - 2);  // where the ShipTGLs folder stands
    std::string parent = root.empty() ? std::string() : joined(componentsOf(root), componentsOf(root).size() - 1);
    if (!sameName(folder, root) && !(root.size() > 0 && sameName(folder, parent))) return std::nullopt;
    const std::string_view name = parts.back();
    constexpr std::string_view extension = ".TGL";
    if (name.size() <= extension.size() || !sameName(name.substr(name.size() - extension.size()), extension)) return std::nullopt;
    return std::string(name.substr(0, name.size() - extension.size()));
}

// A ship's own table, or one of the game's two tables wherever the game root turns out to be.
bool mayBeTable(const std::string& path) {
    const std::vector<std::string_view> parts = componentsOf(path);
    if (parts.size() >= 2 && sameName(parts[parts.size() - 2], kShipFolder)) return true;
    for (const std::size_t depth : {std::size_t{3}, std::size_t{4}}) {
        if (parts.size() < depth) continue;
        std::string target;
        for (std::size_t i = parts.size() - depth; i < parts.size(); ++i) target += "\\" + std::string(parts[i]);
        if (gameTableAt(target)) return true;
    }
    return false;
}

} // namespace

std::string refusedArchiveMessage(const std::string& path, const std::string& reason) {
    std::error_code ec;
    const char* what = fs::is_directory(nativePath(path), ec) ? "The folder " : "The archive ";
    return what + printableName(systemPathText(path)) + " was refused and nothing of it was installed: " + reason + ".";
}

std::string variantsReason(const std::vector<std::string>& variants, const std::optional<std::string>& asked) {
    std::string names;
    for (const std::string& variant : variants) names += (names.empty() ? "" : ", ") + inQuotes(variant);
    if (asked) return "it has no variant " + inQuotes(*asked) + "; its variants are " + names;
    return "it holds the mod in " + std::to_string(variants.size()) + " variants, " + names +
           ", and none was chosen (on the command line: --variant NAME)";
}

std::string documentsFolder(const std::string& title) { return "\\Veltro\\docs\\" + title + "\\"; }

void keepDocumentsApart(SourcePlan& plan, const std::string& title) {
    static constexpr std::string_view kDocumentKinds[] = {".txt", ".rtf", ".doc", ".docx", ".pdf", ".htm", ".html",
                                                          ".md",  ".jpg", ".jpeg", ".png", ".gif", ".bmp"};
    for (PlannedEntry& planned : plan.entries) {
        PackageEntry& entry = planned.entry;
        // Only what stands in the game root itself: a picture in data\ is the game's.
        if (entry.isShipTable || entry.targetPath.find('\\', 1) != std::string::npos) continue;
        const std::string_view name = std::string_view(entry.targetPath).substr(1);
        const bool document = std::any_of(std::begin(kDocumentKinds), std::end(kDocumentKinds), [&](std::string_view kind) {
            return name.size() > kind.size() && sameName(name.substr(name.size() - kind.size()), kind);
        });
        if (!document) continue;
        entry.isDocument = true;
        entry.targetPath = documentsFolder(title) + std::string(name);
    }
}

std::optional<std::string> folderOverGameReason(const std::string& folder, const std::string& gamePath) {
    if (gamePath.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path source = fs::weakly_canonical(nativePath(folder), ec);
    const fs::path game = fs::weakly_canonical(nativePath(gamePath), ec);
    if (ec) return std::nullopt;
    const auto within = [](const fs::path& inner, const fs::path& outer) {
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && *relative.begin() != "..";
    };
    if (source == game) return std::string("it is the game's own folder");
    if (within(source, game)) return std::string("it lies inside the game's folder, whose files are not a mod's");
    if (within(game, source)) return std::string("it holds the game's folder, which would be installed into itself");
    return std::nullopt;
}

namespace {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kind of archive a file's name says it is ("tar.gz" for "Refit.tgz"); nothing for a name of
// no archive.
std::optional<std::string> archiveKindByName(const std::string& fileName) {
    static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
        {".tar.gz", "tar.gz"},     {".tgz", "tar.gz"},   {".tar.bz2", "tar.bz2"}, {".tbz2", "tar.bz2"},
        {".tbz", "tar.bz2"},       {".tar.xz", "tar.xz"}, {".txz", "tar.xz"},     {".tar.lzma", "tar.lzma"},
        {".tar.zst", "tar.zst"},   {".tar", "tar"},       {".zip", "zip"},        {".7z", "7z"},
        {".rar", "rar"}};
    for (const auto& [extension, kind] : kKinds) {
        if (fileName.size() > extension.size() &&
            sameName(std::string_view(fileName).substr(fileName.size() - extension.size()), extension)) {
            return std::string(kind);
        }
    }
    return std::nullopt;
}

} // namespace

SourceKind sourceKindOf(const std::string& path) {
    // A mod unpacked into a folder is read as its archive would be.
    std::error_code ec;
    if (fs::is_directory(nativePath(path), ec)) return SourceKind::Folder;
    if (isArchiveFile(path)) return SourceKind::Archive;
    const std::optional<std::string> kind = archiveKindByName(fileNameOf(path));
    if (!kind) return SourceKind::Package;
    const std::optional<UnreadableArchive> unreadable = unreadableArchiveReason(path);
    if (!unreadable) return SourceKind::Archive;  // it was taken on a second look
    const std::string reason = unreadable->compressedDataBroken
                                   ? damagedArchiveReason(unreadable->reason)
                                   : "it is not a " + *kind + " archive (or damaged): " + printableName(unreadable->reason);
    throw Error(kSource, refusedArchiveMessage(path, reason));
}

// The listing walked the folder already, and a second walk would only look again at what the
// plan holds.
void readPlannedFolderFiles(const std::string& folder, const SourcePlan& plan,
                            const std::function<void(std::size_t entry, const EntryData& data)>& take,
                            const ArchiveProgress& progress) {
    const fs::path root = nativePath(folder);
    std::string block(kFolderBlockSize, '\0');
    std::uint64_t done = 0;
    if (progress) progress(0, plan.totalBytes);
    for (std::size_t next = 0; next < plan.entries.size(); ++next) {
        const std::string& name = plan.entries[next].entry.sourceName;
        const auto changed = [&] { return Error(kSource, changedWhileInstalledReason(name)); };
        const auto unchanged = [&](File& file) {
            File::Facts facts;
            if (!file.describe(facts) || !facts.regular || static_cast<std::uint64_t>(facts.size) != plan.entries[next].entry.size ||
                facts.modifiedNanoseconds != plan.modified[next]) {
                throw changed();
            }
        };
        fs::path relative = pathFromUtf8(name);
        File file(root / relative.make_preferred(), File::Access::Read);
        if (!file.open()) throw changed();
        unchanged(file);
        const std::uint64_t limit = plan.byteLimit[next];
        std::uint64_t given = 0;
        bool ended = false;
        const EntryData data = [&]() -> std::string_view {
            if (ended) return {};
            const std::int64_t got = file.read(block.data(), block.size());
            if (got < 0) {
                throw Error(kSource, "the file " + inQuotes(name) + " cannot be read (" + std::error_code(file.error(), std::generic_category()).message() + ")");
            }
            ended = got == 0;
            given += static_cast<std::uint64_t>(got);
            if (given > limit) throw changed();
            return std::string_view(block.data(), static_cast<std::size_t>(got));
        };
        take(next, data);
        while (!data().empty()) {
        }
        unchanged(file);
        done += given;
        if (progress) progress(done, plan.totalBytes);
    }
    if (progress) progress(plan.totalBytes, plan.totalBytes);
}

void readPlannedEntries(const std::string& path, const SourcePlan& plan,
                        const std::function<void(std::size_t entry, const EntryData& data)>& take,
                        const ArchiveProgress& progress) {
    ArchiveReader reader(path);
    ArchiveEntryHeader header;
    std::size_t next = 0;
    const std::uint64_t total = reader.fileSize();
    if (progress) progress(0, total);
    // To the very end: damage that only the end shows (a gzip's checksum, a tar without its end
    // mark) refuses the archive as surely as damage in its first entry.
    for (std::size_t index = 0; reader.next(header); ++index) {
        if (next >= plan.entries.size() || index != plan.sourceIndex[next]) continue;
        const std::uint64_t limit = plan.byteLimit[next];
        std::uint64_t given = 0;
        bool ended = false;
        const EntryData data = [&]() -> std::string_view {
            if (ended) return {};
            const std::string_view block = reader.read();
            ended = block.empty();
            given += block.size();
            if (given > limit) {
                throw Error(kSource, "the entry " + inQuotes(header.path) + " holds more than the " + std::to_string(limit) +
                                         " bytes it declares");
            }
            return block;
        };
        take(next, data);
        // What `take` left unread is read all the same: its checksum covers it.
        while (!data().empty()) {
        }
        ++next;
        if (progress) progress(reader.position(), total);
    }
    if (next < plan.entries.size()) throw Error(kSource, damagedArchiveReason("it ends before its last entry"));
    if (progress) progress(total, total);
}

std::optional<std::string> freeSpaceReason(const SourcePlan& plan, const std::filesystem::path& gameFolder) {
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(gameFolder, ec);
    if (ec || plan.totalBytes <= space.available) return std::nullopt;
    return "its files unpack to " + std::to_string(plan.totalBytes) + " bytes, more than the " + std::to_string(space.available) +
           " bytes free on the game's disk";
}

ArchiveListing listArchive(const std::string& path, const ArchiveProgress& progress) {
    ArchiveListing listing;
    listing.path = path;
    ArchiveReader reader(path);
    listing.folder = reader.isFolder();
    listing.archiveBytes = reader.fileSize();
    const auto refuse = [&](const std::string& reason) { throw Error(kSource, refusedArchiveMessage(path, reason)); };
    std::unordered_map<std::string, std::string> seen;  // folded path -> path as given
    // Folded folder paths (named by an entry, or on the way to one) -> the entry that makes each.
    std::unordered_map<std::string, std::string> folderNames;
    const auto bothKinds = [&](const std::string& folderEntry, const std::string& fileEntry, std::string_view name) {
        refuse("the entries " + inQuotes(folderEntry) + " and " + inQuotes(fileEntry) + " make " + inQuotes(name) +
               " both a folder and a file");
    };
    std::size_t entriesRead = 0;
    std::vector<std::string> topFolderParents;
    std::uint64_t declared = 0;
    const std::uint64_t limit = std::max<std::uint64_t>(listing.archiveBytes, 1) * kLargestUnpackRatio;
    ArchiveEntryHeader header;
    try {
        for (std::size_t index = 0; reader.next(header); ++index) {
            if (!header.nameIsText) {
                refuse(header.path.empty() ? std::string("an entry has a name that is not UTF-8 text")
                                           : "the entry " + inQuotes(header.path) + " has a name that is not UTF-8 text");
            }
            if (auto reason = hostilePathReason(header.path)) refuse(*reason);
            if (header.type != ArchiveEntryHeader::Type::File && header.type != ArchiveEntryHeader::Type::Folder) {
                refuse(typeReason(header));
            }
            if (header.encrypted) refuse(inQuotes(header.path) + " is encrypted: the installer cannot read it");
            const std::vector<std::string_view> parts = componentsOf(header.path);
            const std::string normal = normalPath(header.path);
            // Every folder on the way that holds a game folder is a candidate root; not in what is
            // nobody's mod (a zip made on a Mac holds its "__MACOSX/Mod/scripts/._x.py").
            const bool notTheMods = notTheModsReason(header.path).has_value();
            const std::size_t folders = header.type == ArchiveEntryHeader::Type::Folder ? parts.size() : parts.size() - 1;
            for (std::size_t depth = 0; !notTheMods && depth < folders && depth < parts.size(); ++depth) {
                if (isGameTopFolder(parts[depth])) {
                    topFolderParents.push_back(joined(parts, depth));
                    break;
                }
            }
            entriesRead = index + 1;
            if (normal.empty()) {
                if (progress) progress(reader.position(), listing.archiveBytes);
                continue;
            }
            const std::string key = folded(normal);
            // One name, one kind: a file where a folder is named (or the reverse) would be written
            // over by whichever comes last.
            // Its folders, deepest first. (Folding may change a name's length: the same folder in
            // `normal` is found by its slash.)
            for (std::size_t slash = key.rfind('/'), given = normal.rfind('/'); slash != std::string::npos && slash > 0;
                 slash = key.rfind('/', slash - 1), given = normal.rfind('/', given - 1)) {
                const std::string folder = key.substr(0, slash);
                if (auto file = seen.find(folder); file != seen.end()) bothKinds(header.path, file->second, normal.substr(0, given));
                if (!folderNames.emplace(folder, header.path).second) break;  // and so is every folder on its way
            }
            if (header.type == ArchiveEntryHeader::Type::Folder) {
                if (auto file = seen.find(key); file != seen.end()) bothKinds(header.path, file->second, normal);
                folderNames.emplace(key, header.path);
                if (progress) progress(reader.position(), listing.archiveBytes);
                continue;
            }
            if (auto folder = folderNames.find(key); folder != folderNames.end()) bothKinds(folder->second, header.path, normal);
            if (auto [at, fresh] = seen.emplace(key, header.path); !fresh && at->second != header.path) {
                refuse("the entries " + inQuotes(at->second) + " and " + inQuotes(header.path) +
                       " are the same file but for letter case");
            } else if (!fresh) {
                refuse("the entry " + inQuotes(header.path) + " is in the archive twice");
            }
            ArchiveListing::Item item{index, normal, header.size.value_or(0), header.size.has_value(), header.modified};
            declared += item.size;
            // A folder's sizes are the disk's own: nothing to unpack, nothing to inflate.
            if (!listing.folder && declared > limit) {
                refuse("its files unpack to more than " + std::to_string(kLargestUnpackRatio) +
                       " times the archive's size, which no mod does");
            }
            std::optional<std::size_t> table;
            if (mayBeTable(normal) && item.size <= kLargestTable) {
                // Small and read by the plan: read now, while the archive passes by.
                std::string bytes;
                for (std::string_view block = reader.read(); !block.empty(); block = reader.read()) {
                    bytes.append(block);
                    if (bytes.size() > kLargestTable) break;
                }
                if (!item.sizeDeclared) declared += bytes.size();
                item.size = bytes.size();
                listing.tableBytes.push_back(std::move(bytes));
                table = listing.tableBytes.size() - 1;
            }
            listing.files.push_back(std::move(item));
            listing.tableOf.push_back(table);
            if (progress) progress(reader.position(), listing.archiveBytes);
        }
        if (reader.isZip()) {
            if (auto reason = zipDirectoryReason(path, entriesRead)) refuse(*reason);
        }
    } catch (const Error& e) {
        if (e.source() == kSource) throw;
        refuse(e.description());
    }
    if (listing.folder) listing.archiveBytes = declared;
    if (topFolderParents.empty()) {
        refuse("no game folder was found in it: no folder named scripts, data or sfx (in any letter case) holds anything");
    }
    std::size_t shallowest = SIZE_MAX;
    for (const std::string& root : topFolderParents) shallowest = std::min(shallowest, componentsOf(root).size());
    for (const std::string& root : topFolderParents) {
        if (componentsOf(root).size() != shallowest) continue;
        if (std::none_of(listing.roots.begin(), listing.roots.end(), [&](const std::string& r) { return sameName(r, root); })) {
            listing.roots.push_back(root);
        }
    }
    return listing;
}

std::vector<std::string> archiveVariants(const ArchiveListing& listing) {
    std::vector<std::string> names;
    if (listing.roots.size() < 2) return names;
    for (const std::string& root : listing.roots) names.emplace_back(componentsOf(root).back());
    return names;
}

SourcePlan planArchive(const ArchiveListing& listing, const PlanFolders& folders, const std::optional<std::string>& variant) {
    SourcePlan plan;
    const std::vector<std::string> variants = archiveVariants(listing);
    if (variants.empty()) {
        plan.root = listing.roots.empty() ? std::string() : listing.roots.front();
    } else {
        for (std::size_t i = 0; variant && i < variants.size(); ++i) {
            if (variants[i] == *variant) plan.root = listing.roots[i];
        }
        for (std::size_t i = 0; variant && plan.root.empty() && i < variants.size(); ++i) {
            if (sameName(variants[i], *variant)) plan.root = listing.roots[i];
        }
        if (plan.root.empty()) throw Error(kSource, refusedArchiveMessage(listing.path, variantsReason(variants, variant)));
    }
    std::uint64_t declared = 0;
    for (const ArchiveListing::Item& item : listing.files) declared += item.size;
    const std::uint64_t limit = std::max<std::uint64_t>(listing.archiveBytes, 1) * kLargestUnpackRatio;
    const std::uint64_t undeclaredLimit = limit > declared ? limit - declared : 0;
    // Reserved: growing would copy every entry planned so far.
    plan.entries.reserve(listing.files.size());
    plan.sourceIndex.reserve(listing.files.size());
    plan.byteLimit.reserve(listing.files.size());
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
        const ArchiveListing::Item& item = listing.files[i];
        if (auto why = notTheModsReason(item.path)) {
            plan.leftOut.push_back({item.index, item.path, item.size, *why});
            continue;
        }
        PlannedEntry planned;
        PackageEntry& entry = planned.entry;
        entry.line = item.index + 1;
        entry.sourceName = item.path;
        entry.size = item.size;
        entry.exact = true;
        if (auto id = shipIdOf(item.path, plan.root); id && listing.tableOf[i]) {
            entry.isShipTable = true;
            entry.shipId = *id;
            entry.targetPath = "\\ShipTGLs\\" + *id + ".TGL";
            entry.content = listing.tableBytes[*listing.tableOf[i]];
        } else if (item.path.size() > plan.root.size() && sameName(std::string_view(item.path).substr(0, plan.root.size()), plan.root)) {
            for (std::string_view part : componentsOf(std::string_view(item.path).substr(plan.root.size()))) {
                entry.targetPath += "\\" + std::string(part);
            }
            // One of the game's tables: at hand for the ships registered in the old one.
            if (listing.tableOf[i] && gameTableAt(entry.targetPath)) entry.content = listing.tableBytes[*listing.tableOf[i]];
        } else {
            plan.leftOut.push_back({item.index, item.path, item.size});
            continue;
        }
        planned.refusal = refusalReason(entry);
        if (!planned.refusal) {
            planned.refusal = tooLongReason(entry.isShipTable ? folders.programFolder : folders.gamePath, entry.targetPath);
        }
        if (!planned.refusal && entry.isShipTable) {
            try {
                planned.ship = shipEntriesFromTable(entry.shipId, entry.content);
            } catch (const Error& e) {
                planned.shipError = e;
            }
        }
        plan.totalBytes += item.size;
        plan.entries.push_back(std::move(planned));
        plan.sourceIndex.push_back(item.index);
        plan.modified.push_back(item.modified);
        plan.byteLimit.push_back(item.sizeDeclared || listing.tableOf[i] ? item.size : undeclaredLimit);
    }
    return plan;
}

} // namespace veltro::install
