#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace veltro {

// An exclusive lock that whole programs share through a file: held from acquire() until the
// object goes. A second program asking for it waits; `onWait` runs once, before the waiting
// starts, so the user can be told why nothing happens. The lock file is removed on release, so
// no trace stays beside what it guards; a waiter that finds its file gone takes the lock anew.
// flock on Linux, LockFileEx on Windows: the system drops the lock when the holder dies.
class ExclusiveFileLock {
public:
    // The folder must exist. Throws std::system_error naming the file (ENOENT when the folder
    // is missing or went away while waiting).
    static ExclusiveFileLock acquire(const std::filesystem::path& lockFile, const std::function<void()>& onWait = {});

    ExclusiveFileLock() = default;  // holds nothing
    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
    ~ExclusiveFileLock();

    const std::filesystem::path& path() const noexcept { return path_; }
    // Releases early (the destructor then does nothing).
    void release() noexcept;

private:
    ExclusiveFileLock(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

    std::filesystem::path path_;
    std::intptr_t handle_ = -1;
};

} // namespace veltro
