/*
 * Tests the program's settings store and its search for the game's folder: texts stored with
 * WriteSetting and read back with ReadSetting, switches stored as flags, and the lookup that picks
 * a game folder from the stored setting and the registry's game entries. Most tests start with
 * forgetSettings, so what an earlier test stored cannot change a later result. The registry
 * contents come from test helpers: on Linux these write a Wine prefix's system.reg, and on Windows
 * they write the machine keys. Tests marked with VELTRO_LINUX_ONLY name their reason. Each
 * table-driven test sets up the registry first, then the stored settings, then calls the code
 * under test.
 */
#include "app/Settings.h"

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Registry.h"
#include "support/RunCommand.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::app;
using veltro::test::writeFile;

namespace {

// Clears every stored setting. On Windows it deletes the program's key under HKEY_CURRENT_USER;
// elsewhere it removes the user registry file the program keeps. After it, ReadSetting gives the
// caller's default for every key.
void forgetSettings() {
#ifdef _WIN32
    veltro::win32::regDeleteKey(veltro::win32::kHkeyCurrentUser, "Software\\Veltro Installer");
#else
    fs::remove(veltro::win32::userRegistryFile());
#endif
}

// Builds the key text for one of the game publisher's entries under Software. `view` is
// "Wow6432Node\\" for the 32-bit view of a 64-bit prefix, or "" for a 32-bit prefix. Several
// results can be joined with + so that one system.reg holds several keys.
std::string machineKey(const char* view, std::string_view version, const std::string& value) {
    return veltro::test::regKey(std::string("Software\\") + view + "Activision\\Star Trek: Bridge Commander\\" +
                                    std::string(version),
                                value);
}

// The INSTALLPATH string value with a Windows path, as it appears inside a key made by machineKey.
std::string installPath(const std::string& windowsPath) { return veltro::test::regString("INSTALLPATH", windowsPath); }

} // namespace

// Checks that keys match without regard to case, so "veltro_lastpath" finds what "Veltro_LastPath"
// stored. An empty text counts as stored and is not replaced by the default. Quotes, backslashes
// and non-ASCII text come back unchanged, and a second write replaces the first.
TEST(Settings, StoreKeepsTextsAndGivesTheDefaultForKeysNeverWritten) {
    forgetSettings();
    EXPECT_EQ(ReadSetting("Veltro_LastPath", "C:\\Default"), "C:\\Default");
    WriteSetting("Veltro_LastPath", "/games/stbc/scripts");
    WriteSetting("GamePath", "");
    WriteSetting("Odd \"Key\"", "ünïcödé \\ text");
    EXPECT_EQ(ReadSetting("Veltro_LastPath", "x"), "/games/stbc/scripts");
    EXPECT_EQ(ReadSetting("veltro_lastpath", "x"), "/games/stbc/scripts");
    EXPECT_EQ(ReadSetting("GamePath", "default"), "") << "an empty text is a stored text";
    EXPECT_EQ(ReadSetting("Odd \"Key\"", ""), "ünïcödé \\ text");
    WriteSetting("Veltro_LastPath", "replaced");
    EXPECT_EQ(ReadSetting("Veltro_LastPath", "x"), "replaced");
    VELTRO_LINUX_ONLY("the settings kept in the program's own user.reg");
    const std::string file = veltro::test::readFile(veltro::win32::userRegistryFile());
    // The section name appears in user.reg with each backslash doubled, as the .reg text format
    // writes it.
    EXPECT_NE(file.find("[Software\\\\Veltro Installer\\\\Settings]"), std::string::npos) << file;
}

// For its lifetime, the scoped object makes the user registry unwritable, and it reports the error
// that a write then meets. The expected description must match exactly, including the two spaces
// before "Error:".
TEST(Settings, WriteFailureRaisesNamingTheKey) {
    const veltro::test::ScopedUnwritableUserRegistry unwritable;
    try {
        WriteSetting("GamePath", "x");
        ADD_FAILURE() << "nothing raised";
    } catch (const veltro::Error& e) {
        EXPECT_EQ(e.source(), "WriteSetting");
        EXPECT_EQ(e.description(), "The setting 'GamePath' could not be stored.  Error: " +
                                       veltro::test::systemText(unwritable.writeError()));
    }
}

