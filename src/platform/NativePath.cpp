/*
 * Turns backslash-glued UTF-8 path texts into native paths, converts between path and text, and
 * checks where links on a path lead. On Windows a text is only normalized, since the system
 * matches case itself. Elsewhere resolveComponents walks the text from its root and matches each
 * component against its folder's entries: nativePath asks the file system on each call, while
 * NativePathResolver keeps listings per folder and resolved folders per given folder text. Because
 * those caches persist, entries created later must reach the resolver through remember or
 * createFolders. linkOutOf walks the existing folders of a path and reports the first link whose
 * real target lies outside the given folder.
 */
#include "platform/NativePath.h"

#include <algorithm>

#include "platform/CodePage.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace veltro {

// The char8_t bytes are copied unchanged, so the text stays UTF-8 instead of going through the
// native narrow conversion.
std::string utf8PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Built from a u8string so the bytes are read as UTF-8 on every platform.
fs::path pathFromUtf8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

#ifdef _WIN32

// Purely lexical: '/' becomes '\\', doubled separators and "." parts go, and the disk is never
// touched.
fs::path nativePath(std::string_view windowsStylePath) { return pathFromUtf8(windowsStylePath).lexically_normal(); }

// Windows matches names without regard to case itself: nothing to list or cache.
fs::path NativePathResolver::resolve(std::string_view windowsStylePath) { return nativePath(windowsStylePath); }
// Windows resolves nothing from a cache, so there is nothing to update.
void NativePathResolver::remember(const fs::path&) {}

#else

namespace {

// Empty parts from leading, trailing or doubled separators are dropped, so "\\a\\\\b\\" gives
// {"a", "b"}. Running to i == size flushes the last part. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> splitComponents(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            if (i > start) parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The entry of `dir` whose name equals `name` without regard to case, if there is one.
// An exact match wins, so two entries differing only in case resolve predictably.
bool findCaseInsensitive(const fs::path& dir, std::string_view name, fs::path& found) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return false;
    // The wanted name is folded once; each entry is folded and compared, and the first match in
    // iteration order is returned.
    const std::u16string wanted = codepage::foldCase(codepage::utf8ToUtf16(name));
    for (const auto& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (codepage::foldCase(codepage::utf8ToUtf16(entryName)) == wanted) {
            found = entry.path().filename();
            return true;
        }
    }
    return false;
}

// Walks a backslash path component by component from its root, asking `nameOnDisk(folder,
// component)` for the name the component has on disk. Nothing below a missing component can
// exist, so from the first one `nameOnDisk` has no answer for, the rest is kept as given.
// `wholeOnDisk`, when given, tells whether every component was found (none "." or "..").
template <typename NameOnDisk>
fs::path resolveComponents(std::string_view windowsStylePath, NameOnDisk nameOnDisk, bool* wholeOnDisk = nullptr) {
    fs::path result;
    // A leading separator makes the result absolute; otherwise it is relative, and its folders are
    // listed as ".".
    if (!windowsStylePath.empty() && (windowsStylePath.front() == '\\' || windowsStylePath.front() == '/')) {
        result = "/";
    }
    bool searching = true;
    bool whole = true;
    for (std::string_view part : splitComponents(windowsStylePath)) {
        // Dots and everything after the first missing component are appended unchecked and mark
        // the result as not whole, so resolve never caches such a folder.
        if (part == "." || part == ".." || !searching) {
            result /= std::string(part);
            whole = false;
            continue;
        }
        // With "/scripts/Custom" on disk, "\Scripts\custom\X.py" maps "Scripts" to "scripts" and
        // "custom" to "Custom". If X.py is missing, it is kept as given and searching stops.
        if (std::optional<std::string> onDisk = nameOnDisk(result, part)) {
            result /= *onDisk;
        } else {
            result /= std::string(part);
            searching = false;
            whole = false;
        }
    }
    if (wholeOnDisk) *wholeOnDisk = whole;
    return result;
}

} // namespace

