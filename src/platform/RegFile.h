#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The text form Wine keeps its registry in (system.reg, user.reg), which this program also
// uses for its own per-user store:
//   WINE REGISTRY Version 2
//   [Software\\Activision\\Star Trek: Bridge Commander\\V1.0] 1700000000
//   "INSTALLPATH"="C:\\Games\\Star Trek Bridge Commander"
//   "Flags"=dword:00000001
//   "Blob"=hex:01,02,03
//   "Expand"=str(2):"%ProgramFiles%\\X"
//   "Raw"=hex(1):41,00,42,00        (a string stored without its terminating NUL)
// Key and value names and string data carry Wine's escapes: \\ \" \n \r \t \a \b \v \f \e,
// octal \NNN and \xHHHH for UTF-16 units beyond ASCII.
namespace veltro::win32 {

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

// A value as Windows stores it: strings are UTF-16LE bytes, with their NUL when they have one.
struct RegValue {
    std::string name; // UTF-8; empty for the key's default value
    std::uint32_t type = kRegNone;
    std::string data;
};

struct RegKey {
    std::string path; // UTF-8, components joined by single backslashes, case as written
    std::vector<RegValue> values;
    const RegValue* find(std::string_view valueName) const;
    RegValue* find(std::string_view valueName);
};

// Keys by their case-folded path, so lookups ignore case as Windows does; written in that order.
class RegFile {
public:
    static RegFile parse(std::string_view text);
    // False when the file's text cannot hold the key `path`: a part of its name that is written
    // as it is (printable ASCII but for brackets and backslash, as Wine writes them) appears
    // nowhere in the text, in any letter case. Much quicker than parsing a large file to find that.
    static bool mayContain(std::string_view text, std::string_view path);
    std::string serialize() const;

    const RegKey* find(std::string_view path) const;
    RegKey* find(std::string_view path);
    // The key, created with its missing ancestors when it does not exist.
    RegKey& create(std::string_view path);
    bool contains(std::string_view path) const { return find(path) != nullptr; }
    // The keys directly below `path` (the root's when empty), in the order they are written.
    std::vector<const RegKey*> children(std::string_view path) const;
    // Removes the key and everything below it; false when it did not exist.
    bool remove(std::string_view path);

private:
    std::map<std::string, RegKey> keys_;
};

// UTF-16LE bytes <-> UTF-8, for string values.
std::string regStringData(std::string_view utf8, bool terminated = true);
std::string regStringText(std::string_view utf16leBytes);

} // namespace veltro::win32
