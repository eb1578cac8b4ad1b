#include "platform/Shell.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
extern char** environ;
#endif

namespace veltro {
namespace {

class SystemShell final : public Shell {
public:
    bool open(const std::string& target, std::function<void()> failed) override {
#ifdef _WIN32
        // ShellExecuteA reports failure as a value of 32 or less.
        static_cast<void>(failed);   // ShellExecuteA answers at once
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, "C:\\", SW_SHOWNORMAL));
        return result > 32;
#else
        std::string program = "xdg-open";
        std::string argument = target;
        // posix_spawnp wants writable char* arguments, so the literal and the target are copied
        // into strings that outlive the call.
        char* argv[] = {program.data(), argument.data(), nullptr};
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return false;
        pid_t pid = 0;
        // If the redirection cannot be set up, nothing is spawned.
        const bool started =
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) return false;
        // The opener may live as long as the program it starts; its verdict comes when it ends.
        std::thread([pid, failed = std::move(failed)] {
            int status = 0;
            // A signal interrupting waitpid is retried, so the child is still reaped.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // An opener killed by a signal counts as a failure, like a nonzero exit.
            const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!opened && failed) failed();
        }).detach();
        return true;
#endif
    }
};

} // namespace

Shell& systemShell() {
    // Built on the first call, once, even if several threads make that call together.
    static SystemShell shell;
    return shell;
}

} // namespace veltro
