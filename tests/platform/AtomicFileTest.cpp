/*
 * Checks that AtomicFileWriter and writeFileAtomically change the target only at commit, replace
 * it whole and keep its Unix permission bits. It also checks that every failure leaves the
 * original content and no extra entry in the folder. Failures arrive as std::system_error, whose
 * errno value errorOf extracts so each case can be compared with a number. A case that throws
 * nothing yields 0. On POSIX, FileSizeLimit temporarily lowers RLIMIT_FSIZE to force a write to
 * fail.
 */
#include "platform/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <system_error>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;
using veltro::AtomicFileWriter;
using veltro::writeFileAtomically;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

// The folder holds only the target, so any count above 1 means a temporary file was left behind.
std::size_t entriesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
    return n;
}

#ifndef _WIN32
// Makes every write beyond `limit` bytes of a file fail with EFBIG while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        // SIGXFSZ is ignored because, with its default action, exceeding the limit would kill the
        // test process. Ignored, the write fails with EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit reduced = previous_;
        // Only the soft limit is lowered. Keeping the hard limit lets the destructor raise the
        // soft limit back without privileges.
        reduced.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit() {
        // Restores in reverse order: the limit first, then the signal handler.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};
#endif

// Runs step and returns the error number of a std::system_error it throws, or 0 if it returns
// normally. Other exceptions pass through.
int errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

} // namespace

TEST(AtomicFile, CreatesAndReplacesFilesWhole) {
    const fs::path dir = veltro::test::makeTempDir("atomic");
    const fs::path target = dir / "Ships.TGL";
    writeFileAtomically(target, "first");
    EXPECT_EQ(readFile(target), "first");

    // Gives the target unusual bits, rw-r-----, so that the check at the end can tell they
    // survived the replacement.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    {
        AtomicFileWriter writer(target);
        writer.write("sec");
        // The explicit length keeps the embedded NUL. "sec" plus these 9 bytes gives the 12-byte
        // content expected below.
        writer.write(std::string("ond\0bytes", 9));
        EXPECT_EQ(readFile(target), "first") << "the target changes only at commit";
        writer.commit();
    }
    EXPECT_EQ(readFile(target), std::string("second\0bytes", 12));
    EXPECT_EQ(entriesIn(dir), 1u);
    VELTRO_LINUX_ONLY("the replaced file keeps its Unix permission bits");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> attempt;
        int expectedErrno;
    };
    const Case cases[] = {
#ifndef _WIN32 // Windows has no file-size limit to provoke a failed write with
        {"write beyond the file size limit",
         [](const fs::path& target) {
             // The file may hold 1024 bytes while 4096 are written. The limit object dies inside
             // the lambda, so the checks below read the file with the old limit back.
             FileSizeLimit limit(1024);
             writeFileAtomically(target, std::string(4096, 'x'));
         },
         EFBIG},
#endif
        {"abandoned without commit",
         [](const fs::path& target) {
             // The writer goes out of scope without commit. Nothing is thrown, hence the expected
             // 0.
             AtomicFileWriter writer(target);
             writer.write("never committed");
         },
         0},
        {"read-only target",
         [](const fs::path& target) {
             // EACCES is expected even though the folder itself stays writable.
             fs::permissions(target, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
             writeFileAtomically(target, "replacement");
         },
         EACCES},
        {"folder missing",
         [](const fs::path& target) { writeFileAtomically(target.parent_path() / "no" / "file", "x"); },
         ENOENT},
    };
    for (const auto& c : cases) {
        // A fresh folder per case keeps one case's leftovers out of another case's entry count.
        const fs::path dir = veltro::test::makeTempDir("atomic-fail");
        const fs::path target = dir / "QuickBattle.TGL";
        writeFile(target, "original");
        EXPECT_EQ(errorOf([&] { c.attempt(target); }), c.expectedErrno) << c.name;
        EXPECT_EQ(readFile(target), "original") << c.name;
        EXPECT_EQ(entriesIn(dir), 1u) << c.name;
    }
}
