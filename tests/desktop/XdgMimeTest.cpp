/*
 * Runs the real desktop tools end to end. Registration uses systemProcessRunner in fresh XDG
 * folders, then xdg-mime is asked which type a package file has and which desktop entry opens that
 * type by default. The test skips when any needed tool is missing from PATH.
 */
#include "helpers/FileTypeAssociation.h"

#include "DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace veltro;

namespace {

// Splits PATH at colons, visiting empty entries too, because the loop runs while start is at most
// the length. An empty entry gives a bare name with no parent, which is skipped, so the current
// folder is never searched. For example, "/usr/bin:" tries "/usr/bin/xdg-mime" and then the bare
// "xdg-mime".
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        auto end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// What the program writes to its standard output, its first line without the line end.
std::string firstLineOf(std::vector<std::string> arguments) {
    // The child's standard output goes to the write end, and the child closes its copy of the read
    // end.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end of file once the child exits; if it
    // stayed open, the loop would wait forever.
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    // If the spawn failed, nothing is read and the result is empty.
    for (ssize_t n; started == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(pipeEnds[0]);
    if (started == 0) waitpid(pid, nullptr, 0);
    // With no newline, find returns npos and the whole output is kept.
    return output.substr(0, output.find('\n'));
}

// xdg-mime asks the desktop's own library for a file's type only inside a known desktop; GNOME's
// gio reads the shared-mime-info database as every desktop does.
class DesktopSession {
    // Scoped like ScopedEnv, so the variables last only as long as the session object.
    veltro::test::ScopedEnv desktop_{"XDG_CURRENT_DESKTOP", "GNOME"};
    veltro::test::ScopedEnv vfs_{"GIO_USE_VFS", "local"};
};

} // namespace

TEST(XdgMime, TheDesktopOpensPackagesWithThisProgram) {
    for (const char* tool : {"xdg-mime", "update-mime-database", "update-desktop-database", "gio"}) {
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    test::FreshXdgFolders xdg;
    const fs::path program = test::makeTempDir("Veltro Installer") / "veltro-installer";
    test::writeFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    // The upper-case extension checks that the glob is registered as case-insensitive.
    const fs::path package = test::makeTempDir("mods") / "Galaxy Class.VELTRO";
    test::writeFile(package, "Ship header\n");

    // The real runner rebuilds the caches, and the queries below read those caches.
    RegisterPackageFileType(program, systemProcessRunner());

    DesktopSession session;
    EXPECT_EQ(firstLineOf({"xdg-mime", "query", "filetype", package.string()}), "application/x-veltro-package");
    EXPECT_EQ(firstLineOf({"xdg-mime", "query", "default", "application/x-veltro-package"}),
              "veltro-installer.desktop");
}
