/*
 * Installs the selected packages of a list one after another, reporting everything through the
 * InstallerHost. For each package it reads the whole text and cuts it into entries with
 * PackageCutter. Each entry is refused if refusalReason rejects it; otherwise a ship table is
 * written under the program folder and registered, and any other entry is written under the game
 * folder after asking about an existing file. A NativePathResolver and the set of folders already
 * made live only for one InstallSelectedPackages call, and lastAnswer_ carries the overwrite
 * answer across the files of one package. Counts go into each PackageOutcome, and an exception
 * ends the whole run.
 */
#include "install/PackageInstaller.h"

#include "helpers/FileChecks.h"
#include "install/SafeTarget.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

// The package's file name without its ".Veltro" (the file list matches it in any case).
std::string packageTitle(const std::string& name) {
    // Example: "Galaxy.veltro" ends in seven bytes that match ".Veltro" when case is ignored,
    // giving "Galaxy"; a name shorter than seven bytes is returned unchanged.
    constexpr std::string_view extension = ".Veltro";
    if (name.size() >= extension.size()) {
        const std::string tail = name.substr(name.size() - extension.size());
        if (codepage::equalsIgnoreCaseUtf8(tail, extension)) return name.substr(0, name.size() - extension.size());
    }
    return name;
}

// Example: "\scripts\a.py" gives "a.py"; text without a backslash is returned whole.
std::string fileNameOf(const std::string& targetPath) {
    const std::size_t slash = targetPath.rfind('\\');
    return slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
}

} // namespace

// An extract error, a package whose cut broke off, or any failed file makes the install
// incomplete; files the user chose to skip do not.
bool InstallSummary::everythingInstalled() const {
    if (extractError) return false;
    for (const PackageOutcome& package : packages) {
        if (!package.cutCompleted || package.filesFailed > 0) return false;
    }
    return true;
}

PackageInstaller::PackageInstaller(InstallerSetup setup, InstallerHost& host)
    : setup_(std::move(setup)), host_(host) {
    messageBox_ = [this](const std::string& text, const std::string& title, MessageBoxIcon icon) {
        host_.messageBox(text, title, icon);
    };
    // Without an injected registrar, a ShipTables over the game and program folders is captured by
    // value, and its messages are passed on to the host's say.
    if (!setup_.registerShip) {
        ShipTables tables{setup_.gamePath, setup_.programFolder, kVersionLabel,
                          [this](const std::string& message, const std::string& kind) { host_.say(message, kind); }};
        setup_.registerShip = [tables](const std::string& id, const std::string& mode) {
            return registerShip(tables, id, mode);
        };
    }
}

PackageInstaller::~PackageInstaller() = default;

void PackageInstaller::sound(const char* file, std::uint32_t flags) {
    host_.playSound(setup_.programFolder + "\\Sfx\\" + file, flags | effects::SND_FILENAME);
}

// Unselected entries still call entryDone, so progress follows the whole list. lastAnswer_ is
// cleared after every entry, so an "All" answer covers one package only. Any std::exception stops
// the loop, sets extractError, and leaves the started package with cutCompleted false.
InstallSummary PackageInstaller::InstallSelectedPackages(const std::vector<PackageListEntry>& entries) {
    InstallSummary summary;
    // Folder listings are trusted only for one install: the user may change the disk between two.
    resolver_ = std::make_unique<NativePathResolver>();
    ensuredFolders_.clear();
    lastAnswer_.clear();
    try {
        for (const PackageListEntry& entry : entries) {
            if (entry.selected) {
                summary.packages.push_back({entry.folder + "\\" + entry.name});
                installPackage(entry, entries.size(), summary.packages.back());
            }
            host_.entryDone();
            lastAnswer_.clear();
        }
    } catch (const std::exception&) {
        // A broken package, or a file system we cannot reach: the rest is not installed.
        summary.extractError = true;
        host_.say(kExtractError, "Critical");
    }
    // Runs after success and after the extract error alike.
    host_.hideProgress();
    host_.rereadLists();
    // Dropping the resolver makes later CreateTargetFolders calls stop caching.
    resolver_.reset();
    return summary;
}

