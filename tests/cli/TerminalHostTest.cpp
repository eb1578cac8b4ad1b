/*
 * Tests TerminalHost, which prints install progress, messages and overwrite questions on a pair of
 * streams, using a clock the test moves. A progress bar appears only when it is allowed and not
 * quiet, and only once an install has run for more than half a second. Reading and writing share
 * one bar. A message breaks the bar's line, and hiding the bar finishes it at 100%. Questions are
 * answered by the Overwrite option or by lines read from the input. Every line carries the
 * program's prefix, and control characters are escaped.
 */
#include "cli/TerminalHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;
using testing::HasSubstr;
using veltro::cli::Overwrite;
using veltro::cli::TerminalHost;
using veltro::cli::TerminalOptions;
using veltro::install::Answer;
using veltro::install::MessageKind;

namespace {

// A terminal whose clock the test moves.
struct Terminal {
    std::ostringstream out;
    std::istringstream in;
    std::chrono::steady_clock::time_point now{};
    // host is declared after out, in and now, so those members are constructed before host is
    // given them. Its clock lambda reads now through this.
    TerminalHost host;

    explicit Terminal(TerminalOptions options, std::string answers = {})
        : in(std::move(answers)), host(options, out, in, [this] { return now; }) {}
};

TerminalOptions onATerminal() {
    TerminalOptions options;
    options.barAllowed = true;
    return options;
}

} // namespace

TEST(TerminalHost, TheBarAppearsOnlyAfterHalfASecondAndEndsAtAHundred) {
    Terminal quick(onATerminal());
    quick.host.showProgress("quick.Veltro");
    quick.host.setProgressMaximum(1000);
    // At 499 ms the half second has not passed, so no bar is drawn even at 999 of 1000.
    quick.now += 499ms;
    quick.host.setProgressValue(999);
    quick.host.say("Veltro \"quick\" has been installed into your Game!", MessageKind::Information);
    EXPECT_EQ(quick.out.str(), "veltro: Installing quick.Veltro\n"
                               "veltro: Information: Veltro \"quick\" has been installed into your Game!\n");

    // Any package, however small, once it has taken longer than half a second; the bar follows
    // the read (its files taken to be as big as the package until they are known), then the
    // writing, and a message on the way leaves it where it stood.
    Terminal slow(onATerminal());
    slow.host.showProgress("slow.Veltro");
    // The read of 10 counts against 10 more for the files not yet known, 20 in all. A value of 5
    // gives 5/20 = 25%, and 10 gives 50%. The write of 0 of 6 makes the total 16, so 10/16 gives
    // 62%, and 3 of 6 gives 13/16 = 81%. The hashes are 40 × percent / 100 rounded down, so 62%
    // draws 24 of them.
    slow.host.setProgressMaximum(10);
    slow.host.setProgressValue(1);
    slow.now += 501ms;
    slow.host.setProgressValue(5);
    slow.host.setProgressValue(10);
    slow.host.setWriteProgress(0, 6);
    slow.host.setWriteProgress(3, 6);
    // The message ends the bar's line with a newline and prints on its own line. The next progress
    // call draws the bar again.
    slow.host.say("File a.txt was refused", MessageKind::Critical);
    slow.host.setWriteProgress(6, 6);
    slow.host.showProgress("next.Veltro");
    slow.host.setProgressMaximum(10);
    slow.now += 501ms;
    slow.host.setProgressValue(2);
    // Hiding the bar draws it at 100% and ends the line, even though the bar stood at 2 of 10.
    slow.host.hideProgress();
    const std::string bar = "\rveltro: installing [";
    EXPECT_EQ(slow.out.str(), "veltro: Installing slow.Veltro\n" +
                                  bar + "##########                              ] 25%" +
                                  bar + "####################                    ] 50%" +
                                  bar + "########################                ] 62%" +
                                  bar + "################################        ] 81%\n"
                                  "veltro: Critical: File a.txt was refused\n" +
                                  bar + "########################################] 100%\n"
                                  "veltro: Installing next.Veltro\n" +
                                  bar + "####                                    ] 10%" +
                                  bar + "########################################] 100%\n");
}

TEST(TerminalHost, NoBarWithoutATerminalOrWhenQuiet) {
    for (const bool quiet : {false, true}) {
        TerminalOptions options;
        // Whether the bar is disallowed but output is not quiet, or the bar is allowed but output
        // is quiet, no bar is drawn. Quiet hides the information message, but the warning always
        // prints.
        options.barAllowed = quiet;  // not a terminal, or a terminal with -q
        options.quiet = quiet;
        Terminal terminal(options);
        terminal.host.showProgress("/p/a.Veltro");
        terminal.host.setProgressMaximum(10);
        terminal.now += 5s;
        terminal.host.setProgressValue(5);
        terminal.host.say("done", MessageKind::Information);
        terminal.host.say("careful", MessageKind::Warning);
        terminal.host.hideProgress();
        EXPECT_EQ(terminal.out.str().find('%'), std::string::npos);
        EXPECT_EQ(terminal.out.str().find("done") == std::string::npos, quiet);
        EXPECT_THAT(terminal.out.str(), HasSubstr("veltro: Warning: careful\n"));
    }
}

TEST(TerminalHost, QuestionsAreAnsweredByTheOptionOrOnTheTerminal) {
    // With Ask, the unrecognised "maybe" is asked again and "y" then answers Yes, while "a"
    // answers All. Empty input reaches the end of the stream and answers No.
    const struct {
        Overwrite overwrite;
        std::string typed;
        Answer answer;
    } cases[] = {
        {Overwrite::All, "", Answer::All},
        {Overwrite::None, "", Answer::No},
        {Overwrite::Ask, "maybe\ny\n", Answer::Yes},
        {Overwrite::Ask, "a\n", Answer::All},
        {Overwrite::Ask, "", Answer::No},  // the terminal went away: the file is kept
    };
    for (const auto& c : cases) {
        TerminalOptions options;
        options.overwrite = c.overwrite;
        Terminal terminal(options, c.typed);
        EXPECT_EQ(terminal.host.ask("File a.txt already exists!!!  Would you like to Overwrite???", MessageKind::Warning), c.answer)
            << c.typed;
    }
}

TEST(TerminalHost, EveryLineNamesTheProgramAndHoldsNoControlCharacter) {
    // ESC and BEL are printed as \x1B and \x07. The inner CR and LF each become one space, giving
    // two spaces here, and the trailing pair is dropped.
    EXPECT_EQ(veltro::cli::terminalLine("helper_CopyFile: Failed to copy file '/a\x1b]0;x\a'\r\nReason: Access is denied.\r\n"),
              "veltro: helper_CopyFile: Failed to copy file '/a\\x1B]0;x\\x07'  Reason: Access is denied.");
}
