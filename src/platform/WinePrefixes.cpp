/*
 * Lists the Wine prefixes a user probably has, each tagged with the front end whose folder it was
 * found in, and gives each front end a display name. A folder counts as a prefix when it holds a
 * regular file named system.reg. winePrefixPlaces checks fixed places under the home folder in a
 * set order, and Places drops any folder whose resolved path was already seen. So the first check
 * to find a prefix decides its front end, and the list keeps the order of the checks, with
 * subfolders sorted by path. On Windows the list is empty.
 */
#include "platform/WinePrefixes.h"

#include "platform/Registry.h"
#include "platform/XdgDirs.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::win32 {

std::string_view frontEndName(WineFrontEnd frontEnd) {
    switch (frontEnd) {
    case WineFrontEnd::Wine: return "Wine";
    case WineFrontEnd::Lutris: return "Lutris";
    case WineFrontEnd::Bottles: return "Bottles";
    case WineFrontEnd::PlayOnLinux: return "PlayOnLinux";
    case WineFrontEnd::Proton: return "Proton";
    case WineFrontEnd::Heroic: return "Heroic";
    }
    // Reached only by a value outside the enum's named members.
    return "Wine";
}

#ifdef _WIN32

std::vector<WinePrefixPlace> winePrefixPlaces() { return {}; }

#else

namespace {

// Heroic keeps a prefix one or two folders below Prefixes ("default/<game>" in later versions);
// a little more allows for what comes next without walking anyone's game folders.
constexpr int kHeroicDepth = 3;

bool isPrefix(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "system.reg", ec);
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // Any error ends the walk quietly, so a missing or unreadable folder gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // The type check follows symbolic links, so a link to a folder counts as a folder.
        if (it->is_directory(typeError)) found.push_back(it->path());
    }
    // Sorting makes the order independent of how the file system returns entries.
    std::sort(found.begin(), found.end());
    return found;
}

class Places {
public:
    void add(WineFrontEnd frontEnd, const fs::path& prefix) {
        std::error_code ec;
        // Resolving links and ".." makes ~/.wine, reached directly or through a link, count once.
        // When resolving fails, the lexical form is used instead.
        fs::path real = fs::weakly_canonical(prefix, ec);
        if (ec) real = prefix.lexically_normal();
        // The path is stored as given, not in resolved form.
        if (seen_.insert(real).second) places_.push_back({frontEnd, prefix});
    }

    void addIfPrefix(WineFrontEnd frontEnd, const fs::path& folder) {
        if (isPrefix(folder)) add(frontEnd, folder);
    }

    void addEachIn(WineFrontEnd frontEnd, const fs::path& folder) {
        for (const fs::path& candidate : subfolders(folder)) addIfPrefix(frontEnd, candidate);
    }

    // With depth 3, Prefixes/a/b/c is the deepest folder examined. A folder found to be a prefix
    // is not searched further.
    void addBelow(WineFrontEnd frontEnd, const fs::path& folder, int depth) {
        for (const fs::path& candidate : subfolders(folder)) {
            if (isPrefix(candidate)) add(frontEnd, candidate);
            else if (depth > 1) addBelow(frontEnd, candidate, depth - 1);
        }
    }

    // Moves the list out, so call this once, at the end.
    std::vector<WinePrefixPlace> take() { return std::move(places_); }

private:
    std::set<fs::path> seen_;
    std::vector<WinePrefixPlace> places_;
};

} // namespace

std::vector<WinePrefixPlace> winePrefixPlaces() {
    const fs::path home = homeFolder();
    Places places;
    // The current prefix goes first, even when it has no system.reg yet.
    places.add(WineFrontEnd::Wine, winePrefix());
    // When this is the same folder as winePrefix(), it is dropped as a duplicate.
    places.addIfPrefix(WineFrontEnd::Wine, home / ".wine");
    places.addEachIn(WineFrontEnd::Lutris, home / "Games");
    places.addEachIn(WineFrontEnd::Bottles, home / ".local" / "share" / "bottles" / "bottles");
    places.addEachIn(WineFrontEnd::Bottles,
                     home / ".var" / "app" / "com.usebottles.bottles" / "data" / "bottles" / "bottles");
    places.addEachIn(WineFrontEnd::PlayOnLinux, home / ".PlayOnLinux" / "wineprefix");
    // Both usual Steam locations are searched; when one links to the other, each game is still
    // listed once.
    for (const fs::path& steam : {home / ".steam" / "steam", home / ".local" / "share" / "Steam"}) {
        for (const fs::path& game : subfolders(steam / "steamapps" / "compatdata"))
            places.addIfPrefix(WineFrontEnd::Proton, game / "pfx");
    }
    places.addBelow(WineFrontEnd::Heroic, home / "Games" / "Heroic" / "Prefixes", kHeroicDepth);
    return places.take();
}

#endif

} // namespace veltro::win32
