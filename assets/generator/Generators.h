#pragma once

#include "Canvas.h"

namespace assetgen {

void writeSkins(Output& out);            // screen skins, logo, About picture
void writePanels(Output& out);           // the three looping display panels
void writeAssistantPictures(Output& out); // figure frames, kind icons, input box buttons
void writeSounds(Output& out);           // the wave files
void writeFoundation(Output& out);       // the plugin framework's stand-in

// The desktop entry and the package type for every user of a system the program is installed
// on: <share>/applications and <share>/mime/packages.
void writeSystemDesktopFiles(const std::filesystem::path& shareFolder);

// One PNG with every kept picture and its name.
void writeContactSheet(const Output& out, const std::filesystem::path& file);

} // namespace assetgen
