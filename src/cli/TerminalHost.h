#pragma once

#include "install/apply/InstallerHost.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

namespace veltro::cli {

// How `install` treats files that exist.
enum class Overwrite { Ask, All, None };

struct TerminalOptions {
    Overwrite overwrite = Overwrite::Ask;
    bool quiet = false;          // only warnings and errors
    bool json = false;           // the summary as JSON
    bool barAllowed = false;     // the message stream is a terminal
    std::string variant;         // --variant: which variant of an archive that holds several
};

// The terminal as the installer's host. Messages, questions and the progress bar all go to the
// message stream (standard error), so standard output carries only what a script reads; every
// line starts with the program's name. The bar follows the whole install of a package, its read
// and its writing, appears once the package has taken half a second and ends at 100%.
class TerminalHost : public install::InstallerHost {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    TerminalHost(TerminalOptions options, std::ostream& messages, std::istream& answers, Clock clock = {});

    void playSound(const std::string&, std::uint32_t) override {}
    void say(const std::string& message, install::MessageKind kind) override;
    install::Answer ask(const std::string& question, install::MessageKind kind) override;
    void messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon) override;
    void showProgress(const std::string& packagePath) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressValue(std::int64_t value) override;
    void hideProgress() override;
    void setWriteProgress(std::uint64_t written, std::uint64_t total) override;
    std::optional<std::string> chooseVariant(const std::string& archivePath, const std::vector<std::string>& variants) override;

private:
    void showBar();
    void drawBar(int percent);
    // The package's work is done: the bar shows 100% and ends.
    void finishBar();
    // Ends the bar's line where it stands, so a message can follow; the next progress draws it anew.
    void endBar();

    TerminalOptions options_;
    std::ostream& out_;
    std::istream& in_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_{};
    std::int64_t maximum_ = 0;
    std::int64_t value_ = 0;
    bool writing_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t toWrite_ = 0;
    int percent_ = -1;
    bool barShown_ = false;
};

// The --overwrite option of the commands that write a mod's files: ask (only where standard input
// is a terminal, checked before anything is written), all or none.
void addOverwriteOption(CLI::App* command, TerminalOptions& options);

// A line of the command as the terminal gets it: "veltro: " and the text on one line, with the
// control characters of names escaped, so nothing in a package can steer the terminal.
std::string terminalLine(const std::string& text);

} // namespace veltro::cli
