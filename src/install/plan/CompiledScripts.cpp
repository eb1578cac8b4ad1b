/*
 * Works out, from a script's target, the targets of its compiled copies and back, and tells
 * whether a copy on disk was compiled from a script by matching the modification time stamped in
 * the copy's header against the script file's own.
 */
#include "install/plan/CompiledScripts.h"

#include "platform/CodePage.h"
#include "platform/File.h"

#include <array>

namespace veltro::install {

bool isScript(std::string_view target) {
    // More than three characters, so a bare ".py" is not a script while "a.py" is.
    return target.size() > 3 && codepage::equalsIgnoreCaseUtf8(target.substr(target.size() - 3), ".py");
}

std::vector<std::string> compiledTargetsOf(const std::string& scriptTarget) {
    if (!isScript(scriptTarget)) return {};
    return {scriptTarget + "c", scriptTarget + "o"};
}

std::optional<std::string> scriptTargetOf(const std::string& compiledTarget) {
    const std::string_view target = compiledTarget;
    // Fewer than five characters cannot hold a name plus ".pyc", so ".pyc" on its own is no copy.
    if (target.size() < 5) return std::nullopt;
    const std::string_view tail = target.substr(target.size() - 4);
    if (!codepage::equalsIgnoreCaseUtf8(tail, ".pyc") && !codepage::equalsIgnoreCaseUtf8(tail, ".pyo")) return std::nullopt;
    // Dropping the last character keeps the case as it stands: "\X.PYO" gives "\X.PY".
    return compiledTarget.substr(0, compiledTarget.size() - 1);
}

std::optional<std::int64_t> modificationTime(const std::filesystem::path& path) {
    File file(path, File::Access::Read);
    File::Facts facts;
    // Nothing also for a folder or any other file that is not regular.
    if (!file.open() || !file.describe(facts) || !facts.regular) return std::nullopt;
    return facts.modified;
}

bool compiledFrom(const std::filesystem::path& path, std::int64_t modified) {
    File file(path, File::Access::Read);
    std::array<unsigned char, 8> header{};
    if (!file.open() || file.readAt(header.data(), header.size(), 0) != static_cast<std::int64_t>(header.size())) return false;
    // Bytes 4 to 7, least significant first; a file shorter than eight bytes was already judged no
    // copy.
    const std::uint32_t stamped = static_cast<std::uint32_t>(header[4]) | static_cast<std::uint32_t>(header[5]) << 8 |
                                  static_cast<std::uint32_t>(header[6]) << 16 | static_cast<std::uint32_t>(header[7]) << 24;
    // The game's stat time is held in 32 bits.
    return stamped == static_cast<std::uint32_t>(modified);
}

} // namespace veltro::install