// Builds drive_c/Games with BC10, BC11 and Mine, each holding a two-byte stbc.exe, plus Empty with
// nothing in it. The cases trace the lookup's order. A stored folder is kept when it still holds
// the game and passed over when it is gone. A V1.0 entry is taken even if it names a folder
// without stbc.exe, unless its path is empty or unreadable; then V1.1 is used. An empty stored
// text counts as nothing stored.
TEST(Settings, GameFolderLookupFollowsItsOrder) {
    VELTRO_LINUX_ONLY("HKEY_LOCAL_MACHINE read from Wine prefixes' system.reg (on Windows GameIsFoundInTheSystemsRegistry)");
    const fs::path driveC = veltro::test::winePrefix() / "drive_c";
    const std::string games = (driveC / "Games").string();
    fs::create_directories(driveC);
    for (const char* folder : {"BC10", "BC11", "Mine"}) writeFile(driveC / "Games" / folder / "stbc.exe", "MZ");
    fs::create_directories(driveC / "Games" / "Empty");

    struct Case {
        const char* name;
        std::string registry;
        std::optional<std::string> stored;
        bool stbcInDriveRoot;
        std::string gamePath;
        GamePathOrigin origin;
    };
    // INSTALLPATH values for the two folders that hold the game, shared by most cases.
    const std::string v10 = installPath("C:\\Games\\BC10"), v11 = installPath("C:\\Games\\BC11");
    const Case cases[] = {
        {"first start, V1.0 only", machineKey("Wow6432Node\\", "V1.0", v10), std::nullopt, false,
         games + "/BC10", GamePathOrigin::V10Entry},
        {"V1.0 in a 32-bit prefix", machineKey("", "V1.0", v10), std::nullopt, false, games + "/BC10",
         GamePathOrigin::V10Entry},
        {"V1.1 only, taken without stbc.exe", machineKey("Wow6432Node\\", "V1.1", installPath("C:\\Games\\Empty")),
         std::nullopt, false, games + "/Empty", GamePathOrigin::V11Entry},
        {"stored folder still valid", machineKey("Wow6432Node\\", "V1.0", v10), games + "/Mine", false,
         games + "/Mine", GamePathOrigin::StoredSetting},
        {"stored folder stale, V1.0 taken without stbc.exe",
         machineKey("Wow6432Node\\", "V1.0", installPath("C:\\Games\\Empty")) +
             machineKey("Wow6432Node\\", "V1.1", v11),
         games + "/Gone", false, games + "/Empty", GamePathOrigin::V10Entry},
        {"stored folder stale, V1.0 empty", machineKey("Wow6432Node\\", "V1.0", installPath("")) +
                                                machineKey("Wow6432Node\\", "V1.1", v11),
         games + "/Gone", false, games + "/BC11", GamePathOrigin::V11Entry},
        {"V1.0 unreadable", machineKey("Wow6432Node\\", "V1.0", "\"INSTALLPATH\"=hex:01,02,03,04,05") +
                                machineKey("Wow6432Node\\", "V1.1", v11),
         std::nullopt, false, games + "/BC11", GamePathOrigin::V11Entry},
        {"stored empty text", machineKey("Wow6432Node\\", "V1.0", v10), std::string(), false, games + "/BC10",
         GamePathOrigin::V10Entry},
        {"nothing at all", "", std::nullopt, false, "", GamePathOrigin::None},
        {"nothing valid, nothing in the registry", "", games + "/Gone", false, "", GamePathOrigin::None},
        {"V1.0 names a drive root", machineKey("Wow6432Node\\", "V1.0", installPath("C:\\")), std::nullopt, true,
         driveC.string() + "/", GamePathOrigin::V10Entry},
        {"stored drive root still valid", machineKey("Wow6432Node\\", "V1.0", v10), driveC.string() + "/", true,
         driveC.string() + "/", GamePathOrigin::StoredSetting},
    };
    // Each case rewrites system.reg, forgets the settings and only then stores its own GamePath,
    // so a value stored in an earlier case cannot leak into this one.
    for (const auto& c : cases) {
        veltro::test::writeSystemReg(c.registry);
        forgetSettings();
        if (c.stored) WriteSetting("GamePath", *c.stored);
        if (c.stbcInDriveRoot) writeFile(driveC / "stbc.exe", "MZ");
        else fs::remove(driveC / "stbc.exe");

        SettingsState state;
        // Seeded with text so the check below also proves that the lookup overwrites GamePath when
        // it finds nothing. In that case GamePath becomes "".
        state.GamePath = "left over";
        EXPECT_EQ(LookUpGameFolder(state).Origin, c.origin) << c.name;
        EXPECT_EQ(state.GamePath, c.gamePath) << c.name;
        // The lookup stores what it chose, including an empty text when nothing is found. A
        // missing store would show up here as "(not stored)".
        EXPECT_EQ(ReadSetting("GamePath", "(not stored)"), c.gamePath) << c.name;
    }
}

