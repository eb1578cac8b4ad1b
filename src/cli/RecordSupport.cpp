/*
 * Builds the install service for one game folder, with its waiting and recovery notices sent to
 * standard error. Also turns an uninstall outcome into warning and critical lines plus printed
 * names, and folds the outcome into a flag that callers carry across several undos.
 */
#include "cli/RecordSupport.h"

#include "cli/TerminalHost.h"
#include "install/plan/SafeTarget.h"

#include <iostream>

namespace veltro::cli {

install::GameInstalledVeltros serviceFor(Folders& folders) {
    // The game path is captured by value in the waiting lambda below, so it must be resolved
    // before the service is built.
    folders.resolve();
    return install::GameInstalledVeltros(
        {folders.gamePath, folders.program.writable},
        [gamePath = folders.gamePath] { std::cerr << terminalLine(install::waitingMessage(gamePath)) << std::endl; },
        [](const install::RecoveryNote& note) { std::cerr << terminalLine("Warning: " + install::recoveryMessage(note)) << std::endl; });
}

bool reportUndo(const std::string& name, const install::UninstallOutcome& outcome, bool& changedSince) {
    for (const auto& kept : outcome.keptChanged) std::cerr << terminalLine("Warning: " + install::keptChangeMessage(name, kept)) << "\n";
    for (const auto& file : outcome.missingOriginals) std::cerr << terminalLine("Warning: " + install::missingOriginalMessage(file)) << "\n";
    for (const auto& failure : outcome.failures) std::cerr << terminalLine("Critical: " + failure) << "\n";
    if (outcome.unfinished) std::cerr << terminalLine("Critical: " + install::unfinishedRemovalMessage(name)) << "\n";
    for (const auto& copy : outcome.compiledKept) std::cout << install::printableName(install::compiledCopyMessage(name, copy)) << "\n";
    // The flag is OR-ed in, so over several undos it stays true once any one of them kept a
    // changed file.
    changedSince = changedSince || !outcome.keptChanged.empty();
    return outcome.removed && outcome.keptChanged.empty() && outcome.failures.empty() && outcome.missingOriginals.empty();
}

} // namespace veltro::cli
