/*
 * Turns a folder into a package and a package back into a folder, in the layout PackageCutter
 * cuts. packFolder walks the folder, gives each file a backslash target, refuses names, contents
 * and case-only duplicates the installer would not carry, sorts the rest, then streams header,
 * target list and sections through one AtomicFileWriter that commits only when no refusal was
 * recorded. unpackPackage lets planPackage judge every entry before writing, writes each section
 * with WriteTextFile through one NativePathResolver, and on a failed write empties or removes the
 * folder again.
 */
#include "install/source/PackageFolder.h"

#include "install/apply/ShipRegistration.h"
#include "install/plan/SafeTarget.h"
#include "install/plan/SourcePlan.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSectionMarker = "===Next File===";
constexpr const char* kUnpackSource = "unpackPackage";

// One file found by the walk: where it lies, the entry it becomes, and the two forms of its target
// used for writing and for ordering.
struct PackSource {
    fs::path file;
    PackageEntry entry;        // target (UTF-8), ship table or not, ship id
    std::string targetBytes;   // the target line as the package holds it (Windows-1252)
    std::u16string sortKey;    // the target folded as Windows compares names, folder by folder
};

// The header's lines joined with CR LF; nothing when it holds an empty line (which would end it
// early) or a character the package's code page lacks.
std::optional<std::string> headerBytes(const std::string& header, std::vector<std::string>& refusals) {
    std::vector<std::string> lines;
    // A final LF opens no further line, so "A\nB\n" gives A and B, while "A\n\nB" is refused.
    for (std::size_t start = 0; start < header.size();) {
        std::size_t end = header.find('\n', start);
        if (end == std::string::npos) end = header.size();
        std::string line = header.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::string joined;
    for (const std::string& line : lines) {
        if (line.empty()) {
            refusals.push_back("The header holds an empty line, which would end it early.");
            return std::nullopt;
        }
        // No CR LF follows the last line; packFolder adds it together with the blank line.
        joined += (joined.empty() ? "" : "\r\n") + line;
    }
    const std::optional<std::string> bytes = codepage::utf8ToBytes(joined);
    if (!bytes) refusals.push_back("The header holds a character that Windows-1252 cannot hold.");
    return bytes;
}

// Why a file's name cannot stand in a package as a target; nothing when it can.
std::optional<std::string> nameProblem(const PackSource& source, bool encoded) {
    // The cutter ends the list at the first ";" after the header, and this test comes first, so
    // such a name is reported for that alone.
    if (source.entry.targetPath.find(';') != std::string::npos) return "its name holds \";\", which would end the target list";
    if (!encoded) return "its name holds a character that Windows-1252 cannot hold";
    if (auto reason = refusalReason(source.entry)) return "the installer would refuse it: " + *reason;
    return std::nullopt;
}

// Why a file's bytes cannot be carried; nothing when they can. `content` is what the package
// will hold: the file without its closing CR LF.
std::optional<std::string> contentProblem(const PackSource& source, std::string_view file, std::string_view content) {
    // A file of exactly CR LF passes this test and fails the next, since content lacks its closing
    // CR LF.
    if (file.empty()) return "it is empty, and an empty section installs no file";
    if (content.empty()) return "it holds nothing but CR LF, and an empty section installs no file";
    // The whole file is searched, since the cutter ends a section at the first marker it meets.
    if (file.find(kSectionMarker) != std::string_view::npos) {
        return "it holds the text \"===Next File===\", which would cut it short";
    }
    if (source.entry.isShipTable) {
        // Any Error from registering the table becomes a refusal instead of leaving packFolder.
        try {
            shipEntriesFromContent(source.entry.shipId, content);
        } catch (const Error& e) {
            return "the installer could not register it: " + oneLine(e.description());
        }
    }
    return std::nullopt;
}

std::string shownName(const PackSource& source) { return printableName(source.entry.targetPath.substr(1)); }

} // namespace

