/*
 * Tests the win32 registry layer in two parts. The first is RegFile, which parses and serializes
 * Wine's text registry format and offers a quick mayContain check on raw text. The second is the
 * Windows-style calls (regOpenKey, regCreateKey, regQueryValueEx, regSetValueEx, regEnumKey,
 * delete and close), which return Windows error codes. On Linux, HKEY_LOCAL_MACHINE is read only
 * from the Wine prefix's system.reg, with drive letters turned into native paths.
 * HKEY_CURRENT_USER lives in the program's own user.reg, and HKEY_CLASSES_ROOT is the user's
 * Software\Classes. Key and value names match without regard to case, and string data carries its
 * terminating NUL.
 */
#include "platform/Registry.h"

#include "platform/Win32Error.h"
#include "support/TestEnvironment.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace win32 = veltro::win32;
using veltro::test::readFile;

namespace {

// Uses the two-call pattern: the first query with no buffer only reports the size in bytes, and
// the second fills a buffer of that size. It returns nullopt if the key or value is missing, and
// closes the key in every case where it opened.
std::optional<std::string> readValue(win32::RegistryKey hive, const std::string& path, const std::string& name,
                                     std::uint32_t* type = nullptr) {
    win32::RegistryKey key = 0;
    if (win32::regOpenKey(hive, path, key) != win32::kErrorSuccess) return std::nullopt;
    std::uint32_t size = 0;
    std::optional<std::string> text;
    if (win32::regQueryValueEx(key, name, type, nullptr, &size) == win32::kErrorSuccess) {
        std::string buffer(size, '\0');
        if (win32::regQueryValueEx(key, name, type, buffer.data(), &size) == win32::kErrorSuccess) text = buffer;
    }
    EXPECT_EQ(win32::regCloseKey(key), win32::kErrorSuccess);
    return text;
}

} // namespace

TEST(RegFile, ReadsWinesTextForm) {
    // The header, the ";;" and "#" lines and the number after each key name are skipped. In the
    // key name, doubled backslashes and escaped brackets become plain characters. In strings, the
    // escapes \\, \t, \n, \x and octal give the characters in the expected data below.
    const auto file = win32::RegFile::parse(
        "WINE REGISTRY Version 2\r\n"
        ";; All keys relative to \\\\Machine\r\n"
        "#arch=win64\r\n"
        "\r\n"
        "[Software\\\\Odd \\[Name\\]\\\\Sub] 1700000000\r\n"
        "#time=1d9f0e8c0c2a1b4\r\n"
        "@=\"default\"\r\n"
        "\"Quote \\\"q\\\"\"=\"a\\\\b\\tc\\n\\x00e9t\\xe9\\0\"\r\n"
        "\"Octal\"=\"\\101\\0\"\r\n"
        "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\r\n"
        "  19,1a\r\n"
        "\"Number\"=dword:0000ff01\r\n"
        "\"Multi\"=str(7):\"a\\0b\\0\"\r\n"
        "\"Broken\"=dword:xyz\r\n");
    // find ignores case and takes the unescaped path.
    const win32::RegKey* key = file.find("SOFTWARE\\odd [name]\\SUB");
    ASSERT_NE(key, nullptr);
    // The stored path keeps the spelling from the file with its escapes removed.
    EXPECT_EQ(key->path, "Software\\Odd [Name]\\Sub");
    // An ancestor key that has no section of its own can still be found.
    EXPECT_NE(file.find("Software"), nullptr);

    struct Case { const char* name; std::uint32_t type; std::string data; };
    // Value lookup ignores case ("quote" finds "Quote"), and the empty name is the "@" default
    // value. The hex list runs over a backslash line continuation and gives 27 bytes.
    // dword:0000ff01 is stored little-endian as 01 ff 00 00.
    const Case cases[] = {
        {"", win32::kRegSz, win32::regStringData("default")},
        {"quote \"q\"", win32::kRegSz, win32::regStringData(std::string("a\\b\tc\né" "té\0", 12))},
        {"Octal", win32::kRegSz, win32::regStringData(std::string("A\0", 2))},
        {"Long", win32::kRegBinary, std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                                "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a", 27)},
        {"Number", win32::kRegDword, std::string("\x01\xff\x00\x00", 4)},
        {"Multi", win32::kRegMultiSz, win32::regStringData(std::string("a\0b\0", 4))},
    };
    for (const auto& c : cases) {
        const win32::RegValue* value = key->find(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->data, c.data) << c.name;
    }
    // A dword with bad digits is dropped, while the rest of the key still parses.
    EXPECT_EQ(key->find("Broken"), nullptr);

    // What we write reads back the same.
    const auto again = win32::RegFile::parse(file.serialize());
    const win32::RegKey* copy = again.find(key->path);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->values.size(), key->values.size());
    for (std::size_t i = 0; i < key->values.size(); ++i) {
        EXPECT_EQ(copy->values[i].name, key->values[i].name);
        EXPECT_EQ(copy->values[i].type, key->values[i].type);
        EXPECT_EQ(copy->values[i].data, key->values[i].data);
    }
}

