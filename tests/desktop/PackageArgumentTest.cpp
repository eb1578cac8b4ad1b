/*
 * Tests packagePathFromCommandLine, which turns the command-line tail from a shell or desktop
 * launcher into a local package path. Outer quotes and surrounding spaces are dropped, plain paths
 * pass through unchanged, and file URIs are decoded into paths. Addresses that are not local, or
 * not valid, raise veltro::Error. commandLineTail is checked with it, so an argument that arrives
 * separately is quoted and then read back whole.
 */
#include "app/PackageArgument.h"
#include "app/Startup.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

using veltro::app::packagePathFromCommandLine;

// For URIs, the scheme and the localhost host match in any case, %XX escapes decode in upper or
// lower case, the query and fragment are dropped, and the single-slash form file:/ is accepted.
TEST(PackageArgument, TheShellsFormsBecomeThePackagePath) {
    struct Case {
        std::string commandLine, path;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        // The Windows shell's open command: the long path in double quotes.
        {"\"C:\\Games\\My Mods\\Galaxy Class.Veltro\"", "C:\\Games\\My Mods\\Galaxy Class.Veltro"},
        {"  \"C:\\Mods\\Ship.Veltro\" ", "C:\\Mods\\Ship.Veltro"},
        // A Linux desktop's %f: a plain path.
        {"/home/kirk/Mods/Ship.Veltro", "/home/kirk/Mods/Ship.Veltro"},
        {"relative/Ship.Veltro", "relative/Ship.Veltro"},
        // A drive letter is not an address.
        {"C:\\Mods\\Ship.Veltro", "C:\\Mods\\Ship.Veltro"},
        // A launcher handing over a URI.
        {"file:///home/kirk/My%20Mods/Ship%231.Veltro", "/home/kirk/My Mods/Ship#1.Veltro"},
        {"file://localhost/home/kirk/Ship.Veltro", "/home/kirk/Ship.Veltro"},
        {"FILE://LocalHost/tmp/%c3%a9t%C3%A9.Veltro", "/tmp/\xc3\xa9t\xc3\xa9.Veltro"},
        {"file:/tmp/Ship.Veltro", "/tmp/Ship.Veltro"},
        {"\"file:///tmp/Ship.Veltro\"", "/tmp/Ship.Veltro"},
        {"file:///tmp/Ship.Veltro?query#fragment", "/tmp/Ship.Veltro"},
        {"file:///tmp/100%25.Veltro", "/tmp/100%.Veltro"},
        // Only a URI is decoded: a plain name keeps its percent signs.
        {"/tmp/100%25.Veltro", "/tmp/100%25.Veltro"},
    };
    for (const auto& c : cases) EXPECT_EQ(packagePathFromCommandLine(c.commandLine), c.path) << c.commandLine;
}

TEST(PackageArgument, WhatOnLinuxArrivesAsSeparateArgumentsComesOutWhole) {
    const std::string commandLine = veltro::app::commandLineTail({"/home/kirk/My Mods/Ship.Veltro"});
    EXPECT_EQ(commandLine, "\"/home/kirk/My Mods/Ship.Veltro\"");
    EXPECT_EQ(packagePathFromCommandLine(commandLine), "/home/kirk/My Mods/Ship.Veltro");
}

// Every case must throw. The description quotes the text as given, minus its outer quotes. A host
// other than localhost, including one that only starts with it, or any other scheme counts as not
// local. A missing path, a truncated or non-hex escape, an encoded NUL and an encoded slash count
// as invalid.
TEST(PackageArgument, AddressesOfNoLocalFileAreRefusedByName) {
    struct Case {
        std::string commandLine, description;
    };
    const Case cases[] = {
        {"file://starbase/share/Ship.Veltro",
         "The package \"file://starbase/share/Ship.Veltro\" is not a file on this computer."},
        {"file://localhost.example/x.Veltro",
         "The package \"file://localhost.example/x.Veltro\" is not a file on this computer."},
        {"\"https://example.org/Ship.Veltro\"",
         "The package \"https://example.org/Ship.Veltro\" is not a file on this computer."},
        {"smb://server/Ship.Veltro", "The package \"smb://server/Ship.Veltro\" is not a file on this computer."},
        {"file://localhost", "The package \"file://localhost\" is not a valid file address."},
        {"file:///tmp/bad%2", "The package \"file:///tmp/bad%2\" is not a valid file address."},
        {"file:///tmp/bad%zz.Veltro", "The package \"file:///tmp/bad%zz.Veltro\" is not a valid file address."},
        {"file:///tmp/nul%00.Veltro", "The package \"file:///tmp/nul%00.Veltro\" is not a valid file address."},
        {"file:///tmp/..%2F..%2Fetc", "The package \"file:///tmp/..%2F..%2Fetc\" is not a valid file address."},
    };
    for (const auto& c : cases) {
        try {
            packagePathFromCommandLine(c.commandLine);
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
            ADD_FAILURE() << c.commandLine << ": nothing raised";
        } catch (const veltro::Error& e) {
            EXPECT_EQ(e.source(), "PackagePathFromCommandLine") << c.commandLine;
            EXPECT_EQ(e.description(), c.description);
            EXPECT_EQ(e.number(), veltro::kAppErrorNumber);
        }
    }
}
