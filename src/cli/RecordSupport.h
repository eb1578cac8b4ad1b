#pragma once

#include "cli/Folders.h"
#include "install/records/InstalledVeltros.h"

#include <string>

// What the commands on installs (list, uninstall, disable, enable, profile) share.
namespace veltro::cli {

// The installs of the game the options name; waits and recoveries are told on the error stream.
install::GameInstalledVeltros serviceFor(Folders& folders);

// Tells what an undo of `name` kept, left or could not finish; true when it left nothing behind.
// `changedSince` learns whether the player had changed anything (what --force is for).
bool reportUndo(const std::string& name, const install::UninstallOutcome& outcome, bool& changedSince);

} // namespace veltro::cli
