#pragma once

#include "install/InstallerHost.h"

#include <array>
#include <string>
#include <string_view>

// The game's plugin framework, Foundation: checking that it is there, installing it from the
// program's own copy, and moving plugins of the old layout into the current one. Start-up runs
// these steps; each stands on its own.
namespace veltro::install {

struct FrameworkSetup {
    std::string gamePath;
    std::string programFolder;  // holds Foundation and Sfx
    std::string versionLabel = "BETA v1.3";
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

// Offers to install the framework when its marker file is missing. Every step's failure is
// ignored. "Foundation System has been installed!!!" is said only when every file of the
// program's copy arrived and the marker exists; otherwise a critical message names what failed.
void PluginFrameworkCheck(const FrameworkSetup& setup, InstallerHost& host);

// Clears the attributes of the framework's game scripts (".py") and deletes their compiled
// twins (".pyc"), so the copy can replace them. Never fails.
void PrepareFoundationScripts(const std::string& gamePath);

// Runs UpgradePluginLayout when the old layout's marker file exists; raises what it raises.
void RunUpgradeCheck(const FrameworkSetup& setup, InstallerHost& host);

// Moves old-layout plugins into scripts\Custom\Ships and scripts\Custom\AutoLoad and removes the
// old folders; shows "Veltro <version> has upgraded your files!" at the end. Stops at the first
// failing step and raises veltro::Error ("UpgradePluginLayout"); what was moved stays moved.
void UpgradePluginLayout(const FrameworkSetup& setup, InstallerHost& host);

} // namespace veltro::install
