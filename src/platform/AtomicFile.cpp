/*
 * Writes files so that a failure leaves either the old content or the complete new content.
 * AtomicFileWriter creates a hidden temporary file beside the target, gives it the target's mode
 * and takes the writes. On commit it syncs, closes and renames the temporary over the target;
 * otherwise its destructor removes it. writeNewFile and writeNewFileFrom create files that must
 * not exist and remove them on any failure. A process-wide simulated error, set by
 * simulateWriteFailure and tested by writeFailsFor, makes content writes into a chosen folder
 * fail.
 */
#include "platform/AtomicFile.h"

#include "platform/NativePath.h"
#include "platform/Umask.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <span>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veltro {
namespace {

// Zero turns simulation off; any other value is the errno that each affected write throws.
int simulatedWriteError = 0;
// Empty means every folder; otherwise only targets whose parent path equals this path exactly.
fs::path simulatedFolder;

[[noreturn]] void fail(int err, const std::string& what, const fs::path& path) {
    // Each failure becomes a std::system_error in the generic category, with the path quoted in
    // UTF-8.
    throw std::system_error(err, std::generic_category(), what + " '" + utf8PathText(path) + "'");
}

// Our own read-only rule: no write permission bit means read-only, even for root.
void refuseReadOnlyTarget(const fs::path& target) {
    std::error_code ec;
    const auto status = fs::status(target, ec);
    // A target that is missing or cannot be examined is no obstacle, and the write goes ahead as a
    // new file.
    if (ec || !fs::exists(status)) return;
    // Only the permission bits count, so root is refused as well; e.g. mode 0444 is refused, 0644
    // is not.
    if ((status.permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write |
                                                   fs::perms::others_write)) == fs::perms::none) {
        fail(EACCES, "cannot replace the read-only file", target);
    }
}

// The temporary file is hidden beside its target (".name.XXXXXX"), so it is renamed within one
// folder and cannot be taken for a file of the game.
File openTempFile(const fs::path& target, fs::path& temp) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread is seeded from the random device and the clock, so threads do not draw the same
    // sequence of names.
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::u8string name = u8"." + target.filename().u8string() + u8".";
    File file;
    // Only a name clash (EEXIST) draws again, up to 100 times. Any other error, or the hundredth
    // clash, ends the loop and returns the unopened File for the caller to report.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::u8string unique = name;
        // Six of the 62 letters are drawn; e.g. target save.dat gives a name like
        // .save.dat.aZ3k9Q.
        for (int i = 0; i < 6; ++i) unique += static_cast<char8_t>(kLetters[random() % kLetters.size()]);
        temp = folder / unique;
        file = File(temp, File::Access::CreateNew, true);
        if (file.open() || file.error() != EEXIST) break;
    }
    return file;
}

// A new file gets the mode a newly written file would have, or the mode of the file it replaces.
unsigned modeFor(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    // An existing target passes on all its bits, setuid and sticky included, because perms::mask
    // covers them. A new file gets 0666 less the umask, e.g. 0644 under umask 022.
    if (!ec && fs::exists(status)) return static_cast<unsigned>(status.permissions() & fs::perms::mask);
    return 0666u & ~processUmask();
}

#ifdef _WIN32

int replaceFile(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    // Only access denial keeps its meaning; every other Windows error is reported as EIO.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
void syncFolder(const fs::path&) {} // MOVEFILE_WRITE_THROUGH already waited for the disk.

#else

int replaceFile(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()); }
void syncFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // The rename is done; a folder we cannot open cannot be synced either.
    ::fsync(fd);
    ::close(fd);
}

#endif

bool writeFailsFor(const fs::path& target) {
    return simulatedWriteError != 0 && (simulatedFolder.empty() || target.parent_path() == simulatedFolder);
}

} // namespace

void simulateWriteFailure(int err, const fs::path& folder) {
    simulatedWriteError = err;
    simulatedFolder = folder;
}

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : target_(target) {
    // Checked first, so a read-only target fails before any temporary file appears.
    refuseReadOnlyTarget(target_);
    file_ = openTempFile(target_, temp_);
    if (!file_.open()) fail(file_.error(), "cannot create a temporary file beside", target_);
    // Best effort, as a copy would be: the content matters more than its mode.
    file_.setPermissions(modeFor(target_));
}

