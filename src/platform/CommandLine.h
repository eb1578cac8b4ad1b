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

// Sets the process up for installs of thousands of small files, where the C library's defaults
// cost a third more time; call first in main, before any thread starts:
// - local times are converted with the time zone read once. With TZ unset, the C library looks
//   at /etc/localtime again for every conversion, and a zip's entries each carry a local time:
//   five looks per file of a mod. A TZ already set is kept;
// - the heap grows in large steps: an install's plan and record grow by thousands of small
//   pieces, and growing a page at a time costs a system call and a fault for each.
void tuneForManyFiles();

} // namespace veltro