TEST(RegFile, MayContainNeverMissesAKeyTheTextHolds) {
    const char* held[] = {
        "Software\\Wow6432Node\\Activision\\Star Trek: Bridge Commander\\V1.0",
        "Software\\Odd [Name]\\Sub",
        "Software\\Café\\Ünïcode Ωmega",
        "Software\\Quote \"q\"\\Back`tick~",
        "Software\\Tab\tand\nline",
    };
    win32::RegFile file;
    // create returns the new key, and each key gets one value so that it has content when
    // serialized.
    for (const char* path : held) file.create(path).values.push_back({"v", win32::kRegSz, win32::regStringData("x")});
    const std::string text = file.serialize();
    const auto parsed = win32::RegFile::parse(text);
    for (const char* path : held) {
        std::string upper = path;
        // Only ASCII letters are raised; the accented and Greek letters stay as they are, so
        // mayContain must cope with mixed case.
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        for (const std::string& asked : {std::string(path), upper}) {
            ASSERT_NE(parsed.find(asked), nullptr) << asked;
            // mayContain must never say no for a key the text holds, whatever case it is asked in.
            EXPECT_TRUE(win32::RegFile::mayContain(text, asked)) << asked;
        }
    }

    struct Case { const char* path; bool may; };
    // The false cases name a component that appears nowhere in the text. The true cases can only
    // be settled by parsing, and an empty path is always allowed.
    const Case cases[] = {
        {"SOFTWARE\\GOG.com\\Games", false},
        {"Software\\Activision\\Star Trek: Bridge Commander\\V1.1", false},
        {"Software\\Nowhere\\Café", false},
        {"Software\\Star Trek", true}, // a part of another key's name: only parsing can tell
        {"Ωmega\\[Name]", true},       // nothing written as it is to look for
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::RegFile::mayContain(text, c.path), c.may) << c.path;
}

