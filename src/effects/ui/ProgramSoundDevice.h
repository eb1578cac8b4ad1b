#pragma once

// The desktop program's sound device: Qt Multimedia on Linux; on Windows winmm, which the
// Windows build is made without Qt Multimedia for.
#ifdef _WIN32
#include "effects/ui/WindowsSoundDevice.h"
#else
#include "effects/ui/QtSoundDevice.h"
#endif

namespace veltro::effects::ui {

#ifdef _WIN32
using ProgramSoundDevice = WindowsSoundDevice;
#else
using ProgramSoundDevice = QtSoundDevice;
#endif

} // namespace veltro::effects::ui
