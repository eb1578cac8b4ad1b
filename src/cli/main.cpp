#include "cli/Commands.h"
#include "cli/TerminalHost.h"

#include "install/apply/ShipRegistration.h"
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ProgramVersion.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    veltro::useBinaryStandardStreams();
    veltro::tuneForManyFiles();
    // UTF-8 texts on every system; CLI11 reads them as they are.
    std::vector<std::string> arguments = veltro::commandLineArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    CLI::App app{"veltro: install Veltro packages into Star Trek: Bridge Commander and edit its TGL string tables", "veltro"};
    app.require_subcommand(1);
    // A path such as "/games/BC" is an argument, never an option, on every system.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("veltro ") + veltro::kVersionNumber + " (" + veltro::kVersionLabel + ")");
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return veltro::cli::terminalLine(e.what()) + "\nRun with --help for more information.\n";
    });
    veltro::cli::registerCommands(app);
    if (pointers.size() < 2) {
        // Nothing asked for: what can be asked for, as a usage error.
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    try {
        return veltro::cli::runSelected(app);
    } catch (const veltro::Error& e) {
        // The command's own errors carry its name already.
        const bool own = e.source() == "veltro";
        std::cerr << veltro::cli::terminalLine(own ? e.description() : e.source() + ": " + e.description()) << '\n';
        return 1;
    }
}
