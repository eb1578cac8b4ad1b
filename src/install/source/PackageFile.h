#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace veltro {
class NativePathResolver;
}

// A package (".Veltro") is one single-byte text: a free header, a blank line, the target paths
// one per line, ";" on a line of its own, then each file's content closed by a line
// "===Next File===". Contents are bytes and are carried unchanged; target paths are
// Windows-1252 text and become UTF-8 here.
namespace veltro::install {

inline constexpr std::int32_t kDefaultReadChunkSize = 262332;
inline constexpr std::string_view kProgramTitle = "Veltro Installer";

// The installer's progress bar while a package is read: first the maximum (the file's size,
// with the value 1), then each new value. Values past the maximum are never passed on.
struct ReadProgress {
    std::function<void(std::int64_t maximum)> setMaximum;
    std::function<void(std::int64_t value)> setValue;
};

// The whole file as bytes, read in steps of readChunkSize bytes so the bar can move during a
// long read. A file that cannot be opened, and an empty one, give the empty text (the bar is
// not touched); a read failure gives what was read before it.
std::string ReadPackageFile(const std::string& path, std::int32_t readChunkSize = kDefaultReadChunkSize,
                            const ReadProgress* progress = nullptr);

enum class MessageBoxIcon { None, Information, Warning, Critical };
// A modal message box: text, title, icon.
using MessageBoxFn = std::function<void(const std::string& text, const std::string& title, MessageBoxIcon icon)>;

// "Can't write to File <path>!!!  This File is Corrupted or Missing!", the path with the system's
// separators, then "  Reason: " and the system's reason when there is one.
std::string writeFailureMessage(const std::string& path, const std::string& reason = {});
// The system's text for a failed file operation ("Access is denied."), without its line end.
// With the path, a missing folder on the way is told apart from a missing file, as Windows does.
std::string systemReason(const std::system_error& error, const std::filesystem::path& path = {});

// Writes text followed by CR LF to the file at path (a program path text, UTF-8). Empty text
// writes nothing at all. A failure (missing folder, read-only file, full disk) shows
// "Can't write to File <path>!!!  This File is Corrupted or Missing!" and returns normally;
// the result says whether the file now holds the text (true also for empty text).
// An existing file is replaced atomically, so a failed write never leaves it half written.
bool WriteTextFile(const std::string& path, std::string_view text, const MessageBoxFn& messageBox);
// The same, resolving the path with `resolver` (which learns about the new file).
bool WriteTextFile(const std::string& path, std::string_view text, const MessageBoxFn& messageBox,
                   NativePathResolver& resolver);

// One cut of a package: where the file goes and what it holds.
struct PackageEntry {
    std::size_t line = 0;          // 1-based number of the target line
    std::string targetPath;        // UTF-8, as the target line gives it ("\scripts\X.py")
    std::string_view content;      // bytes of the section, a view into the package text
    bool isShipTable = false;      // the line ends in "TGL": a ship's string table
    std::string shipId;            // for ship tables: the id derived from the line
    std::uint64_t size = 0;        // bytes of its content
    // From an archive: its path there (`line` is then its place among the archive's entries),
    // its bytes read from the archive when written (`content` holds only a ship table's and a
    // game table's).
    std::string sourceName{};
    // Written exactly as it is, with no line end added; an empty one is written empty.
    bool exact = false;
    // A mod's own document (its readme beside its game folders): kept with its install, in
    // \Veltro\docs\<name>\, rather than in the game where every mod's readme would meet.
    bool isDocument = false;
};

// True when the target line names a ship's string table (last three bytes exactly "TGL").
bool isShipTableTarget(std::string_view targetPath);
// The ship id of a ship-table line: every "\ShipTGLs\", then every ".TGL", then every backslash
// removed, in that order and with exact case.
std::string shipIdFromTarget(std::string_view targetPath);

// Cuts a package text into its entries in one forward pass. Every search goes on from where the
// previous one stopped. next() gives the entries in order and nothing after the last target
// line; it raises veltro::Error naming the problem at the first cut with a negative length
// (no ";" after the blank line, an empty list, a target without its closing marker, a marker
// less than two bytes behind its section's start). Entries before the failing one have been
// handed out and stay valid as long as the package text lives.
class PackageCutter {
public:
    explicit PackageCutter(std::string_view packageText);

    std::optional<PackageEntry> next();

    // The target lines, each ending with CR LF (bytes as in the package).
    const std::string& targetList() const;

private:
    void cutTargetList();

    std::string_view text_;
    std::string targetList_;
    bool listCut_ = false;
    std::size_t sectionStart_ = 0;  // 0-based position of the next section's first byte
    std::size_t lineStart_ = 0;     // 0-based position of the next target line in targetList_
    std::size_t line_ = 0;
};

} // namespace veltro::install
