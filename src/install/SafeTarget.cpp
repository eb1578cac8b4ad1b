/*
 * Decides whether a package entry may be written, returning the reason it is refused or nothing. A
 * target path must start with one separator, name a file, and hold no component with a colon, no
 * component of only dots and blanks, and no device name; its first folder must not be Veltro. A
 * ship table must also sit at \ShipTGLs\<id>.TGL, with an id that passes the same component
 * checks. refusalMessage turns a reason into the text the installer says.
 */
#include "install/SafeTarget.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace veltro::install {
namespace {

// Both separators count, since Windows accepts either.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Byte-wise uppercase, used for case-insensitive name comparisons.
std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// Windows opens a device for these names in any folder, with any extension and with trailing
// blanks or dots ("nul.txt", "CON ", "com1.tar.gz").
bool isDeviceName(std::string_view component) {
    // Example: "com1.tar.gz" keeps the stem "com1", and "CON " loses its trailing blank to become
    // "CON".
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
    const std::string name = upper(stem);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), name) != plain.end()) return true;
    // A four-letter COM or LPT name is refused only when its last byte is an ASCII digit: "LPT9"
    // is refused, "COMX" is not.
    if (name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT"))) {
        return name[3] >= '0' && name[3] <= '9';
    }
    // COM and LPT with the superscript digits Windows also accepts (Windows-1252 / UTF-8 forms).
    if (name.starts_with("COM") || name.starts_with("LPT")) {
        const std::string_view digit = std::string_view(name).substr(3);
        return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
    }
    return false;
}

// The reason one path component is refused, if it is.
std::optional<std::string> unsafeComponentReason(std::string_view component) {
    if (component.find(':') != std::string_view::npos) {
        return "\"" + std::string(component) + "\" names a drive or an alternate data stream";
    }
    // Example: "..", "..." and ". ." hold only dots and blanks and are refused, while "." stays
    // allowed; empty components are filtered out before this point.
    if (component.find_first_not_of(". ") == std::string_view::npos && component != ".") {
        // "..", and forms Windows trims to it ("...", ".. ").
        return "\"" + std::string(component) + "\" climbs out of its folder";
    }
    if (isDeviceName(component)) {
        return "\"" + std::string(component) + "\" is a device name";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> unsafeTargetReason(std::string_view relativePath) {
    if (relativePath.empty()) return "the target path is empty";
    if (!isSeparator(relativePath.front())) return "the target path does not begin with a backslash";
    // Example: "\\server\share" has a separator at both index 0 and index 1.
    if (relativePath.size() > 1 && isSeparator(relativePath[1])) return "the target path is a network (UNC) path";
    if (isSeparator(relativePath.back())) return "the target path names a folder, not a file";
    std::size_t start = 1;
    bool first = true;
    // start moves past each separator, so "\a\\b" yields an empty component, which is skipped; the
    // loop ends once start passes the end.
    while (start <= relativePath.size()) {
        std::size_t end = start;
        while (end < relativePath.size() && !isSeparator(relativePath[end])) ++end;
        const std::string_view component = relativePath.substr(start, end - start);
        if (!component.empty()) {
            if (auto reason = unsafeComponentReason(component)) return reason;
            // The install records and the files they keep live there; a package writing into
            // them could rewrite what an uninstall puts back.
            if (first && end < relativePath.size() && upper(component) == "VELTRO") {
                return "the folder \\Veltro\\ holds the installer's records";
            }
            first = false;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> unsafeShipIdReason(std::string_view shipId) {
    if (shipId.empty()) return "the ship id is empty";
    if (shipId.find_first_of("\\/") != std::string_view::npos) return "the ship id holds a folder separator";
    return unsafeComponentReason(shipId);
}

std::optional<std::string> refusalReason(const PackageEntry& entry) {
    if (!entry.isShipTable) return unsafeTargetReason(entry.targetPath);
    if (auto reason = unsafeShipIdReason(entry.shipId)) return reason;
    // The comparison is exact and case-sensitive: "\shiptgls\A.TGL" for id A is refused.
    if (entry.targetPath != "\\ShipTGLs\\" + entry.shipId + ".TGL") {
        return "a ship table must be \\ShipTGLs\\<ship id>.TGL";
    }
    return std::nullopt;
}

std::string refusalMessage(const PackageEntry& entry, const std::string& reason) {
    return "The package's target " + entry.targetPath + " was refused and not installed: " + reason + ".";
}

} // namespace veltro::install
