#include "platform/Shell.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
extern char** environ;
#endif

namespace veltro {
namespace {

class SystemShell final : public Shell {
public:
    bool open(const std::string& target) override {
#ifdef _WIN32
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, "C:\\", SW_SHOWNORMAL));
        return result > 32;
#else
        std::string program = "xdg-open";
        std::string argument = target;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
        // The opener may live as long as the mail program it starts; reap it without waiting.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        return true;
#endif
    }
};

} // namespace

Shell& systemShell() {
    static SystemShell shell;
    return shell;
}

} // namespace veltro
