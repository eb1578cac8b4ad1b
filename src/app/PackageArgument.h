#pragma once

#include <string>
#include <string_view>

namespace veltro::app {

// The package a command line names, as the installer opens it. `commandLine` is CommandLine as
// received: from the Windows shell the package's full path in double quotes, from a Linux
// desktop a plain path (quoted by commandLineTail when it holds a blank) or a file:// URI.
// Surrounding blanks and one pair of enclosing double quotes are dropped; a file URI whose host
// is empty or "localhost" becomes its percent-decoded path. "" for an empty command line.
// Raises veltro::Error naming the argument when it is an address of anything but a local file
// or its escapes are broken.
std::string packagePathFromCommandLine(std::string_view commandLine);

} // namespace veltro::app
