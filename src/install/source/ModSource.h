#pragma once

#include "install/plan/ArchivePlan.h"
#include "install/plan/SourcePlan.h"
#include "install/records/InstallRecord.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A mod source as a check and an install take it, whatever its kind: a ".Veltro" package, a mod
// archive, or a mod unpacked into a folder. Both go through the same stages here: the source is
// opened (its kind and the name of its record), read (a package's text, an archive's headers),
// planned, and its planned files are handed over with their bytes. What comes after asks the
// source what it says of itself (its title, its record's kind, whether one refused file refuses
// all of it), never which kind it is.
namespace veltro::install {

struct ModSource {
    SourceKind kind = SourceKind::Package;
    std::string path;         // as it was given
    std::string title;        // the name its install record takes
    std::string packageText;  // a package's whole text, once read
    ArchiveListing listing;   // an archive's or a folder's headers, once read

    // An archive or a folder goes in whole or not at all: one refused or unwritable file refuses
    // all of it, and a failure on the way takes back what it wrote. A package installs what it
    // can, file by file, as it always has.
    bool wholeOrNothing() const { return kind != SourceKind::Package; }
    RecordKind recordKind() const;
    // What the record keeps of the source's bytes: a package's hash. An archive's and a folder's
    // files are hashed one by one as they are written.
    std::string recordedHash() const;
    // The variants of an archive or a folder that holds the mod in several; empty otherwise.
    std::vector<std::string> variants() const;
};

// The name of a source's install record: a package's file name without ".Veltro", an archive's
// without its archive extensions ("Fleet 1.2.zip" is "Fleet 1.2"), a folder's name ("Fleet Mod/"
// is "Fleet Mod").
std::string sourceTitle(const std::string& path, SourceKind kind);
// A package's file name without ".Veltro" (in any case); other names as they are.
std::string packageTitle(const std::string& fileName);
// A file name without the extensions archives go by (".tar.gz", ".zip", ...).
std::string archiveTitle(const std::string& fileName);

// A source whose title cannot name its install record: nothing of it is read or written.
class RecordNameRefused : public Error {
public:
    RecordNameRefused(const std::string& title, std::string reason, SourceKind kind);
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// Tells the source at `path` by its content and names its record, refusing before anything of it
// is read what cannot go into the game at `gamePath`: a title that cannot name a record
// (RecordNameRefused), a folder that is the game's, lies in it or holds it, a file named as an
// archive that no reader takes (veltro::Error with refusedArchiveMessage).
ModSource openSource(const std::string& path, const std::string& gamePath);

// Reads what the plan is made from: a package's text (empty when it cannot be read), an
// archive's or a folder's headers (veltro::Error with refusedArchiveMessage when they are
// hostile or damaged). `progress` goes over the bytes of the source's file; a package is read
// `readChunkSize` bytes at a time.
void readSource(ModSource& source, std::int32_t readChunkSize = kDefaultReadChunkSize, const ReadProgress* progress = nullptr);

// "The file <path> is neither a Veltro package (a .Veltro file) nor a mod archive (zip, 7z, rar or tar)."
std::string notASourceMessage(const std::string& path);

// Plans the read source with the game root of `variant` (for a source that holds several).
// Raises veltro::Error when nothing at all of it would be installed: a package that cannot be
// read or whose first entry cannot be cut, a file not named ".Veltro" whose text is not laid out
// as a package's (notASourceMessage), variants without a known one named. A package's
// tables are views into its text, an archive's into its listing: the source must outlive the plan.
SourcePlan planSource(const ModSource& source, const PlanFolders& folders, const std::optional<std::string>& variant);

// Hands each planned entry (by its place in plan.entries) to `take` in the source's order, with
// its bytes block by block for an entry written exactly as the source holds it (an archive's, a
// folder's); a package's sections are in their entries already. Every planned entry is handed
// over, refused ones too (only a package has them here). Raises veltro::Error with the reason
// (for refusedArchiveMessage) when an archive is damaged or cut short, or a folder's file
// changed. `progress` goes from (0, total) to (total, total).
void readPlannedFiles(const ModSource& source, const SourcePlan& plan,
                      const std::function<void(std::size_t entry, const EntryData& data)>& take,
                      const ArchiveProgress& progress = {});

// Why the source named `name` cannot be installed into the game at `gamePath`: its install
// record, <game>\Veltro\installed\<name>.json, could not be written. The check and the install
// both ask this before anything is written.
std::optional<std::string> recordNameRefusal(const std::string& name, const std::string& gamePath);
// "The package's name "<name>" cannot name its install record: <reason>." ("The archive's name"
// for an archive).
std::string recordNameMessage(const std::string& name, const std::string& reason, SourceKind kind);

} // namespace veltro::install
