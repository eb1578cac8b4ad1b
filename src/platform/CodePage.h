#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts cross into files and platform calls in the system's single-byte code page, which is
// Windows-1252 for this program on every system. In memory, core texts are UTF-8 (std::string)
// and TGL texts are UTF-16 code units (std::u16string).
namespace veltro::codepage {

// One Windows-1252 byte as a UTF-16 unit. The five bytes 1252 leaves undefined map to the
// same-valued C1 controls, as Windows' own conversion does, so every byte round-trips.
char16_t toUnicode(unsigned char byte) noexcept;

// The Windows-1252 byte for a UTF-16 unit, or nothing when 1252 has no byte for it.
std::optional<unsigned char> fromUnicode(char16_t unit) noexcept;

std::u16string decode(std::string_view bytes);
// Nothing when some character has no single byte; the caller names what was refused.
std::optional<std::string> encode(std::u16string_view text);

// UTF-8 <-> UTF-16. Malformed UTF-8 bytes become U+FFFD; lone surrogates become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Windows-1252 bytes <-> UTF-8, for package target paths and file names.
std::string bytesToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToBytes(std::string_view utf8);

// Case folding as Windows compares names: every letter Windows-1252 holds (ASCII, Latin-1,
// Š/š, Œ/œ, Ž/ž, Ÿ/ÿ) folds to its lower-case form; other units are left alone.
char16_t foldCase(char16_t unit) noexcept;
std::u16string foldCase(std::u16string_view text);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;
bool equalsIgnoreCaseUtf8(std::string_view a, std::string_view b);

} // namespace veltro::codepage
