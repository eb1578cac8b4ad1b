#pragma once

#include <string>
#include <vector>

namespace veltro {

// The program's arguments, its own name first, as UTF-8 texts. On Windows they are read again
// from the system's UTF-16 command line: the argv the C runtime hands over holds them in the
// ANSI code page, where a name outside it is already lost.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Standard output and error carry the bytes written, unchanged: on Windows they would otherwise
// turn each "\n" into CR LF and what a script reads would differ from system to system.
void useBinaryStandardStreams();

} // namespace veltro