// Each case puts one prefix with an installed game below a fresh home directory. A front-end's
// prefix must yield exactly one install, with Place reading "<front-end> prefix <path>". The
// negative cases check that nothing is found for a prefix nested deeper than Heroic puts them, for
// Steam's compatdata folder rather than its pfx, and for a front-end's own folder.
TEST(Settings, GameIsFoundInTheWineFrontEndsPrefixes) {
    VELTRO_LINUX_ONLY("the prefixes of the Wine front-ends are Linux's");
    using veltro::test::gogEntry;
    using veltro::test::publisherEntry;
    struct Case {
        const char* name;
        std::string prefix; // below the home
        std::string entries;
        GamePathOrigin origin;
        // Empty marks a case where the prefix must not be searched at all.
        std::string frontEnd; // empty when the prefix is not looked at
    };
    // The key name passed to gogEntry; describe shows it after "GOG entry".
    const std::string gog = "1207658853";
    const Case cases[] = {
        {"Lutris", "Games/star-trek-bridge-commander", publisherEntry("V1.0", "C:\\Games\\BC"),
         GamePathOrigin::V10Entry, "Lutris"},
        {"Bottles", ".local/share/bottles/bottles/Bridge Commander", gogEntry(gog, "C:\\Games\\BC", false),
         GamePathOrigin::GogEntry, "Bottles"},
        {"Bottles from Flatpak", ".var/app/com.usebottles.bottles/data/bottles/bottles/BC",
         publisherEntry("V1.1", "C:\\Games\\BC"), GamePathOrigin::V11Entry, "Bottles"},
        {"PlayOnLinux", ".PlayOnLinux/wineprefix/STBC", publisherEntry("V1.0", "C:\\Games\\BC", false),
         GamePathOrigin::V10Entry, "PlayOnLinux"},
        {"Proton under ~/.steam/steam", ".steam/steam/steamapps/compatdata/2000/pfx", gogEntry(gog, "C:\\Games\\BC"),
         GamePathOrigin::GogEntry, "Proton"},
        {"Proton under ~/.local/share/Steam", ".local/share/Steam/steamapps/compatdata/2000/pfx",
         publisherEntry("V1.0", "C:\\Games\\BC"), GamePathOrigin::V10Entry, "Proton"},
        {"Heroic, a prefix per game", "Games/Heroic/Prefixes/Star Trek Bridge Commander",
         gogEntry(gog, "C:\\Games\\BC"), GamePathOrigin::GogEntry, "Heroic"},
        {"Heroic, by Wine version", "Games/Heroic/Prefixes/default/Star Trek Bridge Commander",
         gogEntry(gog, "C:\\Games\\BC"), GamePathOrigin::GogEntry, "Heroic"},
        {"Heroic, deeper than it puts prefixes", "Games/Heroic/Prefixes/a/b/c/BC", gogEntry(gog, "C:\\Games\\BC"),
         GamePathOrigin::None, ""},
        {"Steam's game folder, not its pfx", ".steam/steam/steamapps/compatdata/2000",
         publisherEntry("V1.0", "C:\\Games\\BC"), GamePathOrigin::None, ""},
        {"a front-end's own folder", ".local/share/bottles", publisherEntry("V1.0", "C:\\Games\\BC"),
         GamePathOrigin::None, ""},
    };
    for (const auto& c : cases) {
        // A new ScopedHome in each case, so prefixes made by earlier cases are not found.
        const veltro::test::ScopedHome home;
        forgetSettings();
        const fs::path prefix = home.path() / c.prefix;
        const fs::path game = veltro::test::installGame(prefix);
        veltro::test::writeSystemReg(prefix, c.entries);

        const std::vector<GameInstall> installs = FindGameInstalls();
        SettingsState state;
        const GameInstall chosen = LookUpGameFolder(state);
        if (c.frontEnd.empty()) {
            // gtest evaluates the streamed message only when the expectation fails. That happens
            // only when installs is non-empty, so front() is never called on an empty vector.
            EXPECT_TRUE(installs.empty()) << c.name << ": " << installs.front().Folder;
            EXPECT_EQ(chosen.Origin, GamePathOrigin::None) << c.name;
            continue;
        }
        // ASSERT ends the test on a wrong count before installs[0] is read.
        ASSERT_EQ(installs.size(), 1u) << c.name;
        EXPECT_EQ(installs[0].Folder, game.string()) << c.name;
        EXPECT_EQ(installs[0].Origin, c.origin) << c.name;
        EXPECT_EQ(installs[0].Place, c.frontEnd + " prefix " + prefix.string()) << c.name;
        EXPECT_TRUE(installs[0].HoldsGame) << c.name;
        EXPECT_EQ(state.GamePath, game.string()) << c.name;
        EXPECT_EQ(ReadSetting("GamePath", "(not stored)"), game.string()) << c.name;
    }
}

