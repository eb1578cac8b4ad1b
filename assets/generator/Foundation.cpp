// The plugin framework's stand-in. The program copies every folder inside Foundation into the
// game folder; ours holds the marker file and the framework's scripts as small placeholders
// that say what they are. They serve the tests and the stand-in game of scripts/run: each
// carries the placeholder line, so the program never offers them for a player's game.

#include "Generators.h"

#include "effects/AssetPaths.h"
#include "install/apply/PluginFramework.h"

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
      std::string(veltro::install::kPlaceholderLine),
  });
  if (name == "FoundationConfig")
    body += lines({"", "# The installer treats this file as the mark of an installed framework."});
  return body;
}

} // namespace

void writeFoundation(Output& out) {
  // A real framework put into the program folder is the player's: never write over it.
  const std::string programFolder = out.root().string();
  if (veltro::install::frameworkCopyIn(programFolder) == veltro::install::FrameworkCopy::Real) return;
  const std::string root(names::kFoundation);
  for (std::string_view script : veltro::install::kFrameworkScripts) out.bytes(root + std::string(script) + ".py", placeholder(script));
  // Files lying directly in the folder are not copied into a game: this one explains the rest.
  out.bytes(root + "\\ReadMe.txt",
            lines({"Stand-in for the Foundation plugin framework, made by Veltro Installer's build.",
                   "The scripts are placeholders for tests and the stand-in game only; Veltro",
                   "Installer never installs them into a game. To let it install the framework",
                   "into your game, replace this folder's content with the real framework (its",
                   "scripts folder goes directly in here)."}));
}

} // namespace assetgen
