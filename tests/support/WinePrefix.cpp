#include "support/WinePrefix.h"

#include "support/TestEnvironment.h"

#include <cstdlib>

namespace veltro::test {

std::filesystem::path winePrefix() { return std::getenv("WINEPREFIX"); }

void writeSystemReg(const std::string& body) {
    writeFile(winePrefix() / "system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" + body);
}

} // namespace veltro::test
