#include "helpers/Win32Helpers.h"

#include "platform/Error.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

using namespace veltro;

namespace {

const char* const kKey = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.0";

void writeValues() {
    test::writeSystemReg(
        "[Software\\\\Wow6432Node\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.0] 1700000000\n"
        "#time=1d9f0e8c0c2a1b4\n"
        "\"Terminated\"=\"text\"\n"
        "\"Unterminated\"=hex(1):77,00,68,00,6f,00,6c,00,65,00\n"
        "\"EmbeddedNul\"=hex(1):61,00,00,00,62,00,00,00\n"
        "\"Empty\"=\"\"\n"
        "\"Dword\"=dword:00000005\n"
        "\"Expand\"=str(2):\"%SystemRoot%\"\n"
        "\"BinaryMinusOne\"=hex:ff,ff\n"
        "\"Binary4660\"=hex:34,12,99,99\n"
        "\"BinaryOneByte\"=hex:05\n"
        "\"BinaryEmpty\"=hex:\n"
        "\"BinaryTooLong\"=hex:01,02,03,04,05\n");
}

} // namespace

TEST(RegistryHelpers, ValuesReadAsTextByType) {
    writeValues();
    struct Case { const char* value; std::string text; };
    const Case cases[] = {
        {"Terminated", "text"},       {"TERMINATED", "text"},     {"Unterminated", "whole"},
        {"EmbeddedNul", "a"},         {"Empty", ""},              {"Dword", ""},
        {"Expand", ""},               {"BinaryMinusOne", "-1"},   {"Binary4660", "4660"},
        {"BinaryOneByte", "5"},       {"BinaryEmpty", "0"},       {"Missing", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper_RegReadString(win32::kHkeyLocalMachine, kKey, c.value), c.text) << c.value;
    }
}

TEST(RegistryHelpers, FailuresRaiseTheirSourceAndDescription) {
    writeValues();
    struct Case { std::string key, value, source, description; };
    const std::string missing = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V9.9";
    const Case cases[] = {
        {missing, "INSTALLPATH", "helper_RegReadString",
         "Error opening registry path '" + missing + "'!  Error: The system cannot find the file specified.\r\n"},
        {kKey, "BinaryTooLong", "helper_QueryRegStringValue",
         "Registry query error!  Error: More data is available.\r\n"},
    };
    for (const auto& c : cases) {
        try {
            helper_RegReadString(win32::kHkeyLocalMachine, c.key, c.value);
            ADD_FAILURE() << c.key << " " << c.value << ": nothing raised";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 0x80040000u);
            EXPECT_EQ(e.source(), c.source);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST(RegistryHelpers, AValueThatCannotBeFoundReadsEmpty) {
    // A value that cannot be found (here: no such key handle) reads as empty, without an error.
    EXPECT_EQ(helper_QueryRegStringValue(0xBAD, "INSTALLPATH"), "");
}
