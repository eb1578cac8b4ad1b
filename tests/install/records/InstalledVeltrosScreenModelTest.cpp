/*
 * Tests the screen model that shows an installed Veltro and asks before uninstalling one.
 * showInstalled turns a package record into a display date, one line per file tagged with its
 * change state and any later install that replaced it, and the ship list. uninstallAsked first
 * asks the player through the services. It then calls the installed-Veltros service and reports
 * the outcome with say. ScriptedServices records every question and message so the tests compare
 * exact text and kind, while FakeInstalledVeltros is given the outcome or failure to return.
 */
#include "install/records/InstalledVeltrosScreenModel.h"
#include "support/FakeInstalledVeltros.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace veltro::test {
namespace {

using assistant::Answer;
using assistant::MessageKind;
using install::UninstallResult;

// Stands in for the screen's services: ask always returns the scripted answer whatever the
// question, and sounds are dropped, so only asked and said are checked.
struct ScriptedServices final : install::InstalledVeltrosServices {
    FakeInstalledVeltros game;
    Answer answer = Answer::Yes;
    std::vector<std::pair<std::string, MessageKind>> asked, said;

    install::InstalledVeltrosService& installed() override { return game; }
    void say(const std::string& message, MessageKind kind) override { said.emplace_back(message, kind); }
    Answer ask(const std::string& question, MessageKind kind) override {
        asked.emplace_back(question, kind);
        return answer;
    }
    void playSound(const std::string&, std::uint32_t) override {}
};

TEST(InstalledVeltrosScreenModel, ShowsGameFilesWithTheirStateShipsAndTheDate) {
    // The package has two files; the second is then marked changed, and a third change with only a
    // target is appended as replaced by "Refit".
    auto package = installedPackage("Scout", "2026-12-13T04:10:00Z", {"\\scripts\\Scout.py", "\\sfx\\scout.wav"},
                                    {"Scout"});
    package.changes[1].state = install::ChangeState::ChangedSince;
    install::FileChange gone;
    gone.target = "\\scripts\\old.pyc";
    package.changes.push_back({gone, install::ChangeState::ReplacedByLater, "Refit"});

    const install::InstalledVeltroShown shown = install::showInstalled(package);

    // An ISO UTC time is shown with the T as a space, seconds dropped and Z written as UTC:
    // "2026-12-13T04:10:00Z" becomes "2026-12-13 04:10 UTC".
    EXPECT_EQ(shown.date, "2026-12-13 04:10 UTC");
    EXPECT_EQ(shown.files, (std::vector<std::string>{"\\scripts\\Scout.py", "\\sfx\\scout.wav (changed since)",
                                                     "\\scripts\\old.pyc (removed) (replaced by \"Refit\")"}));
    EXPECT_EQ(shown.ships, std::vector<std::string>{"Scout"});
}

TEST(InstalledVeltrosScreenModel, ShowsADateOfAnotherShapeAsItIs) {
    // A date that does not have the ISO shape, the empty one included, passes through unchanged.
    EXPECT_EQ(install::shownDate("yesterday"), "yesterday");
    EXPECT_EQ(install::shownDate(""), "");
}

// One row of the parameterised uninstall test. The outcome and failure are handed to the fake,
// result and said are what uninstallAsked must return and report, and uninstalled tells whether
// the fake must have been called.
struct UninstallCase {
    const char* what;
    Answer answer;
    std::optional<install::UninstallOutcome> outcome;
    std::optional<std::string> failure;
    UninstallResult result;
    std::vector<std::pair<std::string, MessageKind>> said;
    bool uninstalled;
};

class UninstallAsked : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(UninstallAsked, AsksFirstAndSaysHowItWent) {
    const UninstallCase& c = GetParam();
    ScriptedServices services;
    services.game.packages.push_back(installedPackage("Scout", "2026-12-13T04:10:00Z", {"\\scripts\\Scout.py"}));
    services.answer = c.answer;
    services.game.outcome = c.outcome;
    services.game.failWith = c.failure;

