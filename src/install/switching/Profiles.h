#pragma once

#include "install/switching/Switching.h"

#include <functional>

#include <optional>
#include <string>
#include <vector>

// Sets of mods to switch between: a profile names the installs that were enabled when it was
// saved, in their install order, and is kept in <game>\Veltro\profiles\<name>.json. Using one
// disables what is enabled and not in it and enables what is, in the order that gives the game
// the bytes it had when the profile was saved. A switch is a run of sessions, each one disable
// or enable: a kill leaves the game as `list` tells it, and using the profile again finishes.
namespace veltro::install {

// Stands for the game with every install disabled; it is never saved.
inline constexpr const char* kNoProfile = "none";

struct Profile {
    std::string name;
    std::vector<std::string> enabled;  // in install order
};

// The names of the enabled installs, oldest first.
std::vector<std::string> enabledInstalls(const GameSession& session);

// Raises veltro::Error when the name cannot name a profile or the file cannot be written.
Profile saveProfile(GameSession& session, const std::string& name);
// The saved profiles by name (without "none").
std::vector<Profile> savedProfiles(GameSession& session);
// The profile of that name (any case), "none" too; nothing when there is none. Raises
// veltro::Error when its file is damaged.
std::optional<Profile> findProfile(GameSession& session, const std::string& name);
// False when there was no such profile.
bool deleteProfile(GameSession& session, const std::string& name);

// One switch on the way to a profile.
struct ProfileStep {
    std::string name;
    bool enable = false;
};
// The next switch that takes the game from the installs enabled now (in their order) to the
// profile's, or nothing when it is there: what is enabled after the longest start both share goes
// first, latest first; then what the profile has after that start is enabled, in its order.
std::optional<ProfileStep> nextProfileStep(const std::vector<std::string>& enabledNow, const std::vector<std::string>& wanted);

// One switch made on the way, and what it did.
struct ProfileSwitch {
    ProfileStep step;
    DisableOutcome disabled;  // step.enable false
    EnableOutcome enabled;    // step.enable true
};

// Switches the game until it has the profile's set, each switch in a session of its own (so a
// kill between two leaves a game `list` tells truly, and using the profile again carries on).
// `onSwitch` hears each switch as it is made; `onWait` as GameSession has it. Returns the names
// the profile keeps that are neither installed nor disabled any more (left out). Raises
// veltro::Error when there is no such profile or a switch fails (the switches before it stand).
std::vector<std::string> useProfile(const GameFolders& folders, const std::string& name, InstallerHost& host,
                                    const std::function<void(const ProfileSwitch&)>& onSwitch,
                                    const std::function<void()>& onWait = {});

// A Veltro the profile keeps that is neither installed nor disabled any more.
std::string profileLeftOutMessage(const std::string& veltro, const std::string& profile);

} // namespace veltro::install
