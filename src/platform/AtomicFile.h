#pragma once

#include "platform/File.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace veltro {

// Replaces a file all at once or not at all: the bytes go to a fresh temporary file beside the
// target, which is flushed to disk and then renamed over the target. A reader sees the old
// file or the complete new one, never a part; a failure at any point leaves the old file as it
// was. A target without write permission is read-only and is refused (EACCES), as Windows
// refuses to replace a read-only file.
class AtomicFileWriter {
public:
    // Creates the temporary file exclusively in the target's folder. Throws std::system_error.
    explicit AtomicFileWriter(const std::filesystem::path& target);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFileWriter();

    // Throws std::system_error (for example EFBIG or ENOSPC).
    void write(std::string_view bytes);
    // Flushes, syncs, renames over the target and syncs the folder. Throws std::system_error.
    // Without `sync` the file is renamed into place unsynced: still whole or absent for every
    // reader and after the process dies, only not ordered against a power failure.
    void commit(bool sync = true);

    const std::filesystem::path& target() const noexcept { return target_; }
    // Where the new content is written until commit() renames it over the target.
    const std::filesystem::path& temporary() const noexcept { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    File file_;
    bool committed_ = false;
};

// One-call form of AtomicFileWriter. Throws std::system_error.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, bool sync = true);

// Creates `target`, which must not exist (EEXIST), holding `parts` one after the other, without
// syncing: for files whose safety lies elsewhere (a temporary file that is renamed into place
// under an install record). A failure removes what was written. Throws std::system_error.
void writeNewFile(const std::filesystem::path& target, std::initializer_list<std::string_view> parts);
// The same with the content given block by block: `nextBlock` is called until it gives an empty
// block, and whatever it raises removes what was written and is raised again.
void writeNewFileFrom(const std::filesystem::path& target, const std::function<std::string_view()>& nextBlock);

// Moves a file (or a link, as it is) to `to`, replacing what is there, in one rename; across
// file systems it is copied whole and then removed. Throws std::system_error.
void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// From now on every write of file content through these functions into `folder` (into any
// folder when it is empty) fails with `err` (ENOSPC: a full disk), or works again with 0. For
// tests: nothing else can fill a disk on demand.
void simulateWriteFailure(int err, const std::filesystem::path& folder = {});

} // namespace veltro
