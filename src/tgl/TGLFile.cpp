/*
 * Trims a filename of spaces and moves the entry collection to and from disk, each Load or Update
 * using a fresh TGLFileRep.
 */
#include "tgl/TGLFile.h"

#include "tgl/TGLFileRep.h"

namespace veltro::tgl {

void TGLFile::SetFilename(std::string_view filename) {
    const auto first = filename.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        filename_.clear();
        return;
    }
    const auto last = filename.find_last_not_of(' ');
    // For "  a.tgl ", first is 2 and last is 6, so 5 characters are kept: "a.tgl".
    filename_ = std::string(filename.substr(first, last - first + 1));
}

void TGLFile::Load() {
    TGLFileRep rep;
    strings_ = rep.ReadFile(filename_);
}

void TGLFile::Update(std::string_view outputFilename, bool overwrite) {
    TGLFileRep rep;
    rep.WriteFile(outputFilename, &strings_, overwrite);
}

} // namespace veltro::tgl
