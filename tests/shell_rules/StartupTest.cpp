/*
 * Checks InitApplication, which drives the start through a StartupSteps interface and fills
 * StartGlobals. RecordingSteps logs each call as a string and throws from any step whose log entry
 * starts with a listed prefix, so each test compares the logged order of steps. The tests cover
 * the full start, restarts after Save, a missing or absent game, a missing core picture and
 * failing steps. They also check commandLineTail quoting and the window caption.
 */
#include "app/Startup.h"
#include "platform/ProgramVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace veltro::app;

namespace {

// Records every step in order; any step named in `failing` raises instead.
class RecordingSteps final : public StartupSteps {
public:
    // log is the ordered call record; failing holds entry prefixes that throw; existingFiles
    // decides checkFile's answer.
    std::vector<std::string> log;
    std::set<std::string> failing;
    std::set<std::string> existingFiles;
    std::string tail;
    std::string game = "C:\\Game";
    bool assistant = false;

    // The entry is logged before the throw, so a failing step still shows in the log; rfind at 0
    // is a prefix test, letting a partial path match a full one.
    void record(const std::string& what) {
        log.push_back(what);
        for (const auto& f : failing)
            if (what.rfind(f, 0) == 0) throw std::runtime_error("step failed");
    }

    std::string commandLineTail() override { record("commandLine"); return tail; }
    // programFolder, gamePath and assistantOn are not recorded, so they never appear in a log and
    // never fail.
    std::string programFolder() override { return "C:\\Veltro"; }
    std::string checkFile(const std::string& path) override {
        record("checkFile " + path);
        // Only the presence of a path in existingFiles decides which of the two replies
        // InitApplication sees.
        return existingFiles.count(path) ? "--> OK!" : "--> ERROR:  Missing File!!!";
    }
    void chompaSay(const std::string& message, const std::string& kind) override {
        record("say " + kind + ": " + message);
    }
    void endProgramAtOnce() override { record("end"); }
    void lookUpGameFolder() override { record("lookUpGameFolder"); }
    void loadFlags() override { record("loadFlags"); }
    void playSfx(const std::string& path, unsigned flags) override {
        record("playSfx " + path + " " + std::to_string(flags));
    }
    void clearGoodbyePending() override { record("clearGoodbyePending"); }
    bool assistantOn() override { return assistant; }
    void chompaStart() override { record("chompaStart"); }
    void showMainMenu() override { record("showMainMenu"); }
    void setStatusText(const std::string& text) override { record("status " + text); }
    void recoverInterruptedChanges() override { record("recoverInterruptedChanges"); }
    void checkPluginFramework() override { record("checkPluginFramework"); }
    std::string gamePath() override { return game; }
    void clearFileAttributes(const std::string& path) override { record("clearAttributes " + path); }
    void upgradePluginLayout() override { record("upgradePluginLayout"); }
    void registerPackageFileType() override { record("registerPackageFileType"); }
    void cancelFirstHint() override { record("cancelFirstHint"); }
    void showPackager() override { record("showPackager"); }
    // The reply to every question, "No" unless a test changes it.
    std::string answer = "No";
    std::string chompaAsk(const std::string& question, const std::string& kind) override {
        record("ask " + kind + ": " + question);
        return answer;
    }
    void showOptions() override { record("showOptions"); }
};

// kCore is main-menu frame 000 under the program folder, and its absence ends the start; kGame is
// the game's executable under the default game folder.
const std::string kCore = "C:\\Veltro\\Gfx\\VideoFX\\LCARS_Main000.jpg";
const std::string kGame = "C:\\Game\\stbc.exe";

} // namespace

