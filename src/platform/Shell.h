#pragma once

#include <functional>
#include <string>

namespace veltro {

// Hands a document or link to the desktop (ShellExecuteA with the default verb). The desktop
// program implements it with Qt's URL opener; tests give a recording fake.
class Shell {
public:
    virtual ~Shell() = default;
    // False when the desktop refused the request at once. Where it can only tell later (the
    // opener runs as long as the program it starts), `failed` runs then, on another thread.
    // Nothing waits for the opened program.
    virtual bool open(const std::string& target, std::function<void()> failed = {}) = 0;
};

// The system's own: ShellExecuteA on Windows, xdg-open elsewhere (started directly, no shell
// command line, so the target cannot change what runs; its complaints go nowhere, for the
// caller says what went wrong in its own words).
Shell& systemShell();

} // namespace veltro
