#pragma once

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace veltro::test {

using TglRow = std::tuple<std::string, std::string, std::string>;  // name, text, sound (UTF-8)

// A string table at `path` (folders made as needed) holding `rows` in the order given.
void writeTglTable(const std::filesystem::path& path, const std::vector<TglRow>& rows);

// The table's entries sorted by name, so tests compare contents, not order.
std::vector<TglRow> tglTableRows(const std::filesystem::path& path);

} // namespace veltro::test
