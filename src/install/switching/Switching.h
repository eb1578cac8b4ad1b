#pragma once

#include "install/apply/InstallerHost.h"
#include "install/records/GameSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Switching an install off and on without its source. A disable undoes the install as an
// uninstall does, after keeping what it had written in <game>\Veltro\disabled\<name>\: its record
// (record.json, with what stood at each of its files once it was undone), its game files below
// game\ and its ship tables below ShipTGLs\ (the layout a mod's folder has). An enable installs
// it again from there: every change of the record made again in its order, so that the game is
// byte for byte as before the disable when nothing changed in between. The kept copy lies in the
// game folder, which other programs can write: it is read as untrusted input, as records are.
namespace veltro::install {

// A disabled install as its kept copy tells it.
struct DisabledInstall {
    std::string name;          // the kept copy's folder name
    InstallRecord record;      // its record (empty when damaged)
    std::uint64_t keptBytes = 0;
    std::optional<std::string> damage;  // why the kept copy cannot be used; one plain sentence
};

// The kept copies in the game, by name.
std::vector<DisabledInstall> disabledInstalls(GameSession& session);

struct DisableOutcome {
    UninstallOutcome undone;
    std::vector<std::string> notKept;  // files the player changed since the install: nothing of theirs to keep
    std::uint64_t keptBytes = 0;
    std::string keptFolder;            // where the copy lies, as the program's path text
};

// Keeps what the installed record `name` wrote, then undoes it. Raises veltro::Error, with
// nothing undone, when there is no such install, or the copy cannot be made (the disk has no
// room for it, a file cannot be read).
DisableOutcome disableInstall(GameSession& session, const std::string& name);

struct EnableOutcome {
    std::size_t filesWritten = 0;
    std::size_t filesSkipped = 0;  // the player kept the file that stands there
};

// Installs the kept copy of `name` again and drops the copy. A file that stands where the
// install writes and is neither what stood there after the disable nor what would be written
// is asked about (the install's overwrite question). Raises veltro::Error, with nothing
// written, when there is no kept copy or it is damaged (a path out of its folder, a file that is
// not what its record says); a write that fails takes back what the enable wrote.
EnableOutcome enableInstall(GameSession& session, const std::string& name, InstallerHost& host);

// Takes a disabled install out for good: its kept copy goes. False when there is none.
bool removeDisabled(GameSession& session, const std::string& name);

// The texts the command line and the screen tell.
std::string disabledMessage(const std::string& name);  // Veltro "<name>" has been disabled; ...
std::string enabledMessage(const std::string& name);   // Veltro "<name>" has been enabled again!
std::string notKeptMessage(const std::string& name, const std::string& path);
// "2.4 MB": a size as the list shows it.
std::string sizeText(std::uint64_t bytes);

} // namespace veltro::install
