// Any bytes given to the TGL reader either load or fail with our own error; nothing crashes,
// hangs or reads out of bounds. What loads must also write (or be refused with our own error),
// and what is written must load back and write again to the same bytes. Writing stays in memory
// so the run goes at the reader's pace, not the disk's.
#include "platform/Error.h"
#include "tgl/TGLFileRep.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace {

// The reader takes a file name: inputs go through one file of this run's own in TMPDIR (put it
// on a memory file system).
const std::string& inputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("veltro-fuzz-tgl-" + std::to_string(std::random_device{}()) + ".TGL"))
            .string();
    return path;
}

void writeInput(std::string_view bytes) {
    std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string tableBytes(const veltro::tgl::TGLStrings& strings) {
    std::string bytes;
    veltro::tgl::TGLFileRep().WriteBytes(strings, [&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeInput({reinterpret_cast<const char*>(data), size});
    std::string written;
    try {
        const auto strings = veltro::tgl::TGLFileRep().ReadFile(inputPath());
        written = tableBytes(strings);
    } catch (const veltro::Error&) {
        return 0; // unreadable, or e.g. two names with one hash key
    }
    writeInput(written);
    const auto again = veltro::tgl::TGLFileRep().ReadFile(inputPath());
    if (tableBytes(again) != written) std::abort();
    return 0;
}
