#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game compiles each script it loads into a ".pyc" (or, optimised, ".pyo") beside it and
// loads that copy even when the script is gone. A copy's header is four bytes of magic and the
// script's modification time (seconds since 1970, four bytes little-endian): the copy belongs to
// the script file whose time it carries, and to no other.
namespace veltro::install {

// Whether `target` names a script the game compiles: it ends in ".py", in any case.
bool isScript(std::string_view target);

// The targets of the compiled copies a script's target may have: "\x.py" gives "\x.pyc", "\x.pyo".
std::vector<std::string> compiledTargetsOf(const std::string& scriptTarget);

// The script's target a compiled copy's target belongs to ("\x.pyc" gives "\x.py"); nothing when
// `target` names no compiled copy.
std::optional<std::string> scriptTargetOf(const std::string& compiledTarget);

// The file's modification time as a compiled copy's header would hold it; nothing when it cannot
// be read.
std::optional<std::int64_t> modificationTime(const std::filesystem::path& path);

// Whether the file at `path` is a compiled copy of a script whose modification time was `modified`.
bool compiledFrom(const std::filesystem::path& path, std::int64_t modified);

} // namespace veltro::install