PackResult packFolder(const fs::path& folder, const fs::path& output, const PackOptions& options) {
    PackResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.refusals.push_back("The folder " + utf8PathText(folder) + " does not exist.");
        return result;
    }
    // A bad header is only recorded, so the walk still lists every other problem.
    const std::optional<std::string> header = headerBytes(options.header, result.refusals);

    std::vector<PackSource> sources;
    std::error_code walk;
    for (auto it = fs::recursive_directory_iterator(folder, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk)) {
        const fs::path& path = it->path();
        // is_regular_file follows links, so a link to a file is packed as that file, while a link
        // to a folder is not skipped below and reaches the refusal.
        const bool file = it->is_regular_file(ec);
        if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
        // Whatever lands in the package's own place is the package, not part of it.
        if (path.filename() == output.filename() && fs::equivalent(path, output, ec)) continue;
        PackSource source;
        source.file = path;
        // Example: folder/ShipTGLs/Galaxy.TGL gives "\ShipTGLs\Galaxy.TGL", a ship table with id
        // "Galaxy".
        for (const fs::path& part : path.lexically_relative(folder)) source.entry.targetPath += "\\" + utf8PathText(part);
        if (!file) {
            result.refusals.push_back(printableName(source.entry.targetPath.substr(1)) + ": it is not a file (a link to a folder, "
                                                                                          "a device or a broken link).");
            continue;
        }
        source.entry.isShipTable = isShipTableTarget(source.entry.targetPath);
        if (source.entry.isShipTable) source.entry.shipId = shipIdFromTarget(source.entry.targetPath);
        const std::optional<std::string> encoded = codepage::utf8ToBytes(source.entry.targetPath);
        if (auto problem = nameProblem(source, encoded.has_value())) {
            result.refusals.push_back(shownName(source) + ": " + *problem + ".");
            continue;
        }
        source.targetBytes = *encoded;
        // Folder by folder: a separator sorts before every character, so "a\z" comes before "a2".
        source.sortKey = codepage::foldCase(codepage::utf8ToUtf16(source.entry.targetPath));
        std::replace(source.sortKey.begin(), source.sortKey.end(), u'\\', u'\0');
        sources.push_back(std::move(source));
    }
    // A walk error stops the loop early, so nothing is sorted or written from a partial list.
    if (walk) {
        result.refusals.push_back("The folder " + utf8PathText(folder) + " cannot be read: " + walk.message() + ".");
        return result;
    }
    std::sort(sources.begin(), sources.end(), [](const PackSource& a, const PackSource& b) {
        // Ordinary files precede ship tables; the raw bytes break ties between names differing
        // only in case, so the order never depends on the walk.
        if (a.entry.isShipTable != b.entry.isShipTable) return b.entry.isShipTable;
        if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
        return a.targetBytes < b.targetBytes;
    });
    // Equal keys within the same group sit next to each other after sorting, so comparing
    // neighbours finds them.
    for (std::size_t i = 1; i < sources.size(); ++i) {
        // Windows and Wine see one file where this system sees two.
        if (sources[i].sortKey == sources[i - 1].sortKey) {
            result.refusals.push_back(shownName(sources[i]) + ": it names the same game file as " + shownName(sources[i - 1]) +
                                      " (names are compared without regard to case).");
        }
    }
    if (sources.empty() && result.refusals.empty()) result.refusals.push_back("The folder " + utf8PathText(folder) + " holds no files.");

    // The contents are read once: checked and written in the same pass. The first refusal stops
    // the writing (the new package is thrown away) but not the checks, so every file is named.
    std::unique_ptr<AtomicFileWriter> writer;
    if (result.refusals.empty()) {
        writer = std::make_unique<AtomicFileWriter>(output);
        // The header holds bytes here, since its failure would have added a refusal. Example:
        // header "H" and target "\a.txt" give "H\r\n\r\n\a.txt\r\n;\r\n".
        std::string top = *header + "\r\n\r\n";
        for (const PackSource& source : sources) top += source.targetBytes + "\r\n";
        top += ";\r\n";
        writer->write(top);
        result.bytes += top.size();
    }
    std::string bytes;
    for (const PackSource& source : sources) {
        if (!readWholeFile(source.file, bytes)) {
            result.refusals.push_back(shownName(source) + ": it cannot be read.");
            // Dropping the writer discards the partial package; later files are still read and
            // checked.
            writer.reset();
            continue;
        }
        const bool endsInLineEnd = std::string_view(bytes).ends_with(kLineEnd);
        // Only one closing CR LF is cut: "x\r\n" and "x" both carry "x", and the installer writes
        // "x\r\n" for either, hence the warning for the second.
        const std::string_view content = std::string_view(bytes).substr(0, bytes.size() - (endsInLineEnd ? kLineEnd.size() : 0));
        std::optional<std::string> problem = contentProblem(source, bytes, content);
        // strict applies only to a file that has no other problem.
        if (!problem && !endsInLineEnd && options.strict) problem = "it does not end in CR LF (the installer would add one)";
        if (problem) {
            result.refusals.push_back(shownName(source) + ": " + *problem + ".");
            writer.reset();
            continue;
        }
        if (!endsInLineEnd) result.warnings.push_back(shownName(source) + ": it does not end in CR LF; the installer adds one.");
        // Counted even once the writer is gone, so the totals cover every file that passed.
        ++(source.entry.isShipTable ? result.shipTables : result.files);
        if (!writer) continue;
        // One write a file: the content, its line end and the marker line behind it.
        bytes.resize(content.size());
        bytes += "\r\n===Next File===\r\n";
        writer->write(bytes);
        result.bytes += bytes.size();
    }
    // writer is still there only if no refusal came after it was made.
    if (writer && result.refusals.empty()) writer->commit();
    return result;
}

