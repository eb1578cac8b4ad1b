#pragma once

#include <string>

// File-system steps the installer uses in long step lists. None of them raises: CheckFile turns
// every doubt into "missing", the other two leave the file system as far as they got, and
// callers that need certainty check again with CheckFile.
namespace veltro {

inline constexpr const char* kFileOk = "--> OK!";
inline constexpr const char* kFileMissing = "--> ERROR:  Missing File!!!";

// kFileOk when a file (not a folder) exists at the path, else kFileMissing. An empty path or one
// with wildcards or characters Windows does not allow in names counts as missing.
std::string CheckFile(const std::string& path);

// Makes the file or folder normal: read-only, hidden, system and archive cleared.
void ClearFileAttributes(const std::string& path);

// Copies every folder matching `source` (its last component may be a wildcard; files lying
// directly in the source folder are not copied) into `destination` under its own name, merging
// into folders that exist and overwriting files. Stops at the first failure.
void CopyFolder(const std::string& source, const std::string& destination);

} // namespace veltro
