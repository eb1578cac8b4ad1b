// Any bytes given to the TGL reader either load or fail with our own error; nothing crashes,
// hangs or reads out of bounds. What loads must also write (or be refused with our own error),
// and what is written must load back and write again to the same bytes. Reading and writing
// stay in memory (the file reader differs only in where its bytes come from), so the run goes at
// the reader's pace, not the disk's.
#include "platform/Error.h"
#include "tgl/TGLFileRep.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string tableBytes(const veltro::tgl::TGLStrings& strings) {
    std::string bytes;
    veltro::tgl::TGLFileRep().WriteBytes(strings, [&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string written;
    try {
        const auto strings = veltro::tgl::TGLFileRep().ReadBytes({reinterpret_cast<const char*>(data), size}, "input.TGL");
        written = tableBytes(strings);
    } catch (const veltro::Error&) {
        return 0; // unreadable, or e.g. two names with one hash key
    }
    const auto again = veltro::tgl::TGLFileRep().ReadBytes(written, "written.TGL");
    if (tableBytes(again) != written) std::abort();
    return 0;
}