TEST(Registry, MachineKeysComeFromTheWinePrefixWithDrivePathsMadeNative) {
    VELTRO_LINUX_ONLY("HKEY_LOCAL_MACHINE read from the Wine prefix's system.reg");
    const fs::path prefix = veltro::test::winePrefix();
    const fs::path games = veltro::test::makeTempDir("d-drive");
    fs::create_directories(prefix / "dosdevices");
    // Removes any earlier d: link so that create_directory_symlink does not fail on an existing
    // name.
    fs::remove(prefix / "dosdevices" / "d:");
    fs::create_directory_symlink(games, prefix / "dosdevices" / "d:");
    // V1.0 is written under Wow6432Node, while V1.1 has no Wow6432Node part.
    veltro::test::writeSystemReg(
        "[Software\\\\Wow6432Node\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.0] 1700000000\n"
        "\"INSTALLPATH\"=\"C:\\\\Program Files (x86)\\\\Activision\\\\Bridge Commander\"\n"
        "\n[Software\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.1] 1700000000\n"
        "\"INSTALLPATH\"=\"D:\\\\STBC\"\n"
        "\"Root\"=\"C:\\\\\"\n"
        "\"Plain\"=\"not a path\"\n");

    struct Case { const char* key; const char* value; std::optional<std::string> text; };
    const std::string driveC = (prefix / "drive_c").string();
    // V1.0 is asked for without Wow6432Node and still found. C: maps into drive_c and D: through
    // the dosdevices link. "C:\\" becomes drive_c plus "/", text that is not a path stays as it
    // is, and every result keeps its trailing NUL.
    const Case cases[] = {
        {"SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.0", "INSTALLPATH",
         driveC + "/Program Files (x86)/Activision/Bridge Commander" + '\0'},
        {"SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.1", "INSTALLPATH",
         std::string((games / "STBC").string() + '\0')},
        {"software\\activision\\star trek: bridge commander\\v1.1", "Root", std::string(driveC + "/" + '\0')},
        {"SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.1", "Plain", std::string("not a path\0", 11)},
        {"SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.1", "Missing", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readValue(win32::kHkeyLocalMachine, c.key, c.value), c.text) << c.key << " " << c.value;
    }

    win32::RegistryKey key = 0;
    // A key that does not exist gives kErrorFileNotFound.
    EXPECT_EQ(win32::regOpenKey(win32::kHkeyLocalMachine, "SOFTWARE\\Activision\\Nothing", key),
              win32::kErrorFileNotFound);
    // The machine hive is read-only here, so creating a key is refused.
    EXPECT_EQ(win32::regCreateKey(win32::kHkeyLocalMachine, "SOFTWARE\\Veltro", key), win32::kErrorAccessDenied);
    // A handle value that no open call returned is rejected by both close and query.
    EXPECT_EQ(win32::regCloseKey(0xBAD), win32::kErrorInvalidHandle);
    std::uint32_t size = 0;
    EXPECT_EQ(win32::regQueryValueEx(0xBAD, "x", nullptr, nullptr, &size), win32::kErrorInvalidHandle);
}

TEST(Registry, UserKeysLiveInTheProgramsOwnFile) {
    VELTRO_LINUX_ONLY("HKEY_CURRENT_USER kept in the program's own user.reg");
    const fs::path file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "veltro-installer" / "user.reg";
    win32::RegistryKey key = 0;
    ASSERT_EQ(win32::regCreateKey(win32::kHkeyCurrentUser, "Software\\Veltro Installer\\Settings", key),
              win32::kErrorSuccess);
    // The data passed in includes the terminating NUL, 14 bytes in all.
    EXPECT_EQ(win32::regSetValueEx(key, "GamePath", win32::kRegSz, std::string("C:\\Games\\STBC\0", 14)),
              win32::kErrorSuccess);
    EXPECT_EQ(win32::regSetValueEx(key, "Quote\"d", win32::kRegSz, std::string("é\\\0", 4)), win32::kErrorSuccess);
    // "GAMEPATH" is the same value as "GamePath". It replaces the data, and the file below still
    // shows the first spelling.
    EXPECT_EQ(win32::regSetValueEx(key, "GAMEPATH", win32::kRegSz, std::string("/games/stbc\0", 12)),
              win32::kErrorSuccess);
    EXPECT_EQ(win32::regCloseKey(key), win32::kErrorSuccess);
    // A second close of the same handle fails, because the first close released it.
    EXPECT_EQ(win32::regCloseKey(key), win32::kErrorInvalidHandle);

    const std::string text = readFile(file);
    // "Software" holds only subkeys, so it gets no section of its own in the file.
    EXPECT_EQ(text.find("[Software]"), std::string::npos) << "keys holding only subkeys are left out";
    // In the file the trailing NUL is gone, the é is escaped as \xe9 and the backslash is doubled.
    EXPECT_NE(text.find("[Software\\\\Veltro Installer\\\\Settings]\n\"GamePath\"=\"/games/stbc\"\n"
                        "\"Quote\\\"d\"=\"\\xe9\\\\\"\n"),
              std::string::npos)
        << text;

    // Another program's change to the file is seen.
    veltro::test::writeFile(file, text + "\n[Software\\\\Classes\\\\.Veltro]\n@=\"VeltroPackage\"\n");
    // HKEY_CLASSES_ROOT reads from Software\Classes, and ".veltro" matches ".Veltro" despite the
    // case.
    EXPECT_EQ(readValue(win32::kHkeyClassesRoot, ".veltro", ""), std::string("VeltroPackage\0", 14));
    EXPECT_EQ(readValue(win32::kHkeyCurrentUser, "Software\\Veltro Installer\\Settings", "gamepath"),
              std::string("/games/stbc\0", 12));

    EXPECT_EQ(win32::regDeleteKey(win32::kHkeyClassesRoot, ".Veltro"), win32::kErrorSuccess);
    EXPECT_EQ(win32::regOpenKey(win32::kHkeyClassesRoot, ".Veltro", key), win32::kErrorFileNotFound);
    EXPECT_EQ(win32::regOpenKey(win32::kHkeyCurrentUser, "Software\\Veltro Installer\\Settings", key),
              win32::kErrorSuccess);
    EXPECT_EQ(win32::regDeleteValue(key, "Quote\"d"), win32::kErrorSuccess);
    // Deleting the same value twice fails the second time with kErrorFileNotFound.
    EXPECT_EQ(win32::regDeleteValue(key, "Quote\"d"), win32::kErrorFileNotFound);
    win32::regCloseKey(key);
    // The deletion reached the file, not only memory.
    EXPECT_EQ(readFile(file).find("Quote"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "user.reg") << "no temporary file is left";
    }
}