// Lists every install in a fixed order. The stored setting comes first. Next comes the WINEPREFIX
// prefix, whose entries appear as V1.0, V1.1, GOG even though its file holds them in the order
// GOG, V1.1, V1.0. Then come ~/.wine, the Lutris prefix and finally the Bottles prefix. In these
// plain Wine prefixes a V1.0 entry whose folder is missing is still listed, with HoldsGame false.
TEST(Settings, GameInstallsComeInTheLookupsOrder) {
    VELTRO_LINUX_ONLY("HKEY_LOCAL_MACHINE read from Wine prefixes' system.reg (on Windows GameIsFoundInTheSystemsRegistry)");
    using veltro::test::gogEntry;
    using veltro::test::installGame;
    using veltro::test::publisherEntry;
    using veltro::test::writeSystemReg;
    const veltro::test::ScopedHome home;
    const fs::path wineprefix = home.path() / "prefix", dotWine = home.path() / ".wine",
                   lutris = home.path() / "Games" / "bc", bottles = home.path() / ".local/share/bottles/bottles/bc";
    // WINEPREFIX names the prefix that the expected list places right after the stored setting,
    // ahead of ~/.wine.
    const veltro::test::ScopedEnv prefixVariable("WINEPREFIX", wineprefix.string());
    forgetSettings();
    const fs::path mine = home.path() / "Mine";
    writeFile(mine / "stbc.exe", "MZ");
    WriteSetting("GamePath", mine.string());
    // Lutris's and Bottles' entries are met first in the file and in the folder, but come last.
    writeSystemReg(bottles, publisherEntry("V1.0", "C:\\Games\\BC"));
    writeSystemReg(lutris, gogEntry("1207658853", "C:\\Games\\BC", false));
    writeSystemReg(dotWine, publisherEntry("V1.1", "C:\\Games\\BC"));
    writeSystemReg(wineprefix, gogEntry("1207658853", "C:\\Games\\GOG") + publisherEntry("V1.1", "C:\\Games\\BC") +
                                   publisherEntry("V1.0", "C:\\Games\\Gone"));
    // Each installGame result is the folder that the entries' C:\Games\BC, or C:\Games\GOG for the
    // last one, stands for in that prefix.
    const fs::path bottlesGame = installGame(bottles), lutrisGame = installGame(lutris),
                   dotWineGame = installGame(dotWine), v11Game = installGame(wineprefix),
                   gogGame = installGame(wineprefix, "Games/GOG");

    struct Expected {
        std::string folder;
        std::string foundBy;
        bool holdsGame;
    };
    // Installs found in plain Wine prefixes are described as "in Wine prefix" followed by the
    // path.
    const std::string inPrefix = " in Wine prefix " + wineprefix.string();
    const Expected expected[] = {
        {mine.string(), "stored setting", true},
        {(wineprefix / "drive_c/Games/Gone").string(), "V1.0 entry" + inPrefix, false},
        {v11Game.string(), "V1.1 entry" + inPrefix, true},
        {gogGame.string(), "GOG entry 1207658853" + inPrefix, true},
        {dotWineGame.string(), "V1.1 entry in Wine prefix " + dotWine.string(), true},
        {lutrisGame.string(), "GOG entry 1207658853 in Lutris prefix " + lutris.string(), true},
        {bottlesGame.string(), "V1.0 entry in Bottles prefix " + bottles.string(), true},
    };
    const std::vector<GameInstall> installs = FindGameInstalls();
    // Stops before indexing if the count differs from the expected table.
    ASSERT_EQ(installs.size(), std::size(expected));
    for (std::size_t i = 0; i < installs.size(); ++i) {
        EXPECT_EQ(installs[i].Folder, expected[i].folder) << i;
        EXPECT_EQ(describe(installs[i]), expected[i].foundBy) << i;
        EXPECT_EQ(installs[i].HoldsGame, expected[i].holdsGame) << i;
    }

    // The start takes the first; each place it finds nothing in hands on to the next. (What it
    // takes it stores, so the stored folder goes each time.)
    const std::pair<std::function<void()>, std::string> steps[] = {
        {[] {}, mine.string()},
        {[] {}, (wineprefix / "drive_c/Games/Gone").string()},
        {[&] { writeSystemReg(wineprefix, ""); }, dotWineGame.string()},
        {[&] { writeSystemReg(dotWine, ""); }, lutrisGame.string()},
        {[&] { writeSystemReg(lutris, ""); }, bottlesGame.string()},
        {[&] { fs::remove(bottles / "system.reg"); }, ""},
    };
    // Each step first removes the source that the previous step took, then expects the lookup to
    // pick the next one. The last step removes the only remaining system.reg, so nothing is found
    // and GamePath is "".
    for (const auto& [change, chosen] : steps) {
        change();
        SettingsState state;
        EXPECT_EQ(LookUpGameFolder(state).Folder, chosen);
        EXPECT_EQ(state.GamePath, chosen);
        EXPECT_EQ(ReadSetting("GamePath", "(not stored)"), chosen);
        // The lookup stored its choice. Without this the stored folder would come first again in
        // the next step.
        forgetSettings();
    }
}

