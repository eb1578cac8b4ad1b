#include "support/RunCommand.h"

#include "support/TestEnvironment.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace veltro::test {

CommandResult runCommand(const std::string& commandLine) {
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const auto n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::filesystem::path errors = makeTempDir("run") / "err";
    const CommandResult run = runCommand(shellCommand(program, arguments) + " </dev/null 2>" + shellQuoted(errors.string()));
    return {run.status, run.output, readFile(errors)};
}

std::string shellCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = shellQuoted(program);
    for (const std::string& argument : arguments) line += " " + shellQuoted(argument);
    return line;
}

std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

} // namespace veltro::test
