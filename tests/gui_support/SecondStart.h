#pragma once

#include "app/ui/SingleInstance.h"

#include <QString>

#include <string>
#include <vector>

namespace veltro::test {

// A socket name of this test program's own, so that tests never reach a player's running program
// nor each other's.
QString testSocketName();

// What a second start of the program does with `arguments`: hands its command line over the
// socket `name`, here from another thread while this one lets `running` answer. True once
// `running` took it and its handler ran.
bool handOverFromSecondStart(ui::SingleInstance& running, const QString& name, const std::vector<std::string>& arguments);

} // namespace veltro::test
