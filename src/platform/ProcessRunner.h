#pragma once

#include <string>
#include <vector>

namespace veltro {

// Runs a helper program with a fixed argument vector (no shell, so no argument can change what
// runs) and waits for it. The desktop program uses the system's; tests record the calls.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // arguments[0] is the program, looked up in PATH. The exit status, or -1 when the program
    // could not be started (not installed, for instance) or did not exit normally.
    virtual int run(const std::vector<std::string>& arguments) = 0;
};

// Output of the helper goes nowhere: nobody reads it.
ProcessRunner& systemProcessRunner();

} // namespace veltro
