#include "install/plan/SafeTarget.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace veltro::install {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// Windows opens a device for these names in any folder, with any extension and with trailing
// blanks or dots ("nul.txt", "CON ", "com1.tar.gz").
bool isDeviceName(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
    const std::string name = upper(stem);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), name) != plain.end()) return true;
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

// The code point of the UTF-8 sequence at `at`, and its length; malformed bytes count as one.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (length == 1 || at + length > text.size()) return {lead, 1};
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    return {point, length};
}

// C0 and C1 controls and DEL. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) arrive as the C1 controls of the same value; no file system should get them.
bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// The reason one path component is refused, if it is.
std::optional<std::string> unsafeComponentReason(std::string_view component) {
    const std::string quoted = "\"" + printableName(component) + "\"";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < component.size();) {
        const auto [point, length] = codePointAt(component, at);
        if (length == 1 && point >= 0x80) return quoted + " is not UTF-8 text";
        if (point == 0) return quoted + " holds a NUL character";
        if (point == 0x81 || point == 0x8D || point == 0x8F || point == 0x90 || point == 0x9D) {
            return quoted + " holds a character the Windows-1252 code page does not define";
        }
        if (isControl(point)) return quoted + " holds a control character";
        at += length;
        ++characters;
    }
    if (component.find(':') != std::string_view::npos) {
        return quoted + " names a drive or an alternate data stream";
    }
    if (component.find_first_not_of(". ") == std::string_view::npos && component != ".") {
        // "..", and forms Windows trims to it ("...", ".. ").
        return quoted + " climbs out of its folder";
    }
    if (isDeviceName(component)) {
        return quoted + " is a device name";
    }
    if (const std::size_t at = component.find_first_of("<>\"|?*"); at != std::string_view::npos) {
        return quoted + " holds the character " + std::string(1, component[at]) + ", which Windows does not allow in names";
    }
    if (component != "." && (component.back() == '.' || component.back() == ' ')) {
        // Windows trims them, so the file would land under another name than the one recorded.
        return quoted + " ends in a " + (component.back() == '.' ? "dot" : "space");
    }
    if (characters > kLongestName) {
        return quoted + " is longer than " + std::to_string(kLongestName) + " characters";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> unsafeTargetReason(std::string_view relativePath) {
    if (relativePath.empty()) return "the target path is empty";
    if (!isSeparator(relativePath.front())) return "the target path does not begin with a backslash";
    if (relativePath.size() > 1 && isSeparator(relativePath[1])) return "the target path is a network (UNC) path";
    if (isSeparator(relativePath.back())) return "the target path names a folder, not a file";
    std::size_t start = 1;
    bool first = true;
    while (start <= relativePath.size()) {
        std::size_t end = start;
        while (end < relativePath.size() && !isSeparator(relativePath[end])) ++end;
        const std::string_view component = relativePath.substr(start, end - start);
        if (!component.empty()) {
            if (auto reason = unsafeComponentReason(component)) return reason;
            // The install records and the files they keep live there; a package writing into
            // them, or a file standing in their place, could rewrite what an uninstall puts back.
            if (first && upper(component) == "VELTRO") return "the folder \\Veltro\\ holds the installer's records";
            // "\.\Veltro" is the same folder.
            if (component != ".") first = false;
        }
        start = end + 1;
    }
    // "\." and "\scripts\." name a folder as surely as a path ending in a backslash does.
    if (relativePath.substr(relativePath.find_last_of("\\/") + 1) == ".") {
        return "the target path names a folder, not a file";
    }
    return std::nullopt;
}

std::optional<std::string> unsafeRecordedTargetReason(std::string_view relativePath) {
    constexpr std::string_view kDocuments = "\\VELTRO\\DOCS";
    const std::string head = upper(relativePath.substr(0, kDocuments.size()));
    const bool documents = head.size() == kDocuments.size() && std::equal(head.begin(), head.end(), kDocuments.begin(), kDocuments.end(),
                                                                          [](char a, char b) { return a == b || (isSeparator(a) && isSeparator(b)); });
    if (!documents || (relativePath.size() > kDocuments.size() && !isSeparator(relativePath[kDocuments.size()])))
        return unsafeTargetReason(relativePath);
    // The install's own folder there, and its files directly in it.
    std::size_t depth = 0;
    std::string_view rest = relativePath.substr(kDocuments.size());
    while (!rest.empty()) {
        rest.remove_prefix(1);
        const std::size_t end = std::min(rest.size(), static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), isSeparator) - rest.begin()));
        const std::string_view component = rest.substr(0, end);
        if (component.empty() || component == ".") return "the target path is not a plain path in an install's documents folder";
        if (auto reason = unsafeComponentReason(component)) return reason;
        if (++depth > 2) return "the target path goes deeper than an install's documents folder";
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::string> unsafeNameReason(std::string_view name) {
    if (name.find_first_of("\\/") != std::string_view::npos) return "\"" + printableName(name) + "\" holds a folder separator";
    return unsafeComponentReason(name);
}

std::optional<std::string> unsafeShipIdReason(std::string_view shipId) {
    if (shipId.empty()) return "the ship id is empty";
    if (shipId.find_first_of("\\/") != std::string_view::npos) return "the ship id holds a folder separator";
    return unsafeComponentReason(shipId);
}

std::optional<std::string> refusalReason(const PackageEntry& entry) {
    if (!entry.isShipTable) return unsafeTargetReason(entry.targetPath);
    if (auto reason = unsafeShipIdReason(entry.shipId)) return reason;
    if (entry.targetPath != "\\ShipTGLs\\" + entry.shipId + ".TGL") {
        return "a ship table must be \\ShipTGLs\\<ship id>.TGL";
    }
    return std::nullopt;
}

std::string refusalMessage(const PackageEntry& entry, const std::string& reason) {
    return "The package's target " + printableName(entry.targetPath) + " was refused and not installed: " + reason + ".";
}

std::string foreseenRefusalMessage(const PackageEntry& entry, const std::string& reason) {
    return "The package's target " + printableName(entry.targetPath) + " would be refused: " + reason + ".";
}

bool isUtf8Text(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = codePointAt(text, at);
        if (length == 1 && point >= 0x80) return false;
        at += length;
    }
    return true;
}

std::string printableName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto [point, length] = codePointAt(name, at);
        // A byte that is no part of UTF-8 text is shown as its value, as a control character is:
        // raw, it would break a terminal's text and every JSON document that took it.
        if (isControl(point) || (length == 1 && point >= 0x80)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(point));
            shown += escaped;
        } else {
            shown.append(name.substr(at, length));
        }
        at += length;
    }
    return shown;
}

std::string fileOnTheWayReason(std::string_view folder) {
    return "\"" + printableName(folder) + "\" on its way is a file, not a folder";
}

} // namespace veltro::install
