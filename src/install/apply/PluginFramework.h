#pragma once

#include "install/apply/InstallerHost.h"
#include "platform/ProgramPath.h"
#include "platform/ProgramVersion.h"

#include <array>
#include <string>
#include <string_view>

// The game's plugin framework, Foundation: checking that it is there, installing it from the
// program's own copy, and moving plugins of the old layout into the current one. Start-up runs
// these steps; each stands on its own, takes the game's lock for its changes and records them,
// so that they can be undone like a package.
namespace veltro::install {

struct FrameworkSetup {
    std::string gamePath;
    ProgramFolders program;  // Sfx and our Foundation copy; a player's own copy may lie in the writable one
    std::string versionLabel = kVersionLabel;
};

inline constexpr const char* kFrameworkMarker = "\\scripts\\Custom\\FoundationConfig.py";
// The framework's game scripts, without extension: each stands for a ".py" and its compiled
// ".pyc". Their case is the game's own.
inline constexpr std::array<std::string_view, 16> kFrameworkScripts = {
    "\\scripts\\Foundation",
    "\\scripts\\FoundationMenu",
    "\\scripts\\LoadBridge",
    "\\scripts\\loadspacehelper",
    "\\scripts\\LoadTacticalSounds",
    "\\scripts\\Registry",
    "\\scripts\\StaticDefs",
    "\\scripts\\Icons\\ShipIcons",
    "\\scripts\\QuickBattle\\QuickBattle",
    "\\scripts\\Tactical\\Interface\\ShieldsDisplay",
    "\\scripts\\Tactical\\Interface\\WeaponsDisplay",
    "\\scripts\\MainMenu\\mainmenu",
    "\\scripts\\Custom\\FoundationConfig",
    "\\scripts\\AI\\FoundationAI",
    "\\scripts\\AI\\Compound\\BasicAttack",
    "\\scripts\\Systems\\FoundationUtils",
};

inline constexpr const char* kOldLayoutMarker = "\\scripts\\Plugins\\Custom\\Custom.py";

// The names the install records of these steps carry. A second upgrade gets a number ("Plugin
// layout upgrade 2"): it does not take the place of the first, which moved other files.
inline constexpr const char* kFrameworkRecord = "Foundation";
inline constexpr const char* kUpgradeRecord = "Plugin layout upgrade";

// The line every placeholder script of our build's stand-in framework carries. A copy holding
// one is never installed into a game: the placeholders would replace the game's own scripts.
inline constexpr std::string_view kPlaceholderLine = "VELTRO_PLACEHOLDER = 1";

enum class FrameworkCopy {
    Missing,       // no Foundation folder with the framework's marker file in the program folder
    Placeholders,  // our build's stand-in: for tests and the stand-in game only
    Real,
};
// What the Foundation folder inside `folder` holds.
FrameworkCopy frameworkCopyIn(const std::string& folder);
// The folder whose Foundation copy is offered: the writable folder's when a real framework was
// put there (an installed program's data cannot be changed by the player), else the data
// folder's.
std::string frameworkSourceFolder(const ProgramFolders& program);

// When the framework's marker file is missing: with a real copy (frameworkSourceFolder), offers to
// install it (recorded as "Foundation"); without one, says where a real copy belongs: the
// writable folder's Foundation. Every
// step's failure is ignored. "Foundation System has been installed!!!" is said only when every
// file of the copy arrived; otherwise a critical message names what failed.
void PluginFrameworkCheck(const FrameworkSetup& setup, InstallerHost& host);

// Runs UpgradePluginLayout when the old layout's marker file exists; raises what it raises.
void RunUpgradeCheck(const FrameworkSetup& setup, InstallerHost& host);

// Moves old-layout plugins into scripts\Custom\Ships and scripts\Custom\AutoLoad and removes the
// old folders, recorded as "Plugin layout upgrade"; shows "Veltro <version> has upgraded your
// files!" at the end. Stops at the first failing step and raises veltro::Error
// ("UpgradePluginLayout"); what was moved stays moved, and recorded.
void UpgradePluginLayout(const FrameworkSetup& setup, InstallerHost& host);

} // namespace veltro::install
