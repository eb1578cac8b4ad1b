#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace veltro::test {

// Everything below a folder that an undo must give back: each file's bytes and attributes
// (read-only, hidden, system, archive) and each folder, by its path relative to the root.
struct TreeEntry {
    bool folder = false;
    std::string bytes;
    std::uint32_t attributes = 0;
    bool operator==(const TreeEntry&) const = default;
};
using GameTree = std::map<std::string, TreeEntry>;

GameTree snapshotTree(const std::filesystem::path& root);

// Names what differs, for a failing comparison.
std::string treeDifference(const GameTree& expected, const GameTree& actual);

} // namespace veltro::test