TEST(Registry, SubkeysAreListedInOrderWithTheKeysWineLeavesOut) {
    // Enumerates subkeys by increasing index until regEnumKey stops returning success, and expects
    // kErrorNoMoreItems as the end marker.
    const auto names = [](win32::RegistryKey hive, const std::string& path) {
        std::vector<std::string> found;
        win32::RegistryKey key = 0;
        EXPECT_EQ(win32::regOpenKey(hive, path, key), win32::kErrorSuccess) << path;
        std::string name;
        std::uint32_t code = 0, index = 0;
        while ((code = win32::regEnumKey(key, index++, name)) == win32::kErrorSuccess) found.push_back(name);
        EXPECT_EQ(code, win32::kErrorNoMoreItems) << path;
        win32::regCloseKey(key);
        return found;
    };
    win32::RegistryKey key = 0;
    ASSERT_EQ(win32::regCreateKey(win32::kHkeyCurrentUser, "Software\\Veltro Test\\B", key), win32::kErrorSuccess);
    win32::regCloseKey(key);
    ASSERT_EQ(win32::regCreateKey(win32::kHkeyCurrentUser, "Software\\Veltro Test\\a", key), win32::kErrorSuccess);
    win32::regCloseKey(key);
    // Subkeys come back sorted without regard to case, so "a" comes before "B" even though "B" was
    // created first.
    EXPECT_EQ(names(win32::kHkeyCurrentUser, "Software\\Veltro Test"), (std::vector<std::string>{"a", "B"}));
    std::string name;
    EXPECT_EQ(win32::regEnumKey(0xBAD, 0, name), win32::kErrorInvalidHandle);

    VELTRO_LINUX_ONLY("HKEY_LOCAL_MACHINE read from the Wine prefix's system.reg");
    // Only the "Sub" key is written under "1111". Games2 is a sibling whose name starts with
    // "Games", and "Plain view" sits outside Wow6432Node.
    veltro::test::writeSystemReg(veltro::test::regKey("Software\\Wow6432Node\\GOG.com\\Games\\1207658853", "") +
                                 veltro::test::regKey("Software\\Wow6432Node\\GOG.com\\Games\\1111\\Sub", "") +
                                 veltro::test::regKey("Software\\Wow6432Node\\GOG.com\\Games2", "") +
                                 veltro::test::regKey("Software\\GOG.com\\Games\\Plain view", ""));
    // Read as a 32-bit program sees it: the Wow6432Node view when the prefix has one.
    EXPECT_EQ(names(win32::kHkeyLocalMachine, "SOFTWARE\\GOG.com\\Games"),
              (std::vector<std::string>{"1111", "1207658853"}));
    // A key with no subkeys enumerates nothing and ends at once with kErrorNoMoreItems.
    EXPECT_EQ(names(win32::kHkeyLocalMachine, "SOFTWARE\\GOG.com\\Games\\1207658853"), std::vector<std::string>{});
}

