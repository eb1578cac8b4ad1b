/*
 * Reads a package file into memory in chunks while moving an optional progress bar, writes a
 * single text file followed by CR LF, and cuts a package text into entries. writeTextFileAt
 * creates a name that does not exist directly and replaces anything else through AtomicFileWriter;
 * a failure becomes a message box built by writeFailureMessage and systemReason. PackageCutter
 * copies the target list once, then walks it line by line while a second cursor walks the sections
 * of the package text; next() runs cutTargetList itself before the first entry.
 */
#include "install/source/PackageFile.h"

#include "helpers/Win32Helpers.h"
#include "install/plan/SafeTarget.h"
#include "platform/AtomicFile.h"
#include "platform/BulkMemory.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kSectionMarker = "===Next File===";
constexpr const char* kCutSource = "PackageCutter";

// Positions below are 1-based as the package layout counts them; 0 means "not found".
// Searching from past the end finds nothing.
std::int64_t findFrom(std::string_view haystack, std::int64_t start, std::string_view needle) {
    // Example: findFrom("ab;", 1, ";") is 3; a start below 1 searches from the first byte.
    if (start < 1) start = 1;
    if (start > static_cast<std::int64_t>(haystack.size())) return 0;
    const std::size_t found = haystack.find(needle, static_cast<std::size_t>(start - 1));
    return found == std::string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

// Drops every non-overlapping occurrence of what, left to right, by copying the pieces between
// matches into a new string.
void replaceAll(std::string& text, std::string_view what) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size()) {
        result.append(text, from, at - from);
    }
    result.append(text, from, std::string::npos);
    text = std::move(result);
}

// A file that did not exist holds nothing worth keeping, so it is written in place (no
// temporary copy and no sync per file); a failed write removes the part that was written.
// Returns false when something took the name meanwhile, so the caller replaces it as an
// existing file.
bool writeNewFileUnlessTaken(const fs::path& target, std::string_view text) {
    try {
        writeNewFile(target, {text, kCrLf});
    } catch (const std::system_error& e) {
        // EEXIST means the name appeared after the caller's existence check; any other error goes
        // on to writeTextFileAt.
        if (e.code().value() == EEXIST) return false;
        throw;
    }
    return true;
}

void replaceFile(const fs::path& target, std::string_view text) {
    AtomicFileWriter writer(target);
    writer.write(text);
    writer.write(kCrLf);
    writer.commit();
}

bool writeTextFileAt(const std::string& path, const fs::path& target, std::string_view text,
                     const MessageBoxFn& messageBox, NativePathResolver* resolver) {
    if (text.empty()) return true;
    std::string reason;
    try {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as existing and is
        // replaced; a check that fails sets ec and the name is treated as new.
        const bool exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found && !ec;
        if (exists || !writeNewFileUnlessTaken(target, text)) {
            replaceFile(target, text);
        }
        if (resolver) resolver->remember(target);
        return true;
    } catch (const std::system_error& e) {
        reason = systemReason(e, target);
    } catch (const std::bad_alloc&) {
        reason = systemReason(std::system_error(std::make_error_code(std::errc::not_enough_memory)));
    }
    if (messageBox) {
        messageBox(writeFailureMessage(path, reason), std::string(kProgramTitle),
                   MessageBoxIcon::Critical);
    }
    return false;
}

} // namespace

std::string ReadPackageFile(const std::string& path, std::int32_t readChunkSize, const ReadProgress* progress) {
    std::string text;
    File file(nativePath(path), File::Access::Read);
    File::Facts facts;
    // A directory, an empty file, or one that cannot be opened or described gives the empty text
    // before any progress call.
    if (!file.open() || !file.describe(facts) || !facts.regular || facts.size <= 0) return text;
    const std::int64_t length = facts.size;

    // With a chunk size of 1 the value grows by 0 per chunk and the bar stays at 1.
    const std::int64_t chunkSize = readChunkSize < 1 ? 1 : readChunkSize;
    std::int64_t value = 1;
    if (progress && progress->setMaximum) progress->setMaximum(length);
    if (progress && progress->setValue) progress->setValue(value);

    text.reserve(static_cast<std::size_t>(length));
    preferHugePages(text.data(), text.capacity());
    text.resize(static_cast<std::size_t>(length));
    std::int64_t position = 0;
    while (position < length) {
        const std::int64_t wanted = std::min(length - position, chunkSize);
        std::int64_t got = 0;
        while (got < wanted) {
            const std::int64_t n = file.read(text.data() + position + got, static_cast<std::size_t>(wanted - got));
            if (n <= 0) {
                // Failed, or the file shrank under us: keep what was read.
                text.resize(static_cast<std::size_t>(position + got));
                return text;
            }
            got += n;
        }
        position += got;
        // The bar counts a whole chunk less one, also after a shorter last chunk; it never
        // passes its maximum before the last chunk.
        value += chunkSize - 1;
        // Example with chunks of 4: a 10-byte file shows 1, 4, 7, 10; a 9-byte file reads 4, 4 and
        // 1 bytes, and since 10 exceeds 9 the bar stops at 7.
        if (progress && progress->setValue && value <= length) progress->setValue(value);
    }
    return text;
}

std::string writeFailureMessage(const std::string& path, const std::string& reason) {
    std::string message = "Can't write to File " + printableName(systemPathText(path)) + "!!!  This File is Corrupted or Missing!";
    if (!reason.empty()) message += "  Reason: " + reason;
    return message;
}

