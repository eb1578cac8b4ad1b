#pragma once

#include <string>

namespace veltro::test {

struct CommandResult {
    int status; // the exit status, -1 when the command did not exit normally
    std::string output;
};

// Runs a shell command line in the test's sandboxed environment and collects its stdout (add
// "2>&1" to the line for stderr too).
CommandResult runCommand(const std::string& commandLine);

// `text` as one word of a shell command line, whatever characters it holds.
std::string shellQuoted(const std::string& text);

} // namespace veltro::test
