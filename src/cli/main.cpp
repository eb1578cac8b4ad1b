#include "cli/Commands.h"

#include "install/ShipRegistration.h"
#include "platform/Error.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    CLI::App app{"veltro: install Veltro packages into Star Trek: Bridge Commander and edit its TGL string tables"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("veltro ") + VELTRO_VERSION + " (" + veltro::install::kVersionLabel + ")");
    veltro::cli::registerCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    try {
        return veltro::cli::runSelected(app);
    } catch (const veltro::Error& e) {
        std::cerr << e.source() << ": " << e.description() << '\n';
        return 1;
    }
}
