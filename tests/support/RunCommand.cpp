#include "support/RunCommand.h"

#include "support/TestEnvironment.h"

#include "platform/NativePath.h"

#include <array>
#include <cstdio>
#include <filesystem>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace veltro::test {

namespace {

#ifdef _WIN32
// cmd.exe's status for a command it cannot recognize.
constexpr int kNotRecognized = 9009;
#endif

CommandResult runOnce(const std::string& commandLine) {
#ifdef _WIN32
    // cmd.exe reads the line; the outer quotes keep those of the words (cmd /s rules).
    FILE* pipe = _wpopen(pathFromUtf8("\"" + commandLine + "\"").c_str(), L"rb");
#else
    FILE* pipe = popen(commandLine.c_str(), "r");
#endif
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const auto n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
#ifdef _WIN32
    return {_pclose(pipe), output};
#else
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
#endif
}

} // namespace

CommandResult runCommand(const std::string& commandLine) {
    CommandResult result = runOnce(commandLine);
#ifdef _WIN32
    // Wine's cmd.exe, on a machine under load, now and then cannot start a program that is there
    // (reg, the program under test) and says it cannot recognize it; nothing ran, so it is run
    // again. A program truly missing says so every time.
    for (int again = 0; again < 3 && result.status == kNotRecognized; ++again) result = runOnce(commandLine);
#endif
    return result;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::filesystem::path errors = makeTempDir("run") / "err";
    const std::string commandLine =
        shellCommand(program, arguments) + " <" + kNullDevice + " 2>" + shellQuoted(utf8PathText(errors));
    CommandResult run = runCommand(commandLine);
#ifdef _WIN32
    // The shell makes the error file before it starts the program, so without the file nothing
    // ran: Wine's cmd.exe, under load, now and then ends before it gets that far.
    for (int again = 0; again < 3 && !std::filesystem::exists(errors); ++again) run = runCommand(commandLine);
#endif
    return {run.status, run.output, readFile(errors)};
}

std::string shellCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = shellQuoted(program);
    for (const std::string& argument : arguments) line += " " + shellQuoted(argument);
    return line;
}

std::string shellQuoted(const std::string& text) {
#ifdef _WIN32
    // As the C runtime splits a command line: backslashes count only before a quote.
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') result.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        result += c;
    }
    result.append(backslashes, '\\');
    return result + "\"";
#else
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
#endif
}

std::string shellQuoted(const char* text) { return shellQuoted(std::string(text)); }

std::string shellQuoted(const std::filesystem::path& path) { return shellQuoted(utf8PathText(path)); }

} // namespace veltro::test
