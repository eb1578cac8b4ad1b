#pragma once

#include <QPixmap>

namespace veltro::ui {

// The pictures built into the program rather than its skin: the logo of the main menu and the
// Help window (215 x 87), and the program's picture of the About window and the window icon.
QPixmap veltroLogo();
QPixmap programPicture();

} // namespace veltro::ui
