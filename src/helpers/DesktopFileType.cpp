/*
 * Builds the three texts a Linux desktop reads for the package type (the shared-mime-info XML, the
 * desktop entry and the edited mimeapps.list) and writes them. The builders are pure functions of
 * their inputs; writeDesktopFileType hands each result to replaceIfChanged, which follows a
 * symbolic link, compares with the bytes already there and writes only on a difference. The two
 * "changed" results, plus whether each compiled cache exists, decide whether update-mime-database
 * and update-desktop-database run. A file that cannot be read or written is skipped without
 * stopping the others.
 */
#include "helpers/DesktopFileType.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"
#include "platform/XdgDirs.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace veltro {
namespace {

// Replaces the five XML special characters with entities so Description and Extension cannot break
// the markup: "A&B" becomes "A&amp;B". Every other byte, UTF-8 sequences included, passes
// unchanged.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Trimming '\r' as well as blanks lets a CRLF line compare like its LF form; an empty or all-blank
// text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits on '\n' only, so a '\r' stays at the end of its line. A final newline adds no empty line:
// "a\nb\n" gives {"a", "b"}, and "" gives none. The views point into `text`, which must outlive
// them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The line's key when it is a "key=value" line.
std::optional<std::string_view> entryKey(std::string_view line) {
    // The key is the trimmed text before the first '=', so " text/x = a" has the key "text/x".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return trimmed(line.substr(0, equals));
}

// Puts desktopId first, then every other handler of the old value in its order, trimmed and each
// ended by ';'. Empty entries and earlier copies of desktopId are dropped, so "a.desktop;
// veltro-installer.desktop;b.desktop" becomes "veltro-installer.desktop;a.desktop;b.desktop;".
std::string defaultLine(std::string_view key, std::string_view value, std::string_view desktopId) {
    std::string line = std::string(key) + "=" + std::string(desktopId) + ";";
    std::size_t start = 0;
    // Using <= lets the piece after the last ';' be looked at too. For "a;" that piece is empty
    // and skipped; an empty value yields just the key and desktopId.
    while (start <= value.size()) {
        auto end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view handler = trimmed(value.substr(start, end - start));
        if (!handler.empty() && handler != desktopId) line += std::string(handler) + ";";
        start = end + 1;
    }
    return line;
}

// Missing lets a file be created, Unreadable makes callers leave it alone, and Read carries the
// bytes for comparison.
enum class Existing { Missing, Unreadable, Read };

// A status error counts as Missing, so such a path is then written; a folder or other non-regular
// file is Unreadable. After reading, only a bad stream marks failure, because reaching end-of-file
// is expected.
Existing readExisting(const fs::path& path, std::string& bytes) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return Existing::Missing;
    if (!fs::is_regular_file(status)) return Existing::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Existing::Unreadable;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? Existing::Unreadable : Existing::Read;
}

// A file kept as a link (dotfiles often are) is replaced at its target, so the link stays.
fs::path linkTarget(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    // canonical resolves the whole chain of links; when that fails, as for a dangling link, the
    // link's own path is used.
    const fs::path target = fs::canonical(path, ec);
    return ec ? path : target;
}

// True when the file was (re)written. A file that cannot be read or written is left alone:
// the association is a convenience, and another file's failure must not stop the rest.
bool replaceIfChanged(const fs::path& path, const std::string& bytes) {
    try {
        const fs::path target = linkTarget(path);
        std::string current;
        const Existing existing = readExisting(target, current);
        // An unreadable file is left untouched rather than overwritten with bytes it was never
        // compared to.
        if (existing == Existing::Unreadable) return false;
        // Skipping equal bytes keeps the file's time unchanged and, in writeDesktopFileType,
        // avoids a needless cache refresh.
        if (existing == Existing::Read && current == bytes) return false;
        // Parent folders are created first, since a new home folder may lack mime/packages or
        // applications.
        fs::create_directories(target.parent_path());
        writeFileAtomically(target, bytes);
        return true;
    } catch (...) {
        // Failures from creating folders or from the write land here and report "not written".
        return false;
    }
}

// Escapes backslash, newline, tab and carriage return as a desktop entry string value requires,
// keeping the value on one line: a\b becomes a\\b. Every other character passes as it is.
std::string stringValueEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

fs::path mimePackageFile() { return xdgDataHome() / "mime" / "packages" / "veltro-installer.xml"; }

std::string mimePackageXml(const FileTypeRecord& record) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kPackageMimeType) +
           "\">\n"
           "    <comment>" +
           xmlEscaped(record.Description) +
           "</comment>\n"
           "    <generic-icon name=\"package-x-generic\"/>\n"
           "    <glob pattern=\"*" +
           xmlEscaped(record.Extension) +
           "\" case-sensitive=\"false\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

fs::path desktopEntryFile() { return xdgDataHome() / "applications" / std::string(kDesktopEntryId); }

// The Icon line is left out when icon is empty; " %f" asks the desktop to pass one file path.
std::string desktopEntry(const fs::path& executable, std::string_view icon) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           std::string(kDesktopEntryName) +
           "\n"
           "Exec=" +
           desktopExecArgument(utf8PathText(executable)) +
           " %f\n"
           "Terminal=false\n"
           "MimeType=" +
           std::string(kPackageMimeType) +
           ";\n"
           "Categories=Game;\n" +
           (icon.empty() ? std::string() : "Icon=" + stringValueEscaped(icon) + "\n");
}