// Outside WINEPREFIX's and ~/.wine's rules, an entry is skipped unless its folder holds the game.
// This applies to a GOG entry in ~/.wine and to every entry in the Lutris prefix a-broken, which
// sorts before b-good. Only the V1.0 entry in b-good is listed, and the lookup takes it.
TEST(Settings, EntriesNamingNoGameAreSkippedOutsideTheStartsOwnRules) {
    VELTRO_LINUX_ONLY("HKEY_LOCAL_MACHINE read from Wine prefixes' system.reg (on Windows GameIsFoundInTheSystemsRegistry)");
    using veltro::test::gogEntry;
    using veltro::test::publisherEntry;
    const veltro::test::ScopedHome home;
    forgetSettings();
    // Each folder gets a readme.txt, so a check that only asks whether the folder exists and is
    // non-empty would wrongly accept it.
    const fs::path wine = home.path() / ".wine", broken = home.path() / "Games" / "a-broken",
                   good = home.path() / "Games" / "b-good";
    // The folders are there, with something in them, but no game.
    writeFile(wine / "drive_c/GOG Games/BC/readme.txt", "x");
    writeFile(broken / "drive_c/Games/BC/readme.txt", "x");
    veltro::test::writeSystemReg(wine, gogEntry("1207658853", "C:\\GOG Games\\BC"));
    veltro::test::writeSystemReg(broken, publisherEntry("V1.0", "C:\\Games\\BC") +
                                             publisherEntry("V1.1", "C:\\Missing") +
                                             gogEntry("1207658853", "C:\\Games\\BC") +
                                             gogEntry("1", "") + veltro::test::regKey("Software\\GOG.com\\Games\\2", ""));
    const fs::path game = veltro::test::installGame(good);
    veltro::test::writeSystemReg(good, publisherEntry("V1.0", "C:\\Games\\BC"));

    const std::vector<GameInstall> installs = FindGameInstalls();
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(describe(installs[0]), "V1.0 entry in Lutris prefix " + good.string());
    SettingsState state;
    EXPECT_EQ(LookUpGameFolder(state).Folder, game.string());
    EXPECT_EQ(ReadSetting("GamePath", "(not stored)"), game.string());
}