std::string systemReason(const std::system_error& error, const fs::path& path) {
    const int err = error.code().value();
    // The errno value becomes a Win32 code, with the path when one is given, and oneLine flattens
    // its text.
    return oneLine(helper_Win32ErrorText(path.empty() ? win32::codeFromErrno(err) : win32::codeFromErrno(err, path)));
}

bool WriteTextFile(const std::string& path, std::string_view text, const MessageBoxFn& messageBox) {
    if (text.empty()) return true;
    return writeTextFileAt(path, nativePath(path), text, messageBox, nullptr);
}

bool WriteTextFile(const std::string& path, std::string_view text, const MessageBoxFn& messageBox,
                   NativePathResolver& resolver) {
    if (text.empty()) return true;
    // The resolver gives the target and is passed on so it can remember the written file.
    return writeTextFileAt(path, resolver.resolve(path), text, messageBox, &resolver);
}

// Case matters: "\X.tgl" is no ship table, while any name ending in TGL is, with a dot or not.
bool isShipTableTarget(std::string_view targetPath) { return targetPath.ends_with("TGL"); }

std::string shipIdFromTarget(std::string_view targetPath) {
    std::string id(targetPath);
    // Example: "\ShipTGLs\Sub\A.TGL" becomes "Sub\A.TGL", then "Sub\A", then "SubA".
    replaceAll(id, "\\ShipTGLs\\");
    replaceAll(id, ".TGL");
    replaceAll(id, "\\");
    return id;
}

PackageCutter::PackageCutter(std::string_view packageText) : text_(packageText) {}

const std::string& PackageCutter::targetList() const { return targetList_; }

void PackageCutter::cutTargetList() {
    // Set before cutting, so after a throw a later next() does not retry: with the empty list it
    // finds no line and returns nothing.
    listCut_ = true;
    const std::int64_t blank = findFrom(text_, 1, kBlankLine);
    const std::int64_t listEnd = findFrom(text_, blank + 4, ";");
    // Worked case: in "H\r\n\r\na\r\n;\r\n" blank is 2, the list starts at byte 6 and ";" stands
    // at 9, so 9 - 2 - 6 = 1 byte, "a" without its CR LF, which the append below restores; a ";"
    // at byte 6 or 7 gives -2 or -1.
    const std::int64_t listLength = listEnd - blank - 6;
    if (listEnd == 0) {
        throw Error(kCutSource, "The package has no target list: no \";\" follows the blank line that ends its header.");
    }
    if (listLength < 0) {
        throw Error(kCutSource, "The package's target list is empty, or its \";\" (byte " + std::to_string(listEnd) +
                                    ") does not stand on a line of its own.");
    }
    targetList_.assign(text_.substr(static_cast<std::size_t>(blank + 3), static_cast<std::size_t>(listLength)));
    targetList_.append(kCrLf);
    // The first section starts behind the ";" and its line end.
    sectionStart_ = static_cast<std::size_t>(findFrom(text_, blank + 1, ";") + 3);
    lineStart_ = 1;
}

std::optional<PackageEntry> PackageCutter::next() {
    if (!listCut_) cutTargetList();
    const std::int64_t start = static_cast<std::int64_t>(lineStart_);
    const std::int64_t sectionStart = static_cast<std::int64_t>(sectionStart_);
    // After the last line lineStart_ points past the end of targetList_, findFrom returns 0 and
    // the entries end.
    const std::int64_t lineEnd = findFrom(targetList_, start, kCrLf);
    if (lineEnd == 0) return std::nullopt;
    const std::int64_t marker = findFrom(text_, sectionStart, kSectionMarker);

    PackageEntry entry;
    // Counted before the section is checked, so an error names the failing line.
    entry.line = ++line_;
    entry.targetPath = codepage::bytesToUtf8(
        std::string_view(targetList_).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(lineEnd - start)));
    // The 2 drops the CR LF before the marker: content at 12 and 13 with the marker at 16 gives 16
    // - 12 - 2 = 2; a marker exactly two bytes on gives an empty content.
    const std::int64_t contentLength = marker - sectionStart - 2;
    if (contentLength < 0) {
        const std::string which = "Target line " + std::to_string(entry.line) + " (" + printableName(entry.targetPath) + ")";
        if (marker == 0) {
            throw Error(kCutSource, which + " has no section: no \"===Next File===\" marker follows byte " +
                                        std::to_string(sectionStart) + ".");
        }
        throw Error(kCutSource, which + " has a broken section: its \"===Next File===\" marker at byte " +
                                    std::to_string(marker) + " is not on a line of its own behind the section start (byte " +
                                    std::to_string(sectionStart) + ").");
    }
    entry.content = text_.substr(static_cast<std::size_t>(sectionStart - 1), static_cast<std::size_t>(contentLength));
    entry.size = entry.content.size();
    entry.isShipTable = isShipTableTarget(entry.targetPath);
    if (entry.isShipTable) entry.shipId = shipIdFromTarget(entry.targetPath);

    // 17 steps over the marker's 15 bytes and its CR LF; lineEnd is the CR, so + 2 reaches the
    // next line.
    sectionStart_ = static_cast<std::size_t>(marker + 17);
    lineStart_ = static_cast<std::size_t>(lineEnd + 2);
    return entry;
}

} // namespace veltro::install
