#include "app/Startup.h"

#include "effects/SoundFlags.h"
#include "helpers/FileChecks.h"
#include "platform/ProgramVersion.h"

namespace veltro::app {

namespace {

// Continue on error: a step that raises is dropped without a word and the start goes on.
template <typename Step>
void step(Step&& run) {
    try {
        run();
    } catch (...) {
    }
}

} // namespace

std::string mainWindowCaption(std::string_view versionLabel) {
    return "Veltro Installer (" + std::string(versionLabel) + ")";
}

std::string commandLineTail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& argument : arguments) {
        if (!tail.empty()) tail += ' ';
        const bool quote = argument.find_first_of(" \t") != std::string::npos &&
                           !(argument.size() >= 2 && argument.front() == '"' &&
                             argument.back() == '"');
        if (quote) tail += '"';
        tail += argument;
        if (quote) tail += '"';
    }
    return tail;
}

std::string noGameMessage(const std::string& gamePath) {
    const std::string where = "Open Options and choose the folder Bridge Commander is installed in (the one that holds stbc.exe).";
    if (gamePath.empty()) return "No copy of Bridge Commander was found on this computer!!!  " + where;
    return "There is no Bridge Commander in " + gamePath + " (it holds no stbc.exe)!!!  " + where;
}

StartOutcome InitApplication(StartGlobals& globals, StartupSteps& steps, StartReason reason) {
    using namespace veltro::effects;
    const bool starting = reason == StartReason::ProgramStart;
    const bool gameChecks = reason != StartReason::SettingsSaved;

    step([&] { globals.CommandLine = steps.commandLineTail(); });
    step([&] { globals.VersionLabel = std::string(kVersionLabel); });

    bool coreFilesMissing = false;
    step([&] {
        const std::string core = steps.programFolder() + "\\Gfx\\VideoFX\\LCARS_Main000.jpg";
        coreFilesMissing = steps.checkFile(core) != veltro::kFileOk;
    });
    if (coreFilesMissing) {
        step([&] { steps.chompaSay(std::string(kMissingCoreFiles), "Critical"); });
        steps.endProgramAtOnce();
        return StartOutcome::EndedForMissingCoreFiles;
    }

    step([&] { steps.lookUpGameFolder(); });
    step([&] { steps.loadFlags(); });
    if (starting) {
        step([&] {
            steps.playSfx(steps.programFolder() + "\\Sfx\\SystemsOnline.wav", SND_ASYNC | SND_FILENAME);
        });
    }
    step([&] { steps.clearGoodbyePending(); });
    // A start with a package is there to install it: the assistant comes with the install's
    // first question or result, not with a greeting the player did not ask for.
    if (starting && globals.CommandLine.empty()) {
        step([&] {
            if (steps.assistantOn()) {
                steps.chompaStart();
                steps.chompaSay(std::string(kGreeting), "Information");
            }
        });
    }
    step([&] { steps.showMainMenu(); });
    step([&] { steps.setStatusText(std::string(kStandingBy)); });
    // Without a game nothing of it can be checked: the player is told where to choose one.
    bool noGame = false;
    if (gameChecks) {
        step([&] {
            const std::string game = steps.gamePath();
            noGame = game.empty() || steps.checkFile(game + "\\stbc.exe") != veltro::kFileOk;
            if (!noGame) return;
            steps.chompaSay(noGameMessage(game), "Critical");
            if (steps.chompaAsk(std::string(kOpenOptionsQuestion), "Question") == "Yes") steps.showOptions();
        });
    }
    if (gameChecks && !noGame) {
        step([&] { steps.recoverInterruptedChanges(); });
        step([&] { steps.checkPluginFramework(); });
        step([&] {
            steps.clearFileAttributes(steps.gamePath() + "\\data\\TGL\\QuickBattle\\QuickBattle.TGL");
            steps.clearFileAttributes(steps.gamePath() + "\\data\\TGL\\Ships.TGL");
        });
        step([&] {
            if (steps.checkFile(steps.gamePath() + "\\scripts\\Plugins\\Custom\\Custom.py") == veltro::kFileOk)
                steps.upgradePluginLayout();
        });
    }
    if (!starting) return StartOutcome::Completed;
    step([&] { steps.registerPackageFileType(); });
    step([&] {
        if (globals.CommandLine.empty()) return;
        // The hint tells the user what to click; a run that installs a package by itself has
        // nothing to click, and the hint would only stand in front of the install's questions.
        steps.cancelFirstHint();
        steps.showPackager();
    });
    return StartOutcome::Completed;
}

} // namespace veltro::app