TEST(Registry, UserKeysKeepTheirValuesAsTheSystemsRegistryDoes) {
    // On Windows the run's own HKEY_CURRENT_USER; on Linux the sandbox's user.reg.
    const std::string settings = "Software\\Veltro Installer\\Settings";
    win32::RegistryKey key = 0;
    ASSERT_EQ(win32::regCreateKey(win32::kHkeyCurrentUser, settings, key), win32::kErrorSuccess);
    EXPECT_EQ(win32::regSetValueEx(key, "GamePath", win32::kRegSz, std::string("C:\\Games\\STBC\0", 14)),
              win32::kErrorSuccess);
    EXPECT_EQ(win32::regSetValueEx(key, "Quote\"d", win32::kRegSz, std::string("é\\\0", 4)), win32::kErrorSuccess);
    EXPECT_EQ(win32::regSetValueEx(key, "GAMEPATH", win32::kRegSz, std::string("/games/stbc\0", 12)),
              win32::kErrorSuccess);

    std::uint32_t type = 0, size = 0;
    // After the "GAMEPATH" overwrite the size is 12: "/games/stbc" plus its NUL.
    EXPECT_EQ(win32::regQueryValueEx(key, "gamepath", &type, nullptr, &size), win32::kErrorSuccess);
    EXPECT_EQ(type, win32::kRegSz);
    EXPECT_EQ(size, 12u);
    char small[4] = {};
    size = sizeof small;
    // A 4-byte buffer is too small, so the call returns kErrorMoreData and sets size to the 12
    // bytes needed.
    EXPECT_EQ(win32::regQueryValueEx(key, "GamePath", &type, small, &size), win32::kErrorMoreData);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(win32::regQueryValueEx(key, "Missing", &type, nullptr, &size), win32::kErrorFileNotFound);
    EXPECT_EQ(win32::regCloseKey(key), win32::kErrorSuccess);

    EXPECT_EQ(readValue(win32::kHkeyCurrentUser, settings, "Quote\"d"), std::string("é\\\0", 4));
    EXPECT_EQ(readValue(win32::kHkeyCurrentUser, settings, "GamePath"), std::string("/games/stbc\0", 12));

    // The classes root is the user's Software\Classes.
    ASSERT_EQ(win32::regCreateKey(win32::kHkeyClassesRoot, ".VeltroTest\\Shell", key), win32::kErrorSuccess);
    // The empty name sets the key's default value.
    EXPECT_EQ(win32::regSetValueEx(key, "", win32::kRegSz, std::string("open\0", 5)), win32::kErrorSuccess);
    win32::regCloseKey(key);
    EXPECT_EQ(readValue(win32::kHkeyCurrentUser, "Software\\Classes\\.veltrotest\\shell", ""),
              std::string("open\0", 5));
    // Deleting ".VeltroTest" succeeds although it still has the subkey Shell, so the whole subtree
    // goes.
    EXPECT_EQ(win32::regDeleteKey(win32::kHkeyClassesRoot, ".VeltroTest"), win32::kErrorSuccess);
    EXPECT_EQ(win32::regOpenKey(win32::kHkeyClassesRoot, ".VeltroTest", key), win32::kErrorFileNotFound);

    ASSERT_EQ(win32::regOpenKey(win32::kHkeyCurrentUser, settings, key), win32::kErrorSuccess);
    EXPECT_EQ(win32::regDeleteValue(key, "Quote\"d"), win32::kErrorSuccess);
    EXPECT_EQ(win32::regDeleteValue(key, "Quote\"d"), win32::kErrorFileNotFound);
    EXPECT_EQ(win32::regCloseKey(key), win32::kErrorSuccess);
    EXPECT_EQ(readValue(win32::kHkeyCurrentUser, settings, "Quote\"d"), std::nullopt);
    // Deleting the parent also removes Settings beneath it.
    EXPECT_EQ(win32::regDeleteKey(win32::kHkeyCurrentUser, "Software\\Veltro Installer"), win32::kErrorSuccess);
    EXPECT_EQ(win32::regOpenKey(win32::kHkeyCurrentUser, settings, key), win32::kErrorFileNotFound);
}

