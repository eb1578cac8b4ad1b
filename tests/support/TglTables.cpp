/*
 * Test helpers that write a string table from UTF-8 rows and read one back as UTF-8 rows,
 * converting each field to and from UTF-16 at the TGLFile boundary.
 */
#include "support/TglTables.h"

#include "platform/CodePage.h"
#include "tgl/TGLFile.h"

#include <algorithm>

namespace veltro::test {

void writeTglTable(const std::filesystem::path& path, const std::vector<TglRow>& rows) {
    std::filesystem::create_directories(path.parent_path());
    tgl::TGLFile file;
    for (const auto& [name, text, sound] : rows) {
        file.Strings().Add(codepage::utf8ToUtf16(name), codepage::utf8ToUtf16(text), codepage::utf8ToUtf16(sound));
    }
    // True lets the update replace a table already at the path.
    file.Update(path.string(), true);
}

std::vector<TglRow> tglTableRows(const std::filesystem::path& path) {
    tgl::TGLFile file;
    file.SetFilename(path.string());
    file.Load();
    std::vector<TglRow> rows;
    for (const auto& entry : file.Strings()) {
        rows.emplace_back(codepage::utf16ToUtf8(entry->Name), codepage::utf16ToUtf8(entry->Data),
                          codepage::utf16ToUtf8(entry->MediaFilename));
    }
    // Tuples compare name first, then text, then sound, so the result does not depend on the order
    // the file holds.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace veltro::test
