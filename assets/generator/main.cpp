// Writes the program's run-time files (pictures, panel frames, sounds, the plugin framework's
// stand-in) into the program folder. The build runs it whenever its own sources change.
//
//   veltro-assetgen PROGRAM_FOLDER [--contact-sheet FILE.png] [--desktop-files SHARE_FOLDER]

#include "Generators.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  std::filesystem::path programFolder;
  std::filesystem::path contactSheet;
  std::filesystem::path desktopFiles;
  const char* usage = "usage: %s PROGRAM_FOLDER [--contact-sheet FILE.png] [--desktop-files SHARE_FOLDER]\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--contact-sheet" && i + 1 < argc) contactSheet = argv[++i];
    else if (arg == "--desktop-files" && i + 1 < argc) desktopFiles = argv[++i];
    else if (programFolder.empty() && !arg.starts_with("--")) programFolder = arg;
    else {
      std::fprintf(stderr, usage, argv[0]);
      return 2;
    }
  }
  if (programFolder.empty()) {
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  // Text needs a GUI application for its fonts; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  try {
    assetgen::Output out(programFolder, !contactSheet.empty());
    assetgen::writeSkins(out);
    assetgen::writePanels(out);
    assetgen::writeAssistantPictures(out);
    assetgen::writeSounds(out);
    assetgen::writeFoundation(out);
    if (!contactSheet.empty()) assetgen::writeContactSheet(out, contactSheet);
    if (!desktopFiles.empty()) assetgen::writeSystemDesktopFiles(desktopFiles);
    std::printf("veltro-assetgen: %zu files written to %s\n", out.written(),
                programFolder.string().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veltro-assetgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
