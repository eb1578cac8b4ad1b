#pragma once

#include "tgl/TGLStrings.h"

#include <string>
#include <string_view>

namespace veltro::tgl {

// One TGL string table on disk and its entries in memory. Callers change Strings() directly
// and then Update. Filenames are the program's path texts (UTF-8, backslashes allowed).
class TGLFile {
public:
    // Stored without leading and trailing spaces.
    void SetFilename(std::string_view filename);
    const std::string& Filename() const noexcept { return filename_; }

    TGLStrings& Strings() noexcept { return strings_; }
    const TGLStrings& Strings() const noexcept { return strings_; }

    // Replaces Strings() by the file's entries, in file order. On failure ("TGLFileRep.ReadFile")
    // Strings() keeps what it held.
    void Load();

    // Writes Strings() as a new table at `outputFilename`, replacing an existing file (only when
    // `overwrite`) all at once: a failure leaves the old file whole and no temporary file behind.
    // Strings() is not changed.
    void Update(std::string_view outputFilename, bool overwrite);

private:
    std::string filename_;
    TGLStrings strings_;
};

} // namespace veltro::tgl
