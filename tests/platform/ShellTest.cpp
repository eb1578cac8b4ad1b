#include "platform/Shell.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;
using veltro::systemShell;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::ScopedEnv;
using veltro::test::writeFile;

namespace {

// A folder to put on PATH holding a stand-in xdg-open with the given body; it notes its
// argument and where its standard error goes.
fs::path opener(const std::string& body) {
    const fs::path folder = makeTempDir("bin");
    const fs::path script = folder / "xdg-open";
    // The script resets PATH to the system folders so that dirname, printf and readlink are found,
    // since the test's PATH holds only the script's folder; "$0" is the script's own path, so the
    // notes land beside it.
    writeFile(script, "#!/bin/sh\nPATH=/usr/bin:/bin\nnotes=\"$(dirname \"$0\")\"\n"
                      "printf '%s' \"$1\" > \"$notes/argument\"\n"
                      "readlink /proc/self/fd/2 > \"$notes/stderr\"\n" +
                          body);
    // Without the execute bit the PATH lookup would find no runnable opener.
    fs::permissions(script, fs::perms::owner_all);
    return folder;
}

// Waits for the opener's verdict, which comes from another thread when it ends.
struct Verdict {
    std::mutex mutex;
    std::condition_variable changed;
    bool failed = false;

    std::function<void()> callback() {
        // The callback holds a raw this and may run on another thread, so the Verdict must outlive
        // it and every write happens under the mutex.
        return [this] {
            const std::lock_guard lock(mutex);
            failed = true;
            changed.notify_all();
        };
    }
    bool waitForFailure() {
        std::unique_lock lock(mutex);
        // Returns false only if 20 seconds pass without failed being set; the predicate also
        // catches a callback that ran before the wait began.
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return failed; });
    }
};

} // namespace

TEST(SystemShell, WithoutAnOpenerTheRequestIsRefusedAtOnce) {
    // An empty folder as PATH leaves no opener to find.
    const ScopedEnv path("PATH", makeTempDir("empty").string());
    Verdict verdict;
    EXPECT_FALSE(systemShell().open("mailto:someone@example.org", verdict.callback()));
}

TEST(SystemShell, AnOpenerThatFailsIsReportedAndItsComplaintsGoNowhere) {
    const fs::path folder = opener("echo 'xdg-open: no method available' >&2\nexit 3\n");
    const ScopedEnv path("PATH", folder.string());
    Verdict verdict;
    ASSERT_TRUE(systemShell().open("mailto:someone@example.org", verdict.callback()));
    ASSERT_TRUE(verdict.waitForFailure()) << "the opener's failure was never reported";
    EXPECT_EQ(readFile(folder / "argument"), "mailto:someone@example.org");
    // readlink ends its output with a newline, hence the trailing "\n".
    EXPECT_EQ(readFile(folder / "stderr"), "/dev/null\n");
}

#endif
