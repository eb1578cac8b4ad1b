#pragma once

#include "install/records/InstallRecord.h"

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// The same thing in the game, whatever letter case or separators a record gave it: a file or a
// folder below its root, or an entry of one of the game's tables. The changes records hold on one
// key are that thing's layers, the latest on top; a file's attributes and its content are one thing.
namespace veltro::install {

struct ChangeKey {
    enum class Thing { GameFile, ProgramFile, Folder, ShipsEntry, QuickBattleEntry };
    Thing thing = Thing::GameFile;
    std::string folded;  // the path ('\' separators; a folder's closing in '\') or the entry's key, case folded

    auto operator<=>(const ChangeKey&) const = default;
    // Whether this is a game file or folder below `folder` (not the folder itself).
    bool below(const ChangeKey& folder) const;
};

struct ChangeKeyHash {
    std::size_t operator()(const ChangeKey& key) const noexcept;
};

ChangeKey changeKey(const RecordedChange& change);
// The key of a file in the game folder (a target text, "\scripts\Custom\a.py").
ChangeKey gameFileKey(std::string_view target);
// The key of a folder in the game folder (a target text, "\scripts\Custom" or "\scripts\Custom\").
ChangeKey gameFolderKey(std::string_view folder);

} // namespace veltro::install
