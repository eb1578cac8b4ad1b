#pragma once

#include <cstdint>
#include <string>

namespace veltro::test {

// True when this Windows program runs under Wine; false on Windows itself and on Linux.
bool runningUnderWine();

// The text the system gives for a Win32 error code, as error descriptions quote it (ending in
// "\r\n"): Windows' English wording on Windows and in the Linux build, whose stand-in copies it,
// and Wine's own shorter wording under Wine. Only the codes the tests meet are known.
std::string systemText(std::uint32_t code);

// The same without its line end, as a message that goes on after the reason shows it.
std::string systemReason(std::uint32_t code);

} // namespace veltro::test