    EXPECT_EQ(install::uninstallAsked("Scout", services), c.result);

    // The question is asked exactly once in every case, even when the answer is None and the
    // uninstall is declined.
    EXPECT_EQ(services.asked, (std::vector<std::pair<std::string, MessageKind>>{
                                  {"Remove Veltro \"Scout\" from your Game?", MessageKind::Question}}));
    EXPECT_EQ(services.said, c.said);
    if (c.uninstalled) {
        // Exactly one uninstall call, for "Scout", is expected whenever the player said yes, even
        // when it then fails.
        EXPECT_EQ(services.game.uninstalled, (std::vector<std::pair<std::string, bool>>{{"Scout", false}}));
    } else {
        EXPECT_TRUE(services.game.uninstalled.empty());
    }
}

const std::string kRemoved = "Veltro \"Scout\" has been removed from your Game!";

// Kept changes are listed comma-separated, with the backup path added only where one is given.
// Failures follow the lead sentence, each after two spaces, as a Critical message. A removal with
// failures reports both the removal and a Critical message that not everything was put back.
INSTANTIATE_TEST_SUITE_P(
    Answers, UninstallAsked,
    ::testing::Values(
        UninstallCase{"yes", Answer::Yes, std::nullopt, std::nullopt, UninstallResult::Removed,
                      {{kRemoved, MessageKind::Information}}, true},
        UninstallCase{"no", Answer::No, std::nullopt, std::nullopt, UninstallResult::Declined, {}, false},
        UninstallCase{"a repeated question", Answer::None, std::nullopt, std::nullopt, UninstallResult::Declined,
                      {}, false},
        UninstallCase{"kept changes", Answer::Yes,
                      install::UninstallOutcome{true, {{"C:\\Game\\scripts\\Scout.py", ""}, {"C:\\Game\\a.txt", "C:\\Game\\Veltro\\backup\\1"}}, {}, {}, false, {}},
                      std::nullopt, UninstallResult::RemovedKeepingChanges,
                      {{kRemoved, MessageKind::Information},
                       {"You changed these files after Veltro \"Scout\" was installed, so they stay as they are: "
                        "C:\\Game\\scripts\\Scout.py, C:\\Game\\a.txt (the file from before it is kept as "
                        "C:\\Game\\Veltro\\backup\\1)",
                        MessageKind::Warning}},
                      true},
        UninstallCase{"not removed", Answer::Yes,
                      install::UninstallOutcome{false, {}, {"The file a.txt is in use.", "Disk full."}, {}, false, {}},
                      std::nullopt, UninstallResult::Failed,
                      {{"Veltro \"Scout\" could not be removed from your Game!  The file a.txt is in use.  Disk full.",
                        MessageKind::Critical}},
                      true},
        UninstallCase{"removed but not all put back", Answer::Yes,
                      install::UninstallOutcome{true, {}, {"The file a.txt is in use."}, {}, false, {}}, std::nullopt,
                      UninstallResult::Failed,
                      {{kRemoved, MessageKind::Information},
                       {"Not everything Veltro \"Scout\" changed could be put back!  The file a.txt is in use.",
                        MessageKind::Critical}},
                      true},
        UninstallCase{"the game cannot be opened", Answer::Yes, std::nullopt,
                      std::string("The game folder cannot be locked."), UninstallResult::Failed,
                      {{"Veltro \"Scout\" could not be removed from your Game!  The game folder cannot be locked.",
                        MessageKind::Critical}},
                      true}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so "kept changes" becomes
        // "kept_changes".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(InstalledVeltrosScreenModel, NothingSelectedAsksNothing) {
    ScriptedServices services;
    // An empty name returns NothingSelected before any question, message or uninstall call.
    EXPECT_EQ(install::uninstallAsked("", services), UninstallResult::NothingSelected);
    EXPECT_TRUE(services.asked.empty());
    EXPECT_TRUE(services.said.empty());
    EXPECT_TRUE(services.game.uninstalled.empty());
}

} // namespace
} // namespace veltro::test
