#pragma once

#include <CLI/CLI.hpp>

#include <functional>

namespace veltro::cli {

// Each command group lives in its own file and adds its subcommands here. A subcommand's
// callback returns the exit status; a raised veltro::Error becomes "source: description" on
// stderr with status 1, usage errors give status 2.
using Action = std::function<int()>;

void registerCommands(CLI::App& app);
int runSelected(const CLI::App& app);

// Attaches the action that runs when `command` was chosen on the command line.
void setAction(CLI::App* command, Action action);

// The registration functions of the command groups.
void addGameCommands(CLI::App& app);
void addInstallCommands(CLI::App& app);
void addPackCommands(CLI::App& app);
void addRecordCommands(CLI::App& app);
void addSwitchCommands(CLI::App& app);
void addTglCommands(CLI::App& app);

} // namespace veltro::cli
