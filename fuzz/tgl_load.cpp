// Any bytes given to TGLFile::Load either load or fail with our own error; nothing crashes,
// hangs or reads out of bounds. What loads must also write (or be refused with our own error),
// and what is written must load back to the same bytes.
#include "platform/Error.h"
#include "tgl/TGLFile.h"
#include "tgl/TGLFileRep.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& inputPath() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return (base && *base ? std::string(base) : std::string("/tmp")) + "/veltro-fuzz-tgl-" +
               std::to_string(::getpid()) + ".TGL";
    }();
    return path;
}

void writeBytes(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeBytes(inputPath(), reinterpret_cast<const char*>(data), size);
    veltro::tgl::TGLFile file;
    file.SetFilename(inputPath());
    try {
        file.Load();
    } catch (const veltro::Error&) {
        return 0;
    }
    std::string written;
    try {
        written = veltro::tgl::TGLFileRep().Serialize(inputPath(), &file.Strings(), true);
    } catch (const veltro::Error&) {
        return 0; // e.g. two names with one hash key
    }
    writeBytes(inputPath(), written.data(), written.size());
    veltro::tgl::TGLFile again;
    again.SetFilename(inputPath());
    again.Load();
    if (veltro::tgl::TGLFileRep().Serialize(inputPath(), &again.Strings(), true) != written) std::abort();
    return 0;
}