// Two levels of escaping: the quoting escapes first, then the string-value escapes over the whole
// result. For /a$b the '$' forces quotes, giving "/a\$b", and the second level doubles the
// backslash to "/a\\$b". An empty argument becomes "" so it still counts as one argument.
std::string desktopExecArgument(std::string_view argument) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string exec;
    if (quote) exec += '"';
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
        exec += c;
        // '%' is doubled whether quoted or not, so "50%" becomes "50%%" and is not read as a field
        // code.
        if (c == '%') exec += '%';
    }
    if (quote) exec += '"';
    return stringValueEscaped(exec);
}

fs::path mimeAppsListFile() { return xdgConfigHome() / "mimeapps.list"; }

std::string withDefaultApplication(std::string_view mimeAppsList, std::string_view mimeType,
                                   std::string_view desktopId) {
    constexpr std::string_view kSection = "[Default Applications]";
    // The lines are copied into strings so single lines can be replaced in place; a '\r' ending
    // stays part of its line.
    std::vector<std::string> lines;
    for (const auto line : splitLines(mimeAppsList)) lines.emplace_back(line);

    bool inDefaults = false, found = false;
    std::optional<std::size_t> insertAt; // after the last entry of the first [Default Applications]
    // True only while inside the first [Default Applications] section. Later sections of that name
    // are still searched for the key but never move insertAt.
    bool firstDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.starts_with('[')) {
            inDefaults = line == kSection;
            firstDefaults = inDefaults && !insertAt;
            // Pointing just past the header makes an empty section receive the new line as its
            // first entry.
            if (firstDefaults) insertAt = i + 1;
            continue;
        }
        // Blank and comment lines do not move insertAt, so a new line goes after the section's
        // last entry and before any trailing blanks or comments.
        if (!inDefaults || line.empty() || line.starts_with('#')) continue;
        if (firstDefaults) insertAt = i + 1;
        const auto key = entryKey(lines[i]);
        // The type is matched ignoring case, and every matching line in every default section is
        // rewritten, not only the first.
        if (!key || !codepage::equalsIgnoreCaseUtf8(*key, mimeType)) continue;
        const std::string_view value = std::string_view(lines[i]).substr(lines[i].find('=') + 1);
        // The '\r' is taken off before rebuilding and put back after; otherwise defaultLine's
        // trimming would drop it and the line would lose its CRLF ending.
        const bool crlf = !lines[i].empty() && lines[i].back() == '\r';
        std::string replaced = defaultLine(*key, crlf ? value.substr(0, value.size() - 1) : value, desktopId);
        if (crlf) replaced += '\r';
        lines[i] = std::move(replaced);
        found = true;
    }

    const std::string ours = std::string(mimeType) + "=" + std::string(desktopId) + ";";
    if (!found && insertAt) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), ours);
    // With no default section, a blank separator line is added unless the list is empty or already
    // ends blank, then the section and our line. An empty list thus becomes "[Default
    // Applications]\napplication/x-veltro-package=veltro-installer.desktop;\n".
    if (!found && !insertAt) {
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
        lines.emplace_back(kSection);
        lines.push_back(ours);
    }

    std::string out;
    // Each line is given '\n', so the result ends with a newline except in the case handled just
    // below.
    for (const auto& line : lines) out += line + "\n";
    // A list that did not end its last line keeps it that way when we only changed a line.
    if (found && !mimeAppsList.empty() && mimeAppsList.back() != '\n') out.pop_back();
    return out;
}

void writeDesktopFileType(const FileTypeRecord& record, const fs::path& executable, ProcessRunner& runner,
                          std::string_view icon) {
    const fs::path mimeFolder = xdgDataHome() / "mime";
    const fs::path applications = xdgDataHome() / "applications";

    // Both files are written first; their results decide which cache tools run below.
    const bool typeChanged = replaceIfChanged(mimePackageFile(), mimePackageXml(record));
    const bool entryChanged = replaceIfChanged(desktopEntryFile(), desktopEntry(executable, icon));

    std::string list;
    // A missing mimeapps.list reads as empty and is created with a new section; only an unreadable
    // one is left as it is.
    if (readExisting(linkTarget(mimeAppsListFile()), list) != Existing::Unreadable)
        replaceIfChanged(mimeAppsListFile(), withDefaultApplication(list, kPackageMimeType, kDesktopEntryId));

    // The desktop reads the compiled caches, not our files. A start after the tools were
    // installed finds no cache yet and builds it then.
    std::error_code ec;
    // exists returns false on error, so a cache whose presence cannot be checked is rebuilt as
    // well. The tool's result is ignored.
    if (typeChanged || !fs::exists(mimeFolder / "mime.cache", ec))
        (void)runner.run({"update-mime-database", utf8PathText(mimeFolder)});
    if (entryChanged || !fs::exists(applications / "mimeinfo.cache", ec))
        (void)runner.run({"update-desktop-database", utf8PathText(applications)});
}

} // namespace veltro
