/*
 * Runs a helper through posix_spawnp with stdin, stdout and stderr on /dev/null, and waits for its
 * exit status. On Windows nothing is run and -1 is returned. systemProcessRunner hands out one
 * process-wide instance.
 */
#include "platform/ProcessRunner.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace veltro {
namespace {

class SystemProcessRunner final : public ProcessRunner {
public:
    int run(const std::vector<std::string>& arguments) override {
        if (arguments.empty()) return -1;
        // argv needs non-const char*, which the const arguments cannot give.
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        for (auto& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
#ifdef _WIN32
        // Nothing on Windows runs helper programs: the shell reads the registry itself.
        return -1;
#else
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return -1;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawnp looks argv[0] up in PATH and passes on the current environment.
        const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return -1;
        int status = 0;
        // A signal interrupting the wait retries it instead of leaving the child unwaited.
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        // A child ended by a signal gives -1, like one that never started.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }
};

} // namespace

ProcessRunner& systemProcessRunner() {
    static SystemProcessRunner runner;
    return runner;
}

} // namespace veltro
