/*
 * Turns recorded changes and target texts into ChangeKeys, so records naming one game file, folder
 * or table entry compare equal whatever their letter case or separators. Paths are case folded
 * through UTF-16, '/' becomes '\', runs of separators collapse, and folder keys close in '\'.
 * Attribute changes share the game-file key with content changes.
 */
#include "install/records/ChangeKey.h"

#include "platform/CodePage.h"

#include <functional>
#include <variant>

namespace veltro::install {

namespace {

std::string foldedPath(std::string_view target, bool folder) {
    std::u16string path = codepage::foldCase(codepage::utf8ToUtf16(target));
    std::u16string out;
    out.reserve(path.size() + 1);
    for (char16_t c : path) {
        if (c == u'/') c = u'\\';
        // Collapses runs, so "\scripts//a.py" folds to "\scripts\a.py".
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out += c;
    }
    // The closing '\' keeps "\scripts\custom\" from prefixing "\scripts\customx\a.py" in below();
    // an empty folder becomes "\".
    if (folder && (out.empty() || out.back() != u'\\')) out += u'\\';
    return codepage::utf16ToUtf8(out);
}

struct KeyOf {
    ChangeKey operator()(const FileChange& c) const {
        return {c.root == FileRoot::Game ? ChangeKey::Thing::GameFile : ChangeKey::Thing::ProgramFile, foldedPath(c.target, false)};
    }
    ChangeKey operator()(const FolderChange& c) const { return gameFolderKey(c.target); }
    ChangeKey operator()(const AttributeChange& c) const { return gameFileKey(c.target); }
    ChangeKey operator()(const EntryChange& c) const {
        return {c.table == TglTable::Ships ? ChangeKey::Thing::ShipsEntry : ChangeKey::Thing::QuickBattleEntry,
                codepage::utf16ToUtf8(codepage::foldCase(codepage::utf8ToUtf16(c.key)))};
    }
};

} // namespace

// The strict size test excludes the folder itself; program files are never below anything.
bool ChangeKey::below(const ChangeKey& folder) const {
    return (thing == Thing::GameFile || thing == Thing::Folder) && folder.thing == Thing::Folder &&
           folded.size() > folder.folded.size() && folded.starts_with(folder.folded);
}

std::size_t ChangeKeyHash::operator()(const ChangeKey& key) const noexcept {
    // GameFile is 0, so a game file's hash is the string hash alone; other Things alter it.
    return std::hash<std::string>{}(key.folded) ^ (static_cast<std::size_t>(key.thing) * 0x9e3779b97f4a7c15ull);
}

ChangeKey changeKey(const RecordedChange& change) { return std::visit(KeyOf{}, change); }

ChangeKey gameFileKey(std::string_view target) { return {ChangeKey::Thing::GameFile, foldedPath(target, false)}; }

ChangeKey gameFolderKey(std::string_view folder) { return {ChangeKey::Thing::Folder, foldedPath(folder, true)}; }

} // namespace veltro::install