fs::path nativePath(std::string_view windowsStylePath) {
    return resolveComponents(windowsStylePath, [](const fs::path& folder, std::string_view part) {
        std::optional<std::string> onDisk;
        std::error_code ec;
        fs::path found;
        // An entry under the exact name is taken without listing the folder. A dangling link still
        // counts, because symlink_status does not follow it.
        if (fs::symlink_status(folder / std::string(part), ec).type() != fs::file_type::not_found && !ec) {
            onDisk = std::string(part);
        } else if (findCaseInsensitive(folder, part, found)) {
            onDisk = found.string();
        }
        return onDisk;
    });
}

NativePathResolver::Listing& NativePathResolver::listingOf(const fs::path& folder) {
    // Keyed by folder text. try_emplace fills the listing only on first use, so each folder is
    // listed once. A folder that cannot be listed keeps an empty listing, and later lookups in it
    // find nothing.
    auto [it, inserted] = listings_.try_emplace(folder.string());
    if (inserted) {
        std::error_code ec;
        fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, ec);
        // increment(ec) stops at the first error and keeps the names read so far.
        for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
            std::string name = entries->path().filename().string();
            // Only the first name per folded form is kept in folded, while exact holds every name.
            it->second.folded.try_emplace(codepage::foldCase(codepage::utf8ToUtf16(name)), name);
            it->second.exact.emplace(std::move(name), 0);
        }
    }
    return it->second;
}

void NativePathResolver::remember(const fs::path& created) {
    auto it = listings_.find(created.parent_path().string());
    if (it == listings_.end()) return;  // never listed: a later listing will see it
    std::string name = created.filename().string();
    // Same inserts as listingOf, so the new entry is found by exact and by folded lookup. An
    // earlier name with the same folded form keeps its place.
    it->second.folded.try_emplace(codepage::foldCase(codepage::utf8ToUtf16(name)), name);
    it->second.exact.emplace(std::move(name), 0);
}

std::optional<std::string> NativePathResolver::nameOnDisk(const fs::path& folder, std::string_view part) {
    const Listing& listing = listingOf(folder);
    std::string name(part);
    // An exact match is tried first, so two names differing only in case each resolve to
    // themselves. Nothing found means missing, which ends the walk.
    if (listing.exact.count(name)) return name;
    if (auto found = listing.folded.find(codepage::foldCase(codepage::utf8ToUtf16(name))); found != listing.folded.end()) {
        return found->second;
    }
    return std::nullopt;
}

fs::path NativePathResolver::resolve(std::string_view windowsStylePath) {
    const auto walk = [this](std::string_view text, bool* whole = nullptr) {
        return resolveComponents(text, [this](const fs::path& folder, std::string_view part) { return nameOnDisk(folder, part); },
                                 whole);
    };
    // The files of one job share a few folders: a folder found whole on disk is walked once.
    const std::size_t cut = windowsStylePath.find_last_of("\\/");
    // With no separator, only a leading one, or a trailing one, there is no folder and name to
    // split, so the text is walked whole and nothing is cached.
    if (cut == std::string_view::npos || cut == 0 || cut + 1 == windowsStylePath.size()) return walk(windowsStylePath);
    const std::string_view name = windowsStylePath.substr(cut + 1);
    if (name == "." || name == "..") return walk(windowsStylePath);
    // Cached by the text as given, so "\A\b" and "\a\B" get separate entries even when they land
    // in the same folder.
    std::string folderText(windowsStylePath.substr(0, cut));
    auto known = foldersOnDisk_.find(folderText);
    if (known == foldersOnDisk_.end()) {
        bool whole = false;
        fs::path folder = walk(folderText, &whole);
        if (!whole) return folder / std::string(name);  // below a missing folder nothing is looked for
        // Only folders found whole are cached. A missing one is walked again next time, so a
        // folder created in between is seen.
        known = foldersOnDisk_.emplace(std::move(folderText), std::move(folder)).first;
    }
    // With "\Game\scripts" cached as "/game/scripts" and "x.py" on disk, "\Game\scripts\X.PY"
    // gives "/game/scripts/x.py". A missing name keeps its given case.
    return known->second / nameOnDisk(known->second, name).value_or(std::string(name));
}