TEST(InitApplication, RunsEveryStepInOrder) {
    struct Case { bool assistant; std::string tail; bool oldLayout; };
    const Case cases[] = {
        {false, "", false},
        {true, "\"C:\\My Packages\\Ship.Veltro\"", true},
        {true, "", false},
    };
    for (const auto& c : cases) {
        RecordingSteps steps;
        steps.existingFiles = {kCore, kGame};
        // The presence of Custom.py marks the old plugin layout, which adds upgradePluginLayout.
        if (c.oldLayout) steps.existingFiles.insert("C:\\Game\\scripts\\Plugins\\Custom\\Custom.py");
        steps.assistant = c.assistant;
        steps.tail = c.tail;
        StartGlobals globals;
        EXPECT_EQ(InitApplication(globals, steps), StartOutcome::Completed);
        EXPECT_EQ(globals.VersionLabel, "BETA v1.3");
        EXPECT_EQ(globals.CommandLine, c.tail);

        std::vector<std::string> expected = {
            "commandLine", "checkFile " + kCore, "lookUpGameFolder", "loadFlags",
            "playSfx C:\\Veltro\\Sfx\\SystemsOnline.wav 131073", "clearGoodbyePending"};
        // A start with a package greets nobody: it is there to install.
        if (c.assistant && c.tail.empty()) {
            expected.push_back("chompaStart");
            expected.push_back("say Information: Hi There I'm Chompa!!!  I will help you with this Program!");
        }
        for (const char* s : {"showMainMenu", "status Standing By...", "checkFile C:\\Game\\stbc.exe",
                              "recoverInterruptedChanges", "checkPluginFramework",
                              "clearAttributes C:\\Game\\data\\TGL\\QuickBattle\\QuickBattle.TGL",
                              "clearAttributes C:\\Game\\data\\TGL\\Ships.TGL",
                              "checkFile C:\\Game\\scripts\\Plugins\\Custom\\Custom.py"})
            expected.push_back(s);
        if (c.oldLayout) expected.push_back("upgradePluginLayout");
        expected.push_back("registerPackageFileType");
        // A package on the command line ends the start with cancelFirstHint and showPackager.
        if (!c.tail.empty()) {
            expected.push_back("cancelFirstHint");
            expected.push_back("showPackager");
        }
        EXPECT_EQ(steps.log, expected);
    }
}

// After Save the start speaks only for a new game's checks, and greets nobody.
TEST(InitApplication, AfterASaveOnlyTheSettingsAndANewGamesChecksRunAgain) {
    // A restart after Save plays no sound, gives no greeting and registers no file type, even with
    // the assistant on.
    const std::vector<std::string> common = {"commandLine", "checkFile " + kCore, "lookUpGameFolder", "loadFlags",
                                             "clearGoodbyePending", "showMainMenu", "status Standing By..."};
    const std::vector<std::string> gameChecks = {"checkFile " + kGame, "recoverInterruptedChanges", "checkPluginFramework",
                                                 "clearAttributes C:\\Game\\data\\TGL\\QuickBattle\\QuickBattle.TGL",
                                                 "clearAttributes C:\\Game\\data\\TGL\\Ships.TGL",
                                                 "checkFile C:\\Game\\scripts\\Plugins\\Custom\\Custom.py"};
    for (const StartReason reason : {StartReason::SettingsSaved, StartReason::GameChanged}) {
        RecordingSteps steps;
        steps.existingFiles = {kCore, kGame};
        steps.assistant = true;
        StartGlobals globals;
        EXPECT_EQ(InitApplication(globals, steps, reason), StartOutcome::Completed);
        std::vector<std::string> expected = common;
        // Only GameChanged reruns the game checks; SettingsSaved stops at the common steps.
        if (reason == StartReason::GameChanged) expected.insert(expected.end(), gameChecks.begin(), gameChecks.end());
        EXPECT_EQ(steps.log, expected);
    }
}