AtomicFileWriter::~AtomicFileWriter() {
    file_.close();
    if (!committed_ && !temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    // The file is closed only by commit(), so a later write, or a write after a failed rename,
    // throws EBADF.
    if (!file_.open()) fail(EBADF, "cannot write after committing", target_);
    // Empty writes return before the simulated failure is checked, so writing nothing never fails.
    if (bytes.empty()) return;
    if (writeFailsFor(target_)) fail(simulatedWriteError, "cannot write the new content of", target_);
    if (!file_.write(bytes)) fail(file_.error(), "cannot write the new content of", target_);
}

void AtomicFileWriter::commit(bool sync) {
    if (!file_.open()) fail(EBADF, "cannot commit twice", target_);
    // The content must reach the disk before the rename, or a power failure could leave the new
    // name with missing data.
    if (sync && !file_.sync()) fail(file_.error(), "cannot flush the new content of", target_);
    if (!file_.close()) fail(file_.error(), "cannot flush the new content of", target_);
    // Checked again because the target may have lost its write bits while the new content was
    // being written.
    refuseReadOnlyTarget(target_);
    // On failure the target is untouched and the temporary file stays until the destructor removes
    // it.
    if (replaceFile(temp_, target_) != 0) fail(errno, "cannot replace", target_);
    committed_ = true;
    // Syncing the folder after the rename makes the new directory entry durable; errors here are
    // ignored because the rename already happened.
    if (sync) syncFolder(target_);
}

void writeFileAtomically(const fs::path& target, std::string_view bytes, bool sync) {
    AtomicFileWriter writer(target);
    writer.write(bytes);
    writer.commit(sync);
}

void writeNewFile(const fs::path& target, std::initializer_list<std::string_view> parts) {
    File file(target, File::Access::CreateNew);
    if (!file.open()) fail(file.error(), "cannot create", target);
    int err = 0;
    // A call whose parts are all empty is never hit by the simulated failure, the same as write().
    const bool anyBytes = std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return !part.empty(); });
    if (anyBytes && writeFailsFor(target)) {
        err = simulatedWriteError;
    } else if (!file.writeParts(std::span<const std::string_view>(parts.begin(), parts.size()))) {
        err = file.error();
    }
    // A close error counts only when nothing failed before, so the first cause is the one thrown.
    if (!file.close() && err == 0) err = file.error();
    if (err != 0) {
        std::error_code ec;
        // Removing the file after closing it leaves no half-written file behind; the removal's own
        // error is dropped.
        fs::remove(target, ec);
        fail(err, "cannot write", target);
    }
}

void writeNewFileFrom(const fs::path& target, const std::function<std::string_view()>& nextBlock) {
    File file(target, File::Access::CreateNew);
    if (!file.open()) fail(file.error(), "cannot create", target);
    int err = 0;
    try {
        // The increment runs before the test, so after an error nextBlock is called once more and
        // its block is dropped.
        for (std::string_view block = nextBlock(); !block.empty() && err == 0; block = nextBlock()) {
            if (writeFailsFor(target)) {
                err = simulatedWriteError;
            } else if (!file.write(block)) {
                err = file.error();
            }
        }
    } catch (...) {
        // Anything nextBlock throws closes and removes the file and is then rethrown unchanged.
        file.close();
        std::error_code ec;
        fs::remove(target, ec);
        throw;
    }
    if (!file.close() && err == 0) err = file.error();
    if (err != 0) {
        std::error_code ec;
        fs::remove(target, ec);
        fail(err, "cannot write", target);
    }
}

void moveReplacing(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // MOVEFILE_COPY_ALLOWED lets Windows itself copy and delete across volumes.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return;
    fail(GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO, "cannot move " + utf8PathText(from) + " to", to);
#else
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    // Only a rename across devices falls back to copying and then removing the source.
    if (errno != EXDEV) fail(errno, "cannot move " + utf8PathText(from) + " to", to);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) fail(ec.value(), "cannot copy " + utf8PathText(from) + " to", to);
    // The error from removing the source is ignored, because the content is already at `to`.
    fs::remove(from, ec);
#endif
}

} // namespace veltro
