// Any bytes given to TGLFile::Load either load or fail with our own error; nothing crashes,
// hangs or reads out of bounds. What loads must also write (or be refused with our own error),
// and what is written must load back to the same bytes.
#include "platform/Error.h"
#include "tgl/TGLFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    try {
        file.Update(inputPath(), true);
    } catch (const veltro::Error&) {
        return 0; // e.g. two names with one hash key
    }
    const std::string written = readBytes(inputPath());
    veltro::tgl::TGLFile again;
    again.SetFilename(inputPath());
    again.Load();
    again.Update(inputPath(), true);
    if (readBytes(inputPath()) != written) std::abort();
    return 0;
}