// Missing keys give the defaults: the assistant off, sound and video on. A readable text gives its
// value. An unreadable text leaves the switch as it was in `before`; for a fresh SettingsState
// that means off, as "junk at the first start" shows for VideoFX.
TEST(Settings, FlagsLoadByTheReadingRules) {
    struct Case {
        const char* name;
        std::optional<std::string> chompa, sound, video;
        SettingsState before;
        bool assistantOn, soundFX, videoFX;
    };
    const SettingsState atStart;
    SettingsState allOn;
    allOn.AssistantOn = allOn.SoundFX = allOn.VideoFX = true;
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, atStart, false, true, true},
        {"1", "1", "1", "1", atStart, true, true, true},
        {"0", "0", "0", "0", allOn, false, false, false},
        {"True and false in any case", "True", "false", "TRUE", atStart, true, false, true},
        {"other numbers", "-1", " 0.0 ", "2.5e1", atStart, true, false, true},
        {"junk at the first start", "yes", "0", "", atStart, false, false, false},
        {"junk later keeps the switch", "on", "1", "1x", allOn, true, true, true},
    };
    for (const auto& c : cases) {
        forgetSettings();
        if (c.chompa) WriteSetting("ChompaHelper", *c.chompa);
        if (c.sound) WriteSetting("SoundFX", *c.sound);
        if (c.video) WriteSetting("VideoFX", *c.video);
        SettingsState state = c.before;
        LoadFlags(state);
        EXPECT_EQ(state.AssistantOn, c.assistantOn) << c.name;
        EXPECT_EQ(state.SoundFX, c.soundFX) << c.name;
        EXPECT_EQ(state.VideoFX, c.videoFX) << c.name;
    }
}

// WriteFlag stores the texts "1" and "0". ReadFlagText returns nullopt for a text it cannot read.
TEST(Settings, FlagsAreWrittenAsOneAndZero) {
    forgetSettings();
    WriteFlag("SoundFX", true);
    WriteFlag("VideoFX", false);
    EXPECT_EQ(ReadSetting("SoundFX", ""), "1");
    EXPECT_EQ(ReadSetting("VideoFX", ""), "0");

    struct Case { const char* text; std::optional<bool> flag; };
    const Case cases[] = {
        {"0", false}, {"1", true},   {"-1", true},     {"+0", false},        {"007", true},
        {".5", true}, {"1e", std::nullopt}, {"tRuE", true}, {"FALSE", false}, {"", std::nullopt},
        {"True ", std::nullopt}, {"0x1", std::nullopt},
    };
    // Numbers are read as numbers, so "007" and ".5" mean on and "+0" means off. Words must be
    // true or false in any case but with nothing around them, so "True " is unreadable. Empty
    // text, "1e" and "0x1" are also unreadable.
    for (const auto& c : cases) EXPECT_EQ(ReadFlagText(c.text), c.flag) << '"' << c.text << '"';
}

