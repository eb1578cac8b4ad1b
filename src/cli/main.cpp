#include "cli/Commands.h"
#include "cli/TerminalHost.h"

#include "install/ShipRegistration.h"
#include "platform/Error.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    CLI::App app{"veltro: install Veltro packages into Star Trek: Bridge Commander and edit its TGL string tables", "veltro"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("veltro ") + VELTRO_VERSION + " (" + veltro::install::kVersionLabel + ")");
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return veltro::cli::terminalLine(e.what()) + "\nRun with --help for more information.\n";
    });
    veltro::cli::registerCommands(app);
    if (argc < 2) {
        // Nothing asked for: what can be asked for, as a usage error.
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(argc, argv);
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
