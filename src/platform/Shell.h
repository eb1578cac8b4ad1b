#pragma once

#include <string>

namespace veltro {

// Hands a document or link to the desktop (ShellExecuteA with the default verb). The desktop
// program implements it with Qt's URL opener; tests give a recording fake.
class Shell {
public:
    virtual ~Shell() = default;
    // True when the desktop accepted the request; nothing waits for the opened program.
    virtual bool open(const std::string& target) = 0;
};

// The system's own: ShellExecuteA on Windows, xdg-open elsewhere (started directly, no shell
// command line, so the target cannot change what runs).
Shell& systemShell();

} // namespace veltro