void PackageInstaller::installPackage(const PackageListEntry& entry, std::size_t listSize, PackageOutcome& outcome) {
    sound("CommandBeep.wav", effects::SND_SYNC);
    sound("Scroll.wav", effects::SND_ASYNC | effects::SND_LOOP);
    const std::string path = entry.folder + "\\" + entry.name;
    host_.showProgress(path);
    // The maximum starts at the list size plus one; ReadProgress then lets the reader replace both
    // maximum and value while it reads the file.
    host_.setProgressMaximum(static_cast<std::int64_t>(listSize) + 1);
    host_.setProgressValue(1);

    const ReadProgress progress{[this](std::int64_t maximum) { host_.setProgressMaximum(maximum); },
                                [this](std::int64_t value) { host_.setProgressValue(value); }};
    const std::string text = ReadPackageFile(path, setup_.readChunkSize, &progress);
    sound("BackgroundBeep.wav", effects::SND_ASYNC);

    PackageCutter cutter(text);
    // Each pair is handled on its own: a refused entry counts one failure and the loop goes on
    // with the next pair.
    while (auto pair = cutter.next()) {
        if (auto reason = refusalReason(*pair)) {
            host_.say(refusalMessage(*pair, *reason), "Critical");
            ++outcome.filesFailed;
        } else if (pair->isShipTable) {
            installShipTable(*pair, outcome);
        } else {
            installGameFile(*pair, outcome);
        }
    }
    // Reached only when the cutter ran out without throwing.
    outcome.cutCompleted = true;

    const std::string title = packageTitle(entry.name);
    if (outcome.filesFailed == 0) {
        host_.say("Veltro \"" + title + "\" has been installed into your Game!", "Information");
    } else {
        // Example: two failures give "...was only partly installed into your Game: 2 files could
        // not be installed!".
        host_.say("Veltro \"" + title + "\" was only partly installed into your Game: " +
                      std::to_string(outcome.filesFailed) + (outcome.filesFailed == 1 ? " file" : " files") +
                      " could not be installed!",
                  "Critical");
    }
}

// The ship counts as installed only if the table file was written and registration finally answers
// Added; any other combination counts one failed file.
void PackageInstaller::installShipTable(const PackageEntry& entry, PackageOutcome& outcome) {
    const bool written = WriteTextFile(setup_.programFolder + entry.targetPath, entry.content, messageBox_, *resolver_);
    ShipRegistration result = setup_.registerShip(entry.shipId, "Add");
    // A ship installed before has just had its old entries taken out; add them from the new table.
    if (result == ShipRegistration::Removed) result = setup_.registerShip(entry.shipId, "Add");
    if (written && result == ShipRegistration::Added) {
        ++outcome.filesWritten;
        ++outcome.shipsRegistered;
    } else {
        ++outcome.filesFailed;
    }
}

void PackageInstaller::installGameFile(const PackageEntry& entry, PackageOutcome& outcome) {
    // Every folder along the target's path is ensured first; folders that already exist are left
    // as they are.
    CreateTargetFolders(entry.targetPath);
    const std::string path = setup_.gamePath + entry.targetPath;
    const fs::path target = resolver_->resolve(path);
    // Only a file counts as existing, as CheckFile has it; the resolved path is checked
    // directly because going through the text again would list the folder once per file.
    std::error_code ec;
    const bool exists = fs::is_regular_file(target, ec);

    // Once the user answers All, no further questions come within this package. Any answer other
    // than Yes or All skips the file.
    if (lastAnswer_ != "All" && exists) {
        lastAnswer_ = host_.ask("File " + fileNameOf(entry.targetPath) + " already exists!!!  Would you like to Overwrite???",
                                "Warning");
        if (lastAnswer_ != "Yes" && lastAnswer_ != "All") {
            ++outcome.filesSkipped;
            return;
        }
    }
    // Only an existing file has its attributes cleared before it is overwritten.
    if (exists) ClearFileAttributes(target.string());
    if (WriteTextFile(path, entry.content, messageBox_, *resolver_)) {
        ++outcome.filesWritten;
    } else {
        ++outcome.filesFailed;
    }
}

void PackageInstaller::CreateTargetFolders(const std::string& targetPath) {
    // Within an install, folders made once are not made again; outside one nothing is cached.
    const bool installing = resolver_ != nullptr;
    NativePathResolver ownResolver;
    NativePathResolver& resolver = installing ? *resolver_ : ownResolver;
    // Example: target "\a\b\c.py" makes gamePath + "\a\" and then gamePath + "\a\b\". The
    // backslash at index 0 is skipped, and the text after the last backslash is never made into a
    // folder.
    for (std::size_t k = 1; k < targetPath.size(); ++k) {
        if (targetPath[k] != '\\') continue;
        std::string folder = setup_.gamePath + targetPath.substr(0, k + 1);
        if (installing && ensuredFolders_.count(folder)) continue;
        const fs::path native = resolver.resolve(folder);
        std::error_code ec;
        // Only a folder that was actually created is remembered by the resolver; an existing
        // folder or a failure is passed over through ec.
        if (fs::create_directory(native, ec)) resolver.remember(native);
        if (installing) ensuredFolders_.insert(std::move(folder));
    }
}

} // namespace veltro::install
