#pragma once

#include <cstdint>

namespace veltro::test {

// Whether writing a read-only file is refused here. Windows always refuses, as does the Linux
// build's stand-in for the attribute; Wine keeps the attribute as Unix permission bits, which do
// not stop root, so under Wine run as root (as CI runs) such a file is written.
bool readOnlyFilesRefuseWriting();

// What a test says when it skips its read-only cases for that reason.
inline constexpr const char* kReadOnlyNotRefusedHere =
    "Wine run as root writes read-only files (it keeps the attribute as Unix permission bits); Windows refuses";

// `attributes` as getFileAttributes gives them back: under Wine with the archive bit, which
// Wine shows on every file (Windows clears it when told to).
std::uint32_t asShown(std::uint32_t attributes);

} // namespace veltro::test
