// The plugin framework's stand-in. The program copies every folder inside Foundation into the
// game folder; ours holds the marker file and the framework's scripts as small placeholders
// that say what they are, so an install can be tried without the real framework.

#include "Generators.h"

#include "effects/AssetPaths.h"
#include "install/PluginFramework.h"

#include <string>

namespace assetgen {
namespace {

namespace names = veltro::assets;

// The game runs on Windows; its scripts use CR LF line ends.
std::string lines(std::initializer_list<std::string_view> text) {
  std::string joined;
  for (std::string_view line : text) {
    joined += line;
    joined += "\r\n";
  }
  return joined;
}

std::string placeholder(std::string_view script) {
  const std::string name(script.substr(script.rfind('\\') + 1));
  std::string body = lines({
      "# " + name + ".py",
      "#",
      "# Placeholder written by Veltro Installer's stand-in for the Foundation plugin",
      "# framework. It is not the framework: it only lets the installer's framework check",
      "# and install be tried on a test copy of the game. Install the real framework before",
      "# playing with ship packages.",
      "",
      "VELTRO_PLACEHOLDER = 1",
  });
  if (name == "FoundationConfig")
    body += lines({"", "# The installer treats this file as the mark of an installed framework."});
  return body;
}

} // namespace

void writeFoundation(Output& out) {
  const std::string root(names::kFoundation);
  for (std::string_view script : veltro::install::kFrameworkScripts) out.bytes(root + std::string(script) + ".py", placeholder(script));
  // Files lying directly in the folder are not copied into a game: this one explains the rest.
  out.bytes(root + "\\ReadMe.txt",
            lines({"Stand-in for the Foundation plugin framework, made by Veltro Installer.",
                   "Every folder here is copied into the game folder when the installer is",
                   "asked to install the framework; the scripts are placeholders only."}));
}

} // namespace assetgen
