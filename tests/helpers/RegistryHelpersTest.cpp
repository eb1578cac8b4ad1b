/*
 * Checks how helper_RegReadString turns registry values into text and how it reports failures.
 * writeValues stores eleven values of different types and byte layouts under kKey. On Windows it
 * writes them through the registry API, and elsewhere as Wine registry text. The first two tests
 * call it before reading, and the last test reads through a handle that was never opened.
 */
#include "helpers/Win32Helpers.h"

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace veltro;

namespace {

// This is the path the helpers are given. The Wine text stores the values under
// Software\Wow6432Node\..., and the reads still find them through this path.
const char* const kKey = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.0";

// Where the values are read from: the Wine prefix's HKEY_LOCAL_MACHINE on Linux; on Windows the
// run's own HKEY_CURRENT_USER (a key under Software\Veltro Installer Test), as no test writes the
// machine's registry there.
#ifdef _WIN32
const win32::RegistryKey kHive = win32::kHkeyCurrentUser;
#else
const win32::RegistryKey kHive = win32::kHkeyLocalMachine;
#endif

void writeValues() {
#ifdef _WIN32
    // The same values, byte for byte as the registry holds them (strings in UTF-16).
    const auto utf16 = [](std::string_view ascii) {
        std::string bytes;
        // Widens each ASCII byte to a little-endian UTF-16 unit, so "ab" becomes 'a', 0, 'b', 0.
        for (const char c : ascii) bytes += {c, '\0'};
        return bytes;
    };
    struct Value { const wchar_t* name; DWORD type; std::string data; };
    // Terminators are explicit: Terminated ends in a UTF-16 NUL (10 bytes), Unterminated has none,
    // EmbeddedNul is 'a', NUL, 'b', NUL (8 bytes) and Empty is one NUL (2 bytes).
    const Value values[] = {
        {L"Terminated", REG_SZ, utf16(std::string("text\0", 5))},
        {L"Unterminated", REG_SZ, utf16("whole")},
        {L"EmbeddedNul", REG_SZ, utf16(std::string("a\0b\0", 4))},
        {L"Empty", REG_SZ, utf16(std::string("\0", 1))},
        {L"Dword", REG_DWORD, std::string("\x05\0\0\0", 4)},
        {L"Expand", REG_EXPAND_SZ, utf16(std::string("%SystemRoot%\0", 13))},
        {L"BinaryMinusOne", REG_BINARY, "\xff\xff"},
        {L"Binary4660", REG_BINARY, "\x34\x12\x99\x99"},
        {L"BinaryOneByte", REG_BINARY, "\x05"},
        {L"BinaryEmpty", REG_BINARY, ""},
        {L"BinaryTooLong", REG_BINARY, "\x01\x02\x03\x04\x05"},
    };
    win32::RegistryKey key = 0;
    ASSERT_EQ(win32::regCreateKey(kHive, kKey, key), win32::kErrorSuccess);
    for (const Value& value : values) {
        ASSERT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(key), value.name, 0, value.type,
                                 reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
    }
    win32::regCloseKey(key);
#else
    // Wine registry text. hex(1) keeps raw REG_SZ bytes, so Unterminated and EmbeddedNul match the
    // Windows branch byte for byte.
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
#endif
}

} // namespace

TEST(RegistryHelpers, ValuesReadAsTextByType) {
    writeValues();
    struct Case { const char* value; std::string text; };
    // Strings read up to their first NUL, and value names match in any case. Dword and Expand read
    // empty. Binary bytes become a decimal number: ff ff gives -1, and 34 12 99 99 gives 4660,
    // which is 0x1234 from the first two bytes.
    const Case cases[] = {
        {"Terminated", "text"},       {"TERMINATED", "text"},     {"Unterminated", "whole"},
        {"EmbeddedNul", "a"},         {"Empty", ""},              {"Dword", ""},
        {"Expand", ""},               {"BinaryMinusOne", "-1"},   {"Binary4660", "4660"},
        {"BinaryOneByte", "5"},       {"BinaryEmpty", "0"},       {"Missing", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper_RegReadString(kHive, kKey, c.value), c.text) << c.value;
    }
}

TEST(RegistryHelpers, FailuresRaiseTheirSourceAndDescription) {
    writeValues();
    struct Case { std::string key, value, source, description; };
    // No writeValues call creates this version, so opening it fails with file-not-found.
    const std::string missing = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V9.9";
    // The source tells which step failed: opening the key in helper_RegReadString, or the
    // five-byte value being too long for the query in helper_QueryRegStringValue.
    const Case cases[] = {
        {missing, "INSTALLPATH", "helper_RegReadString",
         "Error opening registry path '" + missing + "'!  Error: " + test::systemText(win32::kErrorFileNotFound)},
        {kKey, "BinaryTooLong", "helper_QueryRegStringValue",
         "Registry query error!  Error: " + test::systemText(win32::kErrorMoreData)},
    };
    for (const auto& c : cases) {
        try {
            helper_RegReadString(kHive, c.key, c.value);
            ADD_FAILURE() << c.key << " " << c.value << ": nothing raised";
        } catch (const Error& e) {
            // Every failure carries this same number, so only the source and description tell them
            // apart.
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
