/*
 * Adds the "pack" and "unpack" subcommands, which turn a folder into a package and a package back
 * into a folder. Options are parsed into function-local statics, and the action lambdas read them
 * only once their subcommand runs. pack hands the folder to install::packFolder and prints each
 * warning and refusal on the error output. It then either prints a count summary or says that
 * nothing was written. unpack hands the package to install::unpackPackage. Both return 0 on
 * success and 1 on any failure they catch.
 */
#include "cli/Commands.h"
#include "cli/TerminalHost.h"

#include "install/apply/ShipRegistration.h"
#include "install/plan/SafeTarget.h"
#include "install/source/PackageFolder.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/ProgramVersion.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

// For the people who make packages: a folder into a package and a package into a folder.
namespace veltro::cli {
namespace {

namespace fs = std::filesystem;

// Built from the version constants; it is the header used when --header is not given, and it is
// also shown as the default in the help text.
std::string defaultHeader() {
    return std::string("Made with veltro ") + kVersionNumber + " (Veltro Installer " + kVersionLabel + ")";
}

// Returns 1 when the write throws or when packFolder refuses, and 0 only after a package was
// written.
int pack(const std::string& folder, const std::string& output, const std::optional<std::string>& header, bool strict) {
    install::PackResult result;
    try {
        // value_or evaluates defaultHeader() even when a header was given; only the chosen text
        // reaches packFolder.
        result = install::packFolder(fs::path(folder), fs::path(output), {header.value_or(defaultHeader()), strict});
    } catch (const std::system_error& e) {
        // Only std::system_error is caught here; any other exception leaves this function and
        // reaches whatever runs the action.
        std::cerr << terminalLine("The package " + output + " cannot be written: " + e.code().message() + ".") << '\n';
        return 1;
    }
    for (const std::string& warning : result.warnings) std::cerr << terminalLine("Warning: " + warning) << '\n';
    // Refusals are printed as they come, with no prefix, so the count line below can point back at
    // them.
    for (const std::string& refusal : result.refusals) std::cerr << terminalLine(refusal) << '\n';
    if (!result.packed()) {
        // The count follows the number of refusals, e.g. one refusal gives "1 problem above." and
        // three give "3 problems above.".
        std::cerr << terminalLine("Nothing was written: " + std::to_string(result.refusals.size()) +
                                  (result.refusals.size() == 1 ? " problem" : " problems") + " above.")
                  << '\n';
        return 1;
    }
    // The output path comes straight from the command line, so the summary passes through
    // printableName like the other printed lines.
    std::cout << install::printableName("Packed " + std::to_string(result.files) + (result.files == 1 ? " file" : " files") +
                                        " and " + std::to_string(result.shipTables) +
                                        (result.shipTables == 1 ? " ship table" : " ship tables") + " into " + output + " (" +
                                        std::to_string(result.bytes) + " bytes).")
              << "\n";
    return 0;
}

int unpack(const std::string& package, const std::string& folder) {
    install::UnpackResult result;
    try {
        // Only veltro's Error is caught here, and its description becomes the one error line.
        result = install::unpackPackage(package, fs::path(folder));
    } catch (const Error& e) {
        std::cerr << terminalLine(e.description()) << '\n';
        return 1;
    }
    for (const std::string& warning : result.warnings) std::cerr << terminalLine("Warning: " + warning) << '\n';
    std::cout << install::printableName("Unpacked " + std::to_string(result.files) + (result.files == 1 ? " file" : " files") +
                                        " and " + std::to_string(result.shipTables) +
                                        (result.shipTables == 1 ? " ship table" : " ship tables") + " into " + folder + ".")
              << "\n";
    return 0;
}

} // namespace

// The option variables are static because the action lambdas capture nothing and run after this
// function has returned, so they must outlive it.
void addPackCommands(CLI::App& app) {
    static std::string packFolder, packOutput;
    static std::optional<std::string> packHeader;
    static bool packStrict = false;
    auto* packCommand = app.add_subcommand("pack", "Make a package of a folder that mirrors the game folder (ShipTGLs\\*.TGL are ship tables)");
    packCommand->add_option("FOLDER", packFolder, "The folder to pack")->required();
    packCommand->add_option("-o,--output", packOutput, "The package to write (.Veltro); replaced all at once")->required();
    // default_str only sets the text shown in help; without --header, packHeader stays empty and
    // pack fills in defaultHeader() itself.
    packCommand->add_option("--header", packHeader, "The package's header text (no empty line)")
        ->default_str("\"" + defaultHeader() + "\"");
    packCommand->add_flag("--strict", packStrict, "Refuse files that do not end in CR LF instead of warning");
    setAction(packCommand, [] { return pack(packFolder, packOutput, packHeader, packStrict); });

    static std::string unpackPackage, unpackFolder;
    auto* unpackCommand = app.add_subcommand("unpack", "Write a package's files into a new or empty folder, ship tables into its ShipTGLs");
    unpackCommand->add_option("PACKAGE", unpackPackage, "The package file (.Veltro)")->required();
    unpackCommand->add_option("DIR", unpackFolder, "The folder to write into (new or empty)")->required();
    setAction(unpackCommand, [] { return unpack(unpackPackage, unpackFolder); });
}

} // namespace veltro::cli
