#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltro {

// The program builds game paths the way the game's own tools do, by gluing texts with
// backslashes (GamePath + "\scripts\Custom\Ships\X.py"). This turns such a text (UTF-8) into
// the path the file system wants, just before the file system is touched:
//   - backslashes become separators and doubled separators are harmless;
//   - on a case-sensitive file system each component that already exists is matched without
//     regard to case, so "\Scripts\custom" lands in an existing "scripts/Custom" as it would
//     on Windows or under Wine; components that do not exist keep the case they were given.
std::filesystem::path nativePath(std::string_view windowsStylePath);

// A path text as messages show it: with the system's own separators ("/" here, "\\" on
// Windows), nothing else changed and nothing looked up.
std::string systemPathText(std::string_view windowsStylePath);

// The other way: a native path as the program's UTF-8 text (on Windows from its UTF-16 form).
std::string utf8PathText(const std::filesystem::path& path);

// A path named by UTF-8 text as it stands (a command-line argument, a setting): nothing looked
// up or changed. Use this rather than std::filesystem::path(std::string), which on Windows reads
// the text in the ANSI code page.
std::filesystem::path pathFromUtf8(std::string_view utf8);

// nativePath for many paths below the same folders, as an install of thousands of files needs:
// each folder is listed at most once, instead of once per path that names a missing entry in
// it. The listings are trusted for the resolver's lifetime, so keep one resolver for one job
// and tell it about every file or folder the job creates (remember).
class NativePathResolver {
public:
    std::filesystem::path resolve(std::string_view windowsStylePath);

    // `created` was made by the caller after it was resolved; later lookups see it.
    void remember(const std::filesystem::path& created);

private:
    struct Listing {
        std::unordered_map<std::string, int> exact;  // names as they are on disk
        std::unordered_map<std::u16string, std::string> folded;  // first name per folded form
    };
    Listing& listingOf(const std::filesystem::path& folder);
    std::optional<std::string> nameOnDisk(const std::filesystem::path& folder, std::string_view part);
    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<std::string, std::filesystem::path> foldersOnDisk_;  // by the folder's text as given
};

// A path below a folder that a symbolic link (on Windows also a junction) on its way leads out
// of that folder. Players make such links on purpose (a big folder moved to another disk, one
// folder shared by two installs), so they are followed; this says where the way really ends.
struct LinkOnTheWay {
    std::filesystem::path link;   // the link, as a path below the folder
    std::filesystem::path lands;  // where the whole path really lands
};
// Nothing when `path` is not below `folder` or its way (the folders before its last name) stays
// inside the folder, links within it included. Only the parts of the way that exist are looked at.
std::optional<LinkOnTheWay> linkOutOf(const std::filesystem::path& folder, const std::filesystem::path& path);

// Makes the folders down to `folder` that are missing, outermost first, and tells the resolver
// about each. A folder that cannot be made is left to the write that needs it to report.
void createFolders(const std::filesystem::path& folder, NativePathResolver& resolver);

} // namespace veltro
