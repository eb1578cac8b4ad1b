/*
 * Acts as the installer's host on a terminal: messages, yes/no/all questions and a progress bar
 * all write to one message stream. showProgress resets the bar state for each package. The
 * maximum, value and write-progress setters update that state and redraw through showBar. Any
 * message or question first calls endBar so its text starts on a fresh line. The options decide
 * how quiet output is, the fixed answers of --overwrite and whether a bar may appear at all.
 */
#include "cli/TerminalHost.h"

#include "install/plan/ArchivePlan.h"
#include "install/plan/SafeTarget.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <map>
#include <istream>
#include <ostream>

namespace veltro::cli {
namespace {

constexpr auto kBarDelay = std::chrono::milliseconds(500);
constexpr int kBarWidth = 40;

} // namespace

std::string terminalLine(const std::string& text) { return "veltro: " + install::printableName(oneLine(text)); }

TerminalHost::TerminalHost(TerminalOptions options, std::ostream& messages, std::istream& answers, Clock clock)
    : options_(options), out_(messages), in_(answers), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

void TerminalHost::say(const std::string& message, install::MessageKind kind) {
    const bool alarming = kind == install::MessageKind::Critical || kind == install::MessageKind::Warning;
    // Under quiet, every kind other than Critical and Warning is dropped.
    if (options_.quiet && !alarming) return;
    endBar();
    out_ << terminalLine(assistant::kindText(kind) + ": " + message) << std::endl;
}

install::Answer TerminalHost::ask(const std::string& question, install::MessageKind kind) {
    // With --overwrite all or none the question is never printed, and the answer is fixed.
    if (options_.overwrite == Overwrite::All) return install::Answer::All;
    if (options_.overwrite == Overwrite::None) return install::Answer::No;
    endBar();
    for (;;) {
        out_ << terminalLine(assistant::kindText(kind) + ": " + question) << " [y]es / [n]o / [a]ll: " << std::flush;
        std::string line;
        // The command refuses to ask without a terminal; one that closes meanwhile keeps the file.
        if (!std::getline(in_, line)) {
            out_ << "\n";
            return install::Answer::No;
        }
        if (line == "y" || line == "Y" || line == "yes" || line == "Yes") return install::Answer::Yes;
        if (line == "n" || line == "N" || line == "no" || line == "No") return install::Answer::No;
        // Any other reply, an empty line included, repeats the question.
        if (line == "a" || line == "A" || line == "all" || line == "All") return install::Answer::All;
    }
}

void TerminalHost::messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon) {
    endBar();
    out_ << terminalLine(title + ": " + text) << std::endl;
}

void TerminalHost::showProgress(const std::string& packagePath) {
    // A bar left from the previous package is completed at 100% before the state is reset.
    finishBar();
    started_ = clock_();
    maximum_ = 0;
    value_ = 0;
    writing_ = false;
    written_ = toWrite_ = 0;
    // -1 is never a real percent, so the first draw is not skipped as unchanged.
    percent_ = -1;
    if (!options_.quiet) out_ << terminalLine("Installing " + systemPathText(packagePath)) << std::endl;
}

void TerminalHost::setProgressMaximum(std::int64_t maximum) {
    maximum_ = maximum;
    value_ = 0;
}

void TerminalHost::setProgressValue(std::int64_t value) {
    value_ = value;
    showBar();
}

void TerminalHost::setWriteProgress(std::uint64_t written, std::uint64_t total) {
    writing_ = true;
    written_ = written;
    toWrite_ = total;
    showBar();
}

void TerminalHost::hideProgress() { finishBar(); }

void TerminalHost::finishBar() {
    if (barShown_) drawBar(100);
    endBar();
}

void TerminalHost::showBar() {
    // Without a positive maximum there is nothing to scale by, so no bar is shown.
    if (options_.quiet || !options_.barAllowed || maximum_ <= 0) return;
    // The first draw waits until kBarDelay has passed since showProgress; once the bar is shown,
    // it keeps updating.
    if (!barShown_ && clock_() - started_ < kBarDelay) return;
    // The package's bytes are read once and its files written once; until the files are known,
    // they are taken to be about as big as the package.
    const auto read = static_cast<std::uint64_t>(maximum_);
    const std::uint64_t done = writing_ ? read + written_ : static_cast<std::uint64_t>(std::max<std::int64_t>(value_, 0));
    // For a 1000-byte package read halfway the bar shows 500*100/2000 = 25%. While writing 300 of
    // 600 file bytes it shows 1300*100/1600 = 81%.
    const std::uint64_t whole = writing_ ? read + toWrite_ : 2 * read;
    drawBar(static_cast<int>(done * 100 / whole));
}

void TerminalHost::drawBar(int percent) {
    // The clamp keeps the filled count within kBarWidth.
    if (percent > 100) percent = 100;
    // The bar is redrawn only when the percent changes, which keeps the output small.
    if (barShown_ && percent == percent_) return;
    percent_ = percent;
    // At 50%, 50*40/100 = 20 '#' characters followed by 20 spaces.
    const int filled = percent * kBarWidth / 100;
    // The leading carriage return redraws the bar over its own line.
    out_ << "\rveltro: installing [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << "%" << std::flush;
    barShown_ = true;
}

void TerminalHost::endBar() {
    if (!barShown_) return;
    out_ << "\n";
    barShown_ = false;
}

std::optional<std::string> TerminalHost::chooseVariant(const std::string& archivePath, const std::vector<std::string>& variants) {
    // Nobody is asked here: without --variant the archive is refused, naming every variant.
    if (options_.variant.empty()) {
        throw Error("veltro", install::refusedArchiveMessage(archivePath, install::variantsReason(variants, std::nullopt)));
    }
    return options_.variant;
}

void addOverwriteOption(CLI::App* command, TerminalOptions& options) {
    command->add_option("--overwrite", options.overwrite, "Replacing files that exist: ask, all or none")
        ->transform(CLI::CheckedTransformer(std::map<std::string, Overwrite>{
            {"ask", Overwrite::Ask}, {"all", Overwrite::All}, {"none", Overwrite::None}}))
        ->default_str("ask");
    // This runs once parsing completes, when the option's value is known, and before any action
    // starts.
    command->parse_complete_callback([&options] {
        // A question nobody can answer would keep files silently.
        if (options.overwrite == Overwrite::Ask && !isTerminal(0)) {
            throw CLI::ValidationError("--overwrite",
                                       "ask needs a terminal to ask on, and standard input is none: pass --overwrite all "
                                       "or --overwrite none");
        }
    });
}

} // namespace veltro::cli