// Without a game the start says so in a player's words and offers Options; nothing of a game is
// checked.
TEST(InitApplication, NoGameIsExplainedAndOptionsOffered) {
    // One case has no game folder at all; the other has a folder without stbc.exe, since
    // existingFiles holds only kCore.
    const struct {
        std::string game;
        std::string answer;
        std::string said;
    } cases[] = {
        {"", "Yes", "No copy of Bridge Commander was found on this computer!!!  "},
        {"C:\\Game", "No", "There is no Bridge Commander in C:\\Game (it holds no stbc.exe)!!!  "},
    };
    for (const auto& c : cases) {
        RecordingSteps steps;
        steps.existingFiles = {kCore};
        steps.game = c.game;
        steps.answer = c.answer;
        StartGlobals globals;
        EXPECT_EQ(InitApplication(globals, steps), StartOutcome::Completed);
        const std::string said = "say Critical: " + c.said +
                                 "Open Options and choose the folder Bridge Commander is installed in (the one that holds stbc.exe).";
        auto at = std::find(steps.log.begin(), steps.log.end(), said);
        ASSERT_NE(at, steps.log.end()) << c.game;
        ASSERT_NE(++at, steps.log.end());
        EXPECT_EQ(*at, "ask Question: Open Options to choose the game's folder now?");
        // showOptions runs only when the player answers "Yes".
        EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "showOptions"), c.answer == "Yes" ? 1 : 0);
        EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "checkPluginFramework"), 0);
        EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "recoverInterruptedChanges"), 0);
    }
}

// With existingFiles empty, kCore is reported missing: the start speaks, ends and returns at once,
// and nothing else is logged.
TEST(InitApplication, MissingCorePictureSaysSoAndEndsBeforeAnythingIsTouched) {
    RecordingSteps steps;
    StartGlobals globals;
    EXPECT_EQ(InitApplication(globals, steps), StartOutcome::EndedForMissingCoreFiles);
    const std::vector<std::string> expected = {
        "commandLine", "checkFile " + kCore,
        "say Critical: Veltro is missing Core Files, please install the Full version of Veltro!!!",
        "end"};
    EXPECT_EQ(steps.log, expected);
}

TEST(InitApplication, AFailingStepIsAbandonedAndTheNextRuns) {
    RecordingSteps steps;
    steps.existingFiles = {kCore};
    steps.assistant = true;
    // Entries are prefixes, so the QuickBattle entry matches the full attribute path. Only kCore
    // exists, so the game counts as missing.
    steps.failing = {"lookUpGameFolder", "chompaStart", "recoverInterruptedChanges", "checkPluginFramework",
                     "clearAttributes C:\\Game\\data\\TGL\\QuickBattle"};
    StartGlobals globals;
    EXPECT_EQ(InitApplication(globals, steps), StartOutcome::Completed);
    auto has = [&](const std::string& s) {
        return std::find(steps.log.begin(), steps.log.end(), s) != steps.log.end();
    };
    // lookUpGameFolder failed, yet loadFlags still ran.
    EXPECT_TRUE(has("loadFlags"));
    // chompaStart failed, so the greeting that follows it in the same step was never said.
    EXPECT_FALSE(has("say Information: Hi There I'm Chompa!!!  I will help you with this Program!"));
    EXPECT_TRUE(has("showMainMenu"));
    EXPECT_TRUE(has("registerPackageFileType"));
    // The second attribute clearing belongs to the step that failed.
    EXPECT_FALSE(has("clearAttributes C:\\Game\\data\\TGL\\Ships.TGL"));
    // The start still reaches its final step after the failures.
    EXPECT_EQ(steps.log.back(), "registerPackageFileType");
}

TEST(InitApplication, CommandLineTailAndCaption) {
    struct Case { std::vector<std::string> args; std::string tail; };
    // Arguments are joined with spaces. An argument holding a space is quoted unless it already
    // is, and no arguments give an empty tail.
    const Case cases[] = {
        {{}, ""},
        {{"/home/me/Ship.Veltro"}, "/home/me/Ship.Veltro"},
        {{"/home/me/My Ships/Ship.Veltro"}, "\"/home/me/My Ships/Ship.Veltro\""},
        {{"\"C:\\A B\\S.Veltro\""}, "\"C:\\A B\\S.Veltro\""},
        {{"a", "b c"}, "a \"b c\""},
    };
    for (const auto& c : cases) EXPECT_EQ(commandLineTail(c.args), c.tail);
    // The caption puts the version label in parentheses after the program name.
    EXPECT_EQ(mainWindowCaption(veltro::kVersionLabel), "Veltro Installer (BETA v1.3)");
}