#endif

std::string systemPathText(std::string_view windowsStylePath) {
    std::string text(windowsStylePath);
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '/', '\\');
#else
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return text;
}

namespace {

#ifdef _WIN32

bool isLink(const fs::path& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    // With the reparse attribute set, dwReserved0 holds the reparse tag. Only symbolic links and
    // mount points (junctions) count as links here.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// Where the system itself says the path ends, every link and junction followed.
std::optional<fs::path> realPath(const fs::path& path) {
    // Access 0 with backup semantics lets folders as well as files be opened, just to ask for
    // their final path.
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring text(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED);
    ::CloseHandle(handle);
    // A length at or above the buffer size means it was too small, which is treated as failure.
    if (length == 0 || length >= text.size()) return std::nullopt;
    text.resize(length);
    // The "\\?\" prefix is stripped, so "\\?\UNC\server\share" becomes "\\server\share" and
    // "\\?\C:\x" becomes "C:\x".
    if (text.starts_with(L"\\\\?\\UNC\\")) return fs::path(L"\\\\" + text.substr(8));
    if (text.starts_with(L"\\\\?\\")) return fs::path(text.substr(4));
    return fs::path(text);
}

#else

bool isLink(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, not its target.
    return fs::is_symlink(fs::symlink_status(path, ec));
}

std::optional<fs::path> realPath(const fs::path& path) {
    std::error_code ec;
    // canonical follows every link and fails when any part is missing.
    fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return real;
}

#endif

// Compares whole components, so "/data2/x" is not inside "/data" as a text prefix test would
// claim. An empty folder contains everything.
bool isInside(const fs::path& path, const fs::path& folder) {
    auto inside = path.begin();
    for (const fs::path& part : folder) {
        if (part.empty()) continue;  // a closing separator
        if (inside == path.end() || *inside != part) return false;
        ++inside;
    }
    return true;
}

} // namespace

std::optional<LinkOnTheWay> linkOutOf(const fs::path& folder, const fs::path& path) {
    const fs::path relative = path.lexically_relative(folder);
    // An empty relative path (the folder itself, or no relation) or a leading ".." means the path
    // is not below the folder.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::optional<fs::path> realFolder;
    fs::path way = folder;
    // The last name itself is not on the way: a link standing there is replaced, not written through.
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
        way /= *part;
        std::error_code ec;
        // Nothing below a missing component can be a link, so the search ends there.
        if (!fs::exists(fs::symlink_status(way, ec))) return std::nullopt;
        if (!isLink(way)) continue;
        // The folder's real path is worked out only once, and only when a link is actually met.
        if (!realFolder) realFolder = realPath(folder);
        const std::optional<fs::path> real = realPath(way);
        // A link whose target cannot be resolved, or that stays inside the folder, is passed over.
        if (!realFolder || !real || isInside(*real, *realFolder)) continue;
        fs::path lands = *real;
        // For folder "/g", path "/g/Gfx/a/b.tga" and "/g/Gfx" linking to "/d/Gfx", the result is
        // link "/g/Gfx" and lands "/d/Gfx/a/b.tga".
        for (auto rest = std::next(part); rest != relative.end(); ++rest) lands /= *rest;
        return LinkOnTheWay{way, lands};
    }
    return std::nullopt;
}

void createFolders(const fs::path& folder, NativePathResolver& resolver) {
    const auto isFolder = [](const fs::path& path) {
        std::error_code ec;
        return fs::is_directory(fs::symlink_status(path, ec));
    };
    std::vector<fs::path> missing;
    // Collects from the deepest folder upward until an existing folder is reached.
    for (fs::path path = folder; !path.empty() && !isFolder(path); path = path.parent_path()) {
        missing.push_back(path);
        // A root is its own parent; this stops the walk there.
        if (path == path.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code ec;
        // Folders are made outermost first. Only the ones actually made are remembered, and
        // failures are left for the later write to report.
        if (fs::create_directory(*it, ec)) resolver.remember(*it);
    }
}

} // namespace veltro
