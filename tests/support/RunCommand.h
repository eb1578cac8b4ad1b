#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltro::test {

struct CommandResult {
    int status; // the exit status, -1 when the command did not exit normally
    std::string output;
};

// Where output that nobody reads goes, in a command line: "/dev/null", on Windows "NUL".
#ifdef _WIN32
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

// Runs a shell command line (cmd.exe's on Windows) in the test's sandboxed environment and collects its stdout (add
// "2>&1" to the line for stderr too).
CommandResult runCommand(const std::string& commandLine);

struct ProgramRun {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` and nothing on its stdin; stdout and stderr come back apart.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments);

// `program` and `arguments` as one shell command line.
std::string shellCommand(const std::string& program, const std::vector<std::string>& arguments);

// `text` as one word of a shell command line, whatever characters it holds.
std::string shellQuoted(const std::string& text);
std::string shellQuoted(const char* text);
std::string shellQuoted(const std::filesystem::path& path);

} // namespace veltro::test