TEST(Registry, AnotherPrefixIsReadAsTheOwnOneWithItsOwnDrives) {
#ifdef _WIN32
    win32::RegistryKey none = 0;
    // On Windows there is no prefix to open, so the call reports kErrorNotSupported.
    EXPECT_EQ(win32::regOpenWinePrefixMachine(veltro::test::makeTempDir("prefix"), none), win32::kErrorNotSupported);
#endif
    VELTRO_LINUX_ONLY("Windows has no Wine prefix of another to read");
    const fs::path other = veltro::test::makeTempDir("other-prefix");
    const fs::path games = veltro::test::makeTempDir("other-d-drive");
    fs::create_directories(other / "dosdevices");
    // The other prefix gets its own d: link, pointing to a folder different from the own prefix's
    // drives.
    fs::create_directory_symlink(games, other / "dosdevices" / "d:");
    veltro::test::writeSystemReg(other, veltro::test::publisherEntry("V1.0", "C:\\Games\\BC") +
                                            veltro::test::publisherEntry("V1.1", "D:\\BC", false) +
                                            veltro::test::gogEntry("1207658853", "C:\\GOG Games\\BC"));
    // The own prefix gets a different V1.0 path, so a mix-up between the two prefixes would show.
    veltro::test::writeSystemReg(veltro::test::publisherEntry("V1.0", "C:\\Own"));

    win32::RegistryKey machine = 0;
    ASSERT_EQ(win32::regOpenWinePrefixMachine(other, machine), win32::kErrorSuccess);
    const std::string entry = "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\";
    // C: maps into the other prefix's drive_c, not the own one.
    EXPECT_EQ(readValue(machine, entry + "V1.0", "INSTALLPATH"), (other / "drive_c/Games/BC").string() + '\0');
    // D: resolves through the other prefix's dosdevices link.
    EXPECT_EQ(readValue(machine, entry + "V1.1", "INSTALLPATH"), (games / "BC").string() + '\0');
    EXPECT_EQ(readValue(machine, "SOFTWARE\\GOG.com\\Games\\1207658853", "path"),
              (other / "drive_c/GOG Games/BC").string() + '\0');
    std::string name;
    win32::RegistryKey games32 = 0;
    // Subkeys open relative to the returned machine handle. The first one listed is the only entry
    // written under Games.
    ASSERT_EQ(win32::regOpenKey(machine, "SOFTWARE\\GOG.com\\Games", games32), win32::kErrorSuccess);
    EXPECT_EQ(win32::regEnumKey(games32, 0, name), win32::kErrorSuccess);
    EXPECT_EQ(name, "1207658853");
    win32::regCloseKey(games32);
    win32::RegistryKey created = 0;
    // The other prefix is read-only too, so creating a key is refused.
    EXPECT_EQ(win32::regCreateKey(machine, "SOFTWARE\\Veltro", created), win32::kErrorAccessDenied);
    EXPECT_EQ(win32::regCloseKey(machine), win32::kErrorSuccess);
    // The handle from regOpenWinePrefixMachine closes once, like any other key; a second close
    // fails.
    EXPECT_EQ(win32::regCloseKey(machine), win32::kErrorInvalidHandle);

    // The prefix's own registry is untouched by the other one.
    EXPECT_EQ(readValue(win32::kHkeyLocalMachine, entry + "V1.0", "INSTALLPATH"),
              (veltro::test::winePrefix() / "drive_c/Own").string() + '\0');
}
