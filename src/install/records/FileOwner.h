#pragma once

#include "install/records/InstallRecord.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Who wrote a game file: the conflict view of the installs, by their records. The latest install
// that changed a file is the one whose content the game should hold there; the file's content
// now says whether it still does.
namespace veltro::install {

struct FileOwner {
    enum class State {
        WrittenBy,     // holds, unchanged, what `install` wrote
        ChangedSince,  // `install` wrote (or removed) it last, and something else changed it since
        RemovedBy,     // `install` removed it, and it is still gone
        GameOwn,       // no installed Veltro changed it
        Missing,       // no installed Veltro changed it, and there is no such file
    } state = State::GameOwn;
    std::string install;
};

// `installed`: the installed records, in any order; `now` reads the file's content now (nothing:
// no file), only when an install changed it.
FileOwner ownerOf(const std::vector<const InstallRecord*>& installed, const std::string& target,
                  const std::function<std::optional<FileFingerprint>()>& now);

// "\scripts\Main.py: written by Veltro "Fleet Mod 1.2"", and the other states in words.
std::string ownerText(const std::string& target, const FileOwner& owner);

} // namespace veltro::install
