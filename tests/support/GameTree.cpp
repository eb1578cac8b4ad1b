/*
 * Captures a folder tree as a map from relative path to entry, and lists how two captures differ.
 * snapshotTree records folders, and for each file its bytes and its attributes masked to
 * kComparedAttributes. treeDifference reports missing, changed and added paths, one per line.
 */
#include "support/GameTree.h"

#include "install/records/ChangeSteps.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace veltro::test {

GameTree snapshotTree(const fs::path& root) {
    GameTree tree;
    // Throws filesystem_error when root is missing or unreadable, since no error_code is passed.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        TreeEntry state;
        state.folder = entry.is_directory();
        if (!state.folder) {
            state.bytes = readFile(entry.path());
            state.attributes = win32::getFileAttributes(entry.path()) & install::kComparedAttributes;  // what an undo gives back
        }
        // generic_string gives '/' separators, so a key reads "Data/Ships/a.tgl" on every
        // platform.
        tree.emplace(fs::relative(entry.path(), root).generic_string(), std::move(state));
    }
    return tree;
}

std::string treeDifference(const GameTree& expected, const GameTree& actual) {
    std::string text;
    for (const auto& [path, state] : expected) {
        const auto found = actual.find(path);
        // The checks run in this order, so each path reports only its first difference.
        if (found == actual.end()) text += "missing: " + path + "\n";
        else if (found->second.folder != state.folder) text += "folder/file swapped: " + path + "\n";
        else if (found->second.bytes != state.bytes) text += "other bytes: " + path + "\n";
        else if (found->second.attributes != state.attributes) {
            text += "other attributes: " + path + " (" + std::to_string(found->second.attributes) + ", not " +
                    std::to_string(state.attributes) + ")\n";
        }
    }
    // A second pass is needed because paths only in `actual` are never reached by the first.
    for (const auto& [path, state] : actual) {
        if (!expected.count(path)) text += "added: " + path + "\n";
    }
    // An empty string means the two trees are equal.
    return text;
}

} // namespace veltro::test