// With the store unwritable, both store calls return false and each sends one report through the
// callback. The run's state still changes: a third argument of true makes storeSwitch set this
// run's switch as well.
TEST(Settings, RunSettingsReportWhatCannotBeStoredAndTheRunFollowsTheChoice) {
    const veltro::test::ScopedUnwritableUserRegistry unwritable;
    SettingsState state;
    std::vector<std::string> reports;
    RunSettings settings(state, [&](const std::string& message) { reports.push_back(message); });

    EXPECT_FALSE(settings.storeSwitch(Switch::SoundFX, true, true));
    EXPECT_FALSE(settings.storeGamePath("/games/stbc"));
    EXPECT_TRUE(state.SoundFX);
    EXPECT_EQ(state.GamePath, "/games/stbc");
    ASSERT_EQ(reports.size(), 2u);
    // rfind with position 0 returning 0 means the report begins with the given text.
    EXPECT_EQ(reports[0].rfind("The setting 'SoundFX' could not be stored.  Error: ", 0), 0u) << reports[0];
    EXPECT_EQ(reports[1].rfind("The setting 'GamePath' could not be stored.  Error: ", 0), 0u) << reports[1];
}

// The callback fails the test on any report, since every store here must succeed. storedSwitch
// gives the default when nothing is stored, the stored flag after storeSwitch, and nullopt for an
// unreadable text such as "maybe".
TEST(Settings, RunSettingsStoreSwitchesAsFlagsAndReadThemBackWithTheirDefaults) {
    forgetSettings();
    SettingsState state;
    RunSettings settings(state, [](const std::string& message) { ADD_FAILURE() << message; });
    struct Case { Switch which; const char* key; bool defaultOn; };
    const Case cases[] = {{Switch::ChompaHelper, "ChompaHelper", false}, {Switch::SoundFX, "SoundFX", true},
                          {Switch::VideoFX, "VideoFX", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(settings.storedSwitch(c.which), c.defaultOn) << c.key;
        EXPECT_TRUE(settings.storeSwitch(c.which, !c.defaultOn, false));
        EXPECT_EQ(ReadSetting(c.key, ""), c.defaultOn ? "0" : "1") << c.key;
        EXPECT_EQ(settings.storedSwitch(c.which), !c.defaultOn) << c.key;
        // With false as the third argument, only the stored setting changes. The run's switch
        // stays as a fresh SettingsState has it.
        EXPECT_EQ(switchFlag(state, c.which), false) << "not for this run: " << c.key;
        WriteSetting(c.key, "maybe");
        EXPECT_EQ(settings.storedSwitch(c.which), std::nullopt) << c.key;
    }
    // With nothing stored, lastPackageFolder falls back to the run's GamePath, and to "" when that
    // is empty too. A stored folder then takes precedence over both.
    EXPECT_EQ(settings.lastPackageFolder(), "");
    state.GamePath = "/games/stbc";
    EXPECT_EQ(settings.lastPackageFolder(), "/games/stbc");
    EXPECT_TRUE(settings.storeLastPackageFolder("/packages"));
    EXPECT_EQ(settings.lastPackageFolder(), "/packages");
}

#ifdef _WIN32
// Uses the machine's 32-bit registry view. The test is skipped when the game's own entries already
// exist, so a real install is never overwritten, and also when HKEY_LOCAL_MACHINE cannot be
// written. It expects GOG entries only when their folder holds the game and only from the 32-bit
// view. Publisher entries are listed first, in the order V1.0, V1.1, even without the game.
TEST(Settings, GameIsFoundInTheSystemsRegistry) {
    // The 32-bit view, where the game's 32-bit installers write; the other view is not looked at.
    veltro::test::MachineKeys machine(veltro::test::MachineKeys::View::Bits32),
        otherView(veltro::test::MachineKeys::View::Bits64);
    for (const std::string_view entry : {kGameEntryV10, kGameEntryV11, kGogGamesKey}) {
        if (machine.exists(entry)) GTEST_SKIP() << "this machine has the game's own entries; the test leaves them alone";
    }
    const fs::path v10 = veltro::test::makeTempDir("v10"), gog = veltro::test::makeTempDir("gog"),
                   elsewhere = veltro::test::makeTempDir("64-bit"), empty = veltro::test::makeTempDir("empty");
    for (const fs::path& game : {v10, gog, elsewhere}) writeFile(game / "stbc.exe", "MZ");
    const std::string gogKey = std::string(kGogGamesKey) + "\\";
    // The first write also tests whether the machine keys can be written at all; its result code
    // decides the skip.
    if (const std::int32_t code = machine.set(gogKey + "1207658853", kGogPathValue, gog.string()); code != ERROR_SUCCESS) {
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE cannot be written here (" << code << "); an administrator can";
    }
    ASSERT_EQ(machine.set(gogKey + "1", kGogPathValue, empty.string()), ERROR_SUCCESS);
    ASSERT_EQ(otherView.set(gogKey + "999", kGogPathValue, elsewhere.string()), ERROR_SUCCESS);
    forgetSettings();

    // Turns each install into one line of text, with "(no game)" marking an install whose folder
    // lacks the game, so a whole list can be compared in one expectation.
    const auto found = [] {
        std::vector<std::string> installs;
        for (const GameInstall& install : FindGameInstalls())
            installs.push_back(describe(install) + (install.HoldsGame ? " " : " (no game) ") + install.Folder);
        return installs;
    };
    const std::string gogFound = "GOG entry 1207658853 " + gog.string();
    EXPECT_EQ(found(), std::vector<std::string>{gogFound}) << "a GOG entry without the game, and the other view's, are left out";

    // The publisher's entries come first, taken as they are.
    ASSERT_EQ(machine.set(kGameEntryV11, kInstallPathValue, empty.string()), ERROR_SUCCESS);
    EXPECT_EQ(found(), (std::vector<std::string>{"V1.1 entry (no game) " + empty.string(), gogFound}));
    ASSERT_EQ(machine.set(kGameEntryV10, kInstallPathValue, v10.string()), ERROR_SUCCESS);
    EXPECT_EQ(found(), (std::vector<std::string>{"V1.0 entry " + v10.string(), "V1.1 entry (no game) " + empty.string(),
                                                 gogFound}));
    SettingsState state;
    EXPECT_EQ(LookUpGameFolder(state).Origin, GamePathOrigin::V10Entry);
    EXPECT_EQ(state.GamePath, v10.string());
    EXPECT_EQ(ReadSetting("GamePath", "(not stored)"), v10.string());
    // The lookup stored its choice, so the next search lists the stored setting first.
    EXPECT_EQ(describe(FindGameInstalls().front()), "stored setting");
}
#endif

#ifdef _WIN32
// Uses reg.exe to check that GamePath is stored as REG_SZ under the current user's Settings key.
// It then writes ChompaHelper the same way, with /f so reg.exe does not prompt, and checks that
// ReadSetting sees the new value.
TEST(Settings, TheyLiveInTheUsersRegistryWhereOtherProgramsReadAndWriteThem) {
    forgetSettings();
    WriteSetting("GamePath", "C:\\Games\\Star Trek Bridge Commander");
    const std::string key = veltro::test::userRegistryKeyName() + "\\Software\\Veltro Installer\\Settings";
    const veltro::test::CommandResult read =
        veltro::test::runCommand("reg query " + veltro::test::shellQuoted(key) + " /v GamePath");
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("    GamePath    REG_SZ    C:\\Games\\Star Trek Bridge Commander"), std::string::npos)
        << read.output;

    ASSERT_EQ(veltro::test::runCommand("reg add " + veltro::test::shellQuoted(key) + " /v ChompaHelper /d 1 /f").status,
              0);
    EXPECT_EQ(ReadSetting("ChompaHelper", "0"), "1");
}
#endif
