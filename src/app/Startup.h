#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltro::app {

inline constexpr std::string_view kMissingCoreFiles =
    "Veltro is missing Core Files, please install the Full version of Veltro!!!";
inline constexpr std::string_view kGreeting =
    "Hi There I'm Chompa!!!  I will help you with this Program!";
inline constexpr std::string_view kStandingBy = "Standing By...";
inline constexpr std::string_view kOpenOptionsQuestion = "Open Options to choose the game's folder now?";

// What a player is told when the program has no game to work on: none was found (`gamePath`
// empty), or the folder set holds no stbc.exe; either way where to choose one.
std::string noGameMessage(const std::string& gamePath);

// What the start sets for the whole run.
struct StartGlobals {
    std::string VersionLabel;
    std::string CommandLine;
};

// "Veltro Installer (BETA v1.3)"
std::string mainWindowCaption(std::string_view versionLabel);

// The arguments part of a command line as Windows hands it over. Where the system gives us the
// arguments already split, they are joined with blanks and an argument holding a blank (a
// package path the file manager passes) is put in double quotes, as the Windows shell's open
// command does.
std::string commandLineTail(const std::vector<std::string>& arguments);

// The things the start does, each one step of InitApplication. The shell implements them over
// the real windows, settings and engine; tests record them. Any of them may raise: the start
// then abandons that step silently and runs the next.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    virtual std::string commandLineTail() = 0;
    virtual std::string programFolder() = 0;
    virtual std::string checkFile(const std::string& path) = 0;              // CheckFile
    virtual void chompaSay(const std::string& message, const std::string& kind) = 0;
    // Ends the program at once: no further step, no unload handling, nothing saved.
    virtual void endProgramAtOnce() = 0;
    virtual void lookUpGameFolder() = 0;                                     // sets and stores GamePath
    virtual void loadFlags() = 0;                                            // AssistantOn, SoundFX, VideoFX
    virtual void playSfx(const std::string& path, unsigned flags) = 0;
    virtual void clearGoodbyePending() = 0;
    virtual bool assistantOn() = 0;
    virtual void chompaStart() = 0;
    virtual void showMainMenu() = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // Rolls back an install that a crash cut short (or finishes such an uninstall) and has the
    // assistant say so.
    virtual void recoverInterruptedChanges() = 0;
    virtual void checkPluginFramework() = 0;
    virtual std::string gamePath() = 0;
    virtual void clearFileAttributes(const std::string& path) = 0;
    virtual void upgradePluginLayout() = 0;
    virtual void registerPackageFileType() = 0;
    // Msg_Timer's hint is not given in this run.
    virtual void cancelFirstHint() = 0;
    virtual void showPackager() = 0;
    // A yes/no question through the assistant ("Yes", "No" or ""), and the options screen.
    virtual std::string chompaAsk(const std::string& question, const std::string& kind) = 0;
    virtual void showOptions() = 0;
};

enum class StartOutcome { Completed, EndedForMissingCoreFiles };

// Why the start routine runs.
enum class StartReason {
    ProgramStart,   // every step, the greeting and the start sound with them
    SettingsSaved,  // the options were saved for the same game: the settings are read again, nothing is said
    GameChanged,    // saved with another game folder: its checks run as at a start, nothing else is said
};

// The start routine: runs at program start and again after the options are saved, so every
// step overwrites what it sets and shows again what it shows. After a save it speaks only for
// the new game's checks: the player asked to save, not to hear the start again.
StartOutcome InitApplication(StartGlobals& globals, StartupSteps& steps, StartReason reason = StartReason::ProgramStart);

} // namespace veltro::app
