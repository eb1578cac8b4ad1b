#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A zip's central directory as it stands in the file. libarchive's zip reader gives a pipe's
// entry as a plain file (a workaround for a zip writer that stored pipes so), and of entries
// that share one local header it gives one, so what the directory itself says of its entries
// is read here, for the archive's refusals. Nothing of the entries' data is read.
namespace veltro::install {

struct ZipDirectoryEntry {
    std::string name;                      // as stored: the zip's own encoding
    std::optional<std::uint32_t> unixMode;  // when a Unix system wrote the entry: its st_mode
    std::uint64_t localHeader = 0;         // where its local header starts
    std::uint64_t compressedSize = 0;
};

// The directory's entries in the order it lists them; nothing when the file holds no end of
// central directory that leads to a whole directory (the archive's reader then says what is wrong).
std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(const std::filesystem::path& path);

} // namespace veltro::install