UnpackResult unpackPackage(const std::string& packagePath, const fs::path& folder) {
    std::error_code ec;
    const bool existed = fs::exists(folder, ec);
    // An existing path must be an empty directory; if is_directory or is_empty fails, the folder
    // is refused too.
    if (existed && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
        throw Error(kUnpackSource, "The folder " + utf8PathText(folder) + " is not empty: unpack into a new or empty folder.");
    }
    const std::string text = ReadPackageFile(packagePath);
    // This covers a missing, an unreadable and an empty package alike.
    if (text.empty()) throw Error(kUnpackSource, unreadablePackageMessage(packagePath));
    std::string base = utf8PathText(fs::absolute(folder).lexically_normal());
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const SourcePlan plan = planPackage(text, {base, base});
    if (plan.layoutProblem) throw Error(kUnpackSource, *plan.layoutProblem);
    std::string refused;
    // All refusals are gathered, joined by two spaces, so one error names them all before anything
    // is written.
    for (const PlannedEntry& planned : plan.entries) {
        if (!planned.refusal) continue;
        refused += (refused.empty() ? "" : "  ") + std::string("Target line ") + std::to_string(planned.entry.line) + ": " +
                   foreseenRefusalMessage(planned.entry, *planned.refusal);
    }
    if (!refused.empty()) throw Error(kUnpackSource, "Nothing was unpacked.  " + refused);
    // A broken cut is raised only after the refusals, still before any write.
    if (plan.cutError) throw Error(kUnpackSource, "Nothing was unpacked.  " + plan.cutError->description());

    UnpackResult result;
    std::string failure;
    // The callback just keeps the message; a non-empty failure afterwards marks a failed write.
    const MessageBoxFn failed = [&](const std::string& message, const std::string&, MessageBoxIcon) { failure = message; };
    NativePathResolver resolver;
    fs::create_directories(folder, ec);
    for (const PlannedEntry& planned : plan.entries) {
        const PackageEntry& entry = planned.entry;
        // Skipped with a warning, as WriteTextFile writes nothing for empty text.
        if (entry.content.empty()) {
            result.warnings.push_back("Target line " + std::to_string(entry.line) + " (" + printableName(entry.targetPath) +
                                      ") has an empty section: the installer writes no file for it.");
            continue;
        }
        const std::string path = base + entry.targetPath;
        createFolders(resolver.resolve(path).parent_path(), resolver);
        // The first failed write stops the loop; the cleanup below undoes the earlier ones.
        if (!WriteTextFile(path, entry.content, failed, resolver)) break;
        ++(entry.isShipTable ? result.shipTables : result.files);
    }
    if (!failure.empty()) {
        // The folder was empty: taking everything out again loses nothing.
        if (existed) {
            // A folder that existed before is kept and emptied; one made here is removed whole,
            // and removal errors are ignored through ec.
            for (const auto& inside : fs::directory_iterator(folder, ec)) fs::remove_all(inside.path(), ec);
        } else {
            fs::remove_all(folder, ec);
        }
        throw Error(kUnpackSource, "Nothing was unpacked.  " + failure);
    }
    return result;
}

} // namespace veltro::install
