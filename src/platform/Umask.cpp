#include "platform/Umask.h"

#ifndef _WIN32
#include <fstream>
#include <string>
#include <sys/stat.h>
#endif

namespace veltro {

unsigned processUmask() {
#ifdef _WIN32
    return 0;
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    }
    // Without /proc: the only portable way is to set a mask and put the old one back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
#endif
}

} // namespace veltro
