#pragma once

#include "install/records/ChangeKey.h"
#include "install/records/GameSession.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veltro::tgl {
class TGLStrings;
}

// The small steps that rolling back an install and undoing one share.
namespace veltro::install {

// Puts the entry under `key` back to `value` exactly (taken out when there is none).
void setEntryText(tgl::TGLStrings& strings, const std::string& key, const std::optional<TglEntryText>& value);
// The entry under `key` as records keep it; nothing when there is none.
std::optional<TglEntryText> entryText(const tgl::TGLStrings& strings, const std::string& key);
std::optional<TglEntryText> currentEntry(GameSession& session, TglTable table, const std::string& key);

// The attributes a record keeps and compares: read-only, hidden, system and archive.
#ifdef _WIN32
// Windows sets the archive bit itself on every file written, and Wine shows it on every file, so
// there it tells nothing about who changed a file's attributes since.
inline constexpr std::uint32_t kComparedAttributes =
    win32::kFileAttributeReadOnly | win32::kFileAttributeHidden | win32::kFileAttributeSystem;
#else
inline constexpr std::uint32_t kComparedAttributes = win32::kFileAttributeReadOnly | win32::kFileAttributeHidden |
                                                     win32::kFileAttributeSystem | win32::kFileAttributeArchive;
#endif
bool sameAttributes(std::uint32_t a, std::uint32_t b);

// Sets the file's attributes back to `change.before` when it still has `change.after`, or
// always with `force`; false when it was left alone.
bool restoreAttributes(GameSession& session, const AttributeChange& change, bool force = true);

} // namespace veltro::install
