#pragma once

#include <cstdint>
#include <string>

// What Wine does otherwise than Windows, for the tests that check the system's own answers: each
// difference is named here once, and a test that meets it says so through these.
namespace veltro::test {

// True when this Windows program runs under Wine; false on Windows itself and on Linux.
bool runningUnderWine();

// The text the system gives for a Win32 error code, as error descriptions quote it (ending in
// "\r\n"): Windows' English wording on Windows and in the Linux build, whose stand-in copies it,
// and Wine's own shorter wording under Wine ("File not found." for "The system cannot find the
// file specified."). Only the codes the tests meet are known.
std::string systemText(std::uint32_t code);

// The same without its line end, as a message that goes on after the reason shows it.
std::string systemReason(std::uint32_t code);

// The attributes a file with none of its own reads back with: FILE_ATTRIBUTE_NORMAL, but under
// Wine FILE_ATTRIBUTE_ARCHIVE, which Wine reports on every file and never clears.
std::uint32_t plainFileAttributes();

} // namespace veltro::test
