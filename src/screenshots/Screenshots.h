#pragma once

#include <QDir>

#include <string>

// Pictures of the program's windows for a person to judge, drawn on whatever platform Qt runs
// on (scripts/screenshots uses the offscreen one). Each part of the program adds its own shots.
namespace veltro::screenshots {

// Saves `name`.png into the output folder and says so on standard output.
void save(const QDir& output, const QString& name, const QImage& picture);

// The assistant speaking an information message, a warning, and a "Warning" question.
void takeAssistantShots(const QDir& output, const std::string& programFolder);

// The main menu (also with a lit button), the options screen, Help and About.
void takeShellShots(const QDir& output, const std::string& programFolder);

// The installer screen on a sample folder, its progress panel during an install, and an
// overwrite question over it.
void takePackagerShots(const QDir& output, const std::string& programFolder);

// The installed-packages screen with a few sample packages, one of them selected.
void takeInstalledShots(const QDir& output, const std::string& programFolder);

} // namespace veltro::screenshots
