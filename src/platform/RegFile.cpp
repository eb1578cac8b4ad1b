/*
 * Reads and writes the text registry format described in the header, holding keys in a map from
 * case-folded path to RegKey. Parsing first joins continued hex lines into logical lines, then
 * reads each key header and value line through parseEscaped and parseData; lines it cannot read
 * are skipped, not reported. Serializing walks the map in folded order and picks text, dword or
 * hex form for each value, and appendEscaped writes escapes that parseEscaped reads back to the
 * same UTF-16 units. Every lookup folds the asked path the same way, and create keeps every key's
 * ancestors present.
 */
#include "platform/RegFile.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>

namespace veltro::win32 {
namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only called after isHexDigit has accepted c, so any character that is not a decimal digit or
// lowercase letter falls to the uppercase branch.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The components of a key path, without empty ones.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one past the end so the last component is flushed; e.g. "\\Software\\\\X\\" gives
    // {"Software", "X"}, because empty runs between doubled, leading or trailing backslashes are
    // dropped. The views point into path, so it must outlive them.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string joinComponents(const std::vector<std::string_view>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) path += '\\';
        path += parts[i];
    }
    return path;
}

// Gives the spelling kept as RegKey::path, with letter case left alone: "\\A\\\\b\\" becomes
// "A\\b".
std::string normalizedPath(std::string_view path) {
    const auto parts = components(path);
    return joinComponents(parts, parts.size());
}

// Folding keeps every character's UTF-8 length (Windows-1252 letters fold within their own
// range), so a folded path and its original line up byte for byte.
std::string foldedText(std::string_view text) {
    // Pure-ASCII text takes the byte-wise fast path below; any byte of 0x80 or more sends the
    // whole text through UTF-16 case folding instead.
    bool ascii = true;
    for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return codepage::utf16ToUtf8(codepage::foldCase(codepage::utf8ToUtf16(text)));
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string foldedKey(std::string_view path) { return foldedText(normalizedPath(path)); }

// Reads an escaped text up to the unescaped `end` character; `pos` ends after it.
// False when the text is not closed on this line.
bool parseEscaped(std::string_view line, std::size_t& pos, char end, std::u16string& out) {
    std::string plain; // a run of unescaped bytes, UTF-8
    // Unescaped bytes are gathered and converted as one UTF-8 run, so a multi-byte character is
    // never split between conversions.
    const auto flush = [&] {
        out += codepage::utf8ToUtf16(plain);
        plain.clear();
    };
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == end) {
            flush();
            return true;
        }
        // A backslash that is the line's last byte is kept as a plain byte rather than starting an
        // escape.
        if (c != '\\' || pos >= line.size()) {
            plain += c;
            continue;
        }
        flush();
        const char e = line[pos++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += char16_t(27); break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            // At most four hex digits are read, so "\x00e9a" yields U+00E9 and then 'a'; a bare
            // "\x" with no digit after it stays the letter x.
            while (digits < 4 && pos < line.size() && isHexDigit(line[pos])) {
                value = value * 16 + static_cast<unsigned>(hexValue(line[pos++]));
                ++digits;
            }
            if (digits == 0) out += u'x';
            else out += static_cast<char16_t>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits) {
                    value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
                }
                out += static_cast<char16_t>(value);
            } else {
                plain += e;
            }
        }
    }
    // Reaching the line's end without the closing character keeps what was read in out, but the
    // false return makes callers drop the item.
    flush();
    return false;
}

void appendEscaped(std::string& out, std::u16string_view text, const char* delimiters) {
    // A control character whose slot holds a letter gets that short escape; a '.' slot falls back
    // to octal.
    static const char escapes[33] = ".......abtnvfr.............e....";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // When the next unit is a hex digit, a \x escape is padded to four digits so the reader,
        // which takes up to four, stops before that digit.
        const bool nextIsDigit = i + 1 < text.size() && text[i + 1] < 128 && isHexDigit(static_cast<char>(text[i + 1]));
        char buffer[16];
        if (c > 127) {
            std::snprintf(buffer, sizeof buffer, nextIsDigit ? "\\x%04x" : "\\x%x", unsigned(c));
            out += buffer;
        } else if (c < 32) {
            // Octal is likewise padded to three digits before an octal digit: unit 1 followed by
            // '5' is written "\0015", since "\15" would read back as 13.
            const bool nextIsOctal = i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7';
            if (escapes[c] != '.') std::snprintf(buffer, sizeof buffer, "\\%c", escapes[c]);
            else std::snprintf(buffer, sizeof buffer, nextIsOctal ? "\\%03o" : "\\%o", unsigned(c));
            out += buffer;
        } else {
            const char ascii = static_cast<char>(c);
            // delimiters names the two characters that would close the surrounding text ("[]" for
            // a key, a doubled quote for names and strings); those and the backslash get a
            // backslash in front.
            if (ascii == '\\' || ascii == delimiters[0] || ascii == delimiters[1]) out += '\\';
            out += ascii;
        }
    }
}

// Pairs bytes into little-endian UTF-16 units; an odd last byte is dropped.
std::u16string utf16FromBytes(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

std::string bytesFromUtf16(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Accepts pairs of hex digits separated by any mix of spaces, tabs and commas, appending each byte
// to out; a lone digit such as the 2 in "11,2" or a non-hex character fails the whole value, while
// an empty text succeeds with no bytes.
bool parseHexBytes(std::string_view text, std::string& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',')) ++pos;
        if (pos >= text.size()) break;
        if (pos + 1 >= text.size() || !isHexDigit(text[pos]) || !isHexDigit(text[pos + 1])) return false;
        out += static_cast<char>(hexValue(text[pos]) * 16 + hexValue(text[pos + 1]));
        pos += 2;
    }
    return true;
}

// The data after '=' of a value line; false for a form this reader does not know.
bool parseData(std::string_view data, RegValue& value) {
    std::size_t pos = 0;
    std::u16string text;
    // A plain quoted string is REG_SZ with its terminating NUL added back, so "ab" is stored as 61
    // 00 62 00 00 00.
    if (data.starts_with('"')) {
        pos = 1;
        if (!parseEscaped(data, pos, '"', text)) return false;
        value.type = kRegSz;
        value.data = bytesFromUtf16(text + u'\0');
        return true;
    }
    if (data.starts_with("str(")) {
        const auto close = data.find("):\"");
        if (close == std::string_view::npos) return false;
        // The type between "str(" and "):" is read as hex, so str(2) gives kRegExpandSz.
        value.type = static_cast<std::uint32_t>(std::strtoul(std::string(data.substr(4, close - 4)).c_str(), nullptr, 16));
        pos = close + 3;
        if (!parseEscaped(data, pos, '"', text)) return false;
        value.data = bytesFromUtf16(text + u'\0');
        return true;
    }
    if (data.starts_with("dword:")) {
        // Exactly eight hex digits are required: "dword:1" gives a one-character substring and
        // fails, and characters after the eighth are ignored. The number is stored little-endian,
        // so 00000102 becomes 02 01 00 00.
        const std::string digits(data.substr(6, 8));
        if (digits.size() != 8) return false;
        for (char c : digits) {
            if (!isHexDigit(c)) return false;
        }
        const auto number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        value.type = kRegDword;
        value.data.clear();
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (data.starts_with("hex:")) {
        value.type = kRegBinary;
        return parseHexBytes(data.substr(4), value.data);
    }
    // hex(N) keeps any type number, which covers strings stored without their NUL.
    if (data.starts_with("hex(")) {
        const auto close = data.find("):");
        if (close == std::string_view::npos) return false;
        value.type = static_cast<std::uint32_t>(std::strtoul(std::string(data.substr(4, close - 4)).c_str(), nullptr, 16));
        return parseHexBytes(data.substr(close + 2), value.data);
    }
    return false;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string> logicalLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool continuing = false;
    std::size_t start = 0;
    // The loop runs once past the last newline so a final line without one is still read.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Continuation lines lose their leading indentation, undoing the two spaces serialize puts
        // there.
        if (continuing) line = trimmed(line);
        current += line;
        // Long hex data goes on over several lines, each but the last ending in a backslash.
        continuing = !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
        // A line ending in a backslash continues only when it holds "=hex"; e.g. "\"B\"=hex:01,\\"
        // followed by "  02" joins into "\"B\"=hex:01,02".
        if (continuing) current.pop_back();
        else lines.push_back(std::move(current)), current.clear();
        if (end == text.size()) break;
        start = end + 1;
    }
    // A last hex line that still ends in a backslash keeps what was gathered.
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

} // namespace

// Value names compare case-insensitively and the first match wins; parse keeps names unique within
// a key.
const RegValue* RegKey::find(std::string_view valueName) const {
    for (const auto& value : values) {
        if (codepage::equalsIgnoreCaseUtf8(value.name, valueName)) return &value;
    }
    return nullptr;
}

// Reuses the const search and casts const away, which holds because this object itself is
// non-const here.
RegValue* RegKey::find(std::string_view valueName) {
    return const_cast<RegValue*>(static_cast<const RegKey*>(this)->find(valueName));
}

// Produces the UTF-16LE bytes a value stores: "A" gives 41 00 00 00 with terminated, or 41 00
// without it.
std::string regStringData(std::string_view utf8, bool terminated) {
    std::u16string text = codepage::utf8ToUtf16(utf8);
    if (terminated) text += u'\0';
    return bytesFromUtf16(text);
}

// Every unit is converted, so a stored NUL becomes a trailing '\0' char in the result.
std::string regStringText(std::string_view utf16leBytes) {
    return codepage::utf16ToUtf8(utf16FromBytes(utf16leBytes));
}

bool RegFile::mayContain(std::string_view text, std::string_view path) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string folded; // made only when there is something to look for
    for (const std::string_view part : components(path)) {
        // A part holding brackets, backslashes, controls or non-ASCII bytes may be escaped in the
        // file, so it cannot be looked for literally and is skipped; when every part is skipped
        // the answer is true.
        const bool writtenAsItIs = std::all_of(part.begin(), part.end(), [](char c) {
            return c >= ' ' && c <= '~' && c != '[' && c != ']' && c != '\\';
        });
        if (!writtenAsItIs) continue;
        if (folded.empty()) {
            folded.resize(text.size());
            std::transform(text.begin(), text.end(), folded.begin(), lower);
        }
        std::string wanted;
        std::transform(part.begin(), part.end(), std::back_inserter(wanted), lower);
        // Each checkable part need only occur somewhere in the lowercased text, not in a key
        // header, so true only means the key may be there.
        const std::boyer_moore_horspool_searcher searcher(wanted.begin(), wanted.end());
        if (std::search(folded.begin(), folded.end(), searcher) == folded.end()) return false;
    }
    return true;
}

RegFile RegFile::parse(std::string_view text) {
    RegFile file;
    RegKey* current = nullptr;
    for (const std::string& raw : logicalLines(text)) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        std::size_t pos = 1;
        std::u16string name;
        if (line.front() == '[') {
            // A header without its closing bracket sets current to null, so its value lines are
            // dropped until the next good header; text after the bracket, such as a time stamp, is
            // ignored.
            current = parseEscaped(line, pos, ']', name) ? &file.create(codepage::utf16ToUtf8(name)) : nullptr;
            continue;
        }
        // Value lines before the first key header are skipped.
        if (!current) continue;
        if (line.front() == '@') {
            // '@' is the default value, whose name stays empty.
            pos = 1;
        } else if (line.front() != '"' || !parseEscaped(line, pos, '"', name)) {
            continue; // the file's header line or something this reader does not know
        }
        const std::string_view rest = trimmed(line.substr(pos));
        if (!rest.starts_with('=')) continue;
        RegValue value;
        value.name = codepage::utf16ToUtf8(name);
        // Lines whose data form is unknown or malformed are dropped without notice.
        if (!parseData(trimmed(rest.substr(1)), value)) continue;
        // A repeated value name replaces the earlier value in its place instead of adding a second
        // entry.
        if (RegValue* existing = current->find(value.name)) *existing = std::move(value);
        else current->values.push_back(std::move(value));
    }
    return file;
}

std::string RegFile::serialize() const {
    std::string out = "WINE REGISTRY Version 2\n";
    // Like Wine, a key that holds nothing but subkeys is not written; reading brings it back.
    std::set<std::string_view> parents;
    // Each key's folded parent path is gathered so keys that only hold subkeys can be recognized
    // below.
    for (const auto& entry : keys_) {
        const std::string_view folded = entry.first;
        if (const auto cut = folded.rfind('\\'); cut != std::string_view::npos) parents.insert(folded.substr(0, cut));
    }
    for (const auto& [folded, key] : keys_) {
        // A key with no values and no children is still written, since nothing else would bring it
        // back when the file is read.
        if (key.values.empty() && parents.count(folded)) continue;
        out += "\n[";
        appendEscaped(out, codepage::utf8ToUtf16(key.path), "[]");
        out += "]\n";
        for (const auto& value : key.values) {
            // An empty name is the default value, written as @.
            if (value.name.empty()) {
                out += '@';
            } else {
                out += '"';
                appendEscaped(out, codepage::utf8ToUtf16(value.name), "\"\"");
                out += '"';
            }
            out += '=';
            const std::u16string text = utf16FromBytes(value.data);
            const bool isString = value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz;
            // Only strings with their terminating NUL are written as text, as Wine does.
            if (isString && value.data.size() >= 2 && value.data.size() % 2 == 0 && text.back() == u'\0') {
                // Only REG_SZ is written bare; REG_EXPAND_SZ and REG_MULTI_SZ get a str(N): prefix
                // such as str(2):. The final NUL is left out of the text and parseData adds it
                // back.
                if (value.type != kRegSz) {
                    char prefix[24];
                    std::snprintf(prefix, sizeof prefix, "str(%x):", unsigned(value.type));
                    out += prefix;
                }
                out += '"';
                appendEscaped(out, std::u16string_view(text).substr(0, text.size() - 1), "\"\"");
                out += "\"\n";
                continue;
            }
            // A dword of any other length falls through to hex(4), so none of its bytes are lost.
            if (value.type == kRegDword && value.data.size() == 4) {
                std::uint32_t number = 0;
                // Bytes are read little-endian, so 02 01 00 00 is written dword:00000102.
                for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
                char dword[24];
                std::snprintf(dword, sizeof dword, "dword:%08x\n", unsigned(number));
                out += dword;
                continue;
            }
            char prefix[24];
            if (value.type == kRegBinary) std::snprintf(prefix, sizeof prefix, "hex:");
            else std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
            out += prefix;
            // column starts at the current line's length plus one, counted from the last newline,
            // and grows by three per byte with its comma; once it passes 76 a backslash, newline
            // and two-space indent continue the data, which logicalLines joins back.
            std::size_t column = out.size() - out.rfind('\n');
            for (std::size_t i = 0; i < value.data.size(); ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(value.data[i]));
                out += byte;
                column += 2;
                if (i + 1 < value.data.size()) {
                    out += ',';
                    if (++column > 76) {
                        out += "\\\n  ";
                        column = 2;
                    }
                }
            }
            out += '\n';
        }
    }
    return out;
}

// The asked path is normalized and folded exactly as create stored it, so "software\\X\\" finds a
// key created as "Software\\x".
const RegKey* RegFile::find(std::string_view path) const {
    const auto it = keys_.find(foldedKey(path));
    return it == keys_.end() ? nullptr : &it->second;
}

RegKey* RegFile::find(std::string_view path) {
    return const_cast<RegKey*>(static_cast<const RegFile*>(this)->find(path));
}

RegKey& RegFile::create(std::string_view path) {
    const std::string normalized = normalizedPath(path);
    const std::string folded = foldedText(normalized);
    auto [it, inserted] = keys_.try_emplace(folded);
    // An existing key is returned as is, keeping the case it was first created with.
    if (!inserted) return it->second;
    it->second.path = normalized;
    // Wine leaves out keys that hold only subkeys; they exist all the same.
    for (auto cut = folded.rfind('\\'); cut != std::string::npos; cut = folded.rfind('\\', cut - 1)) {
        // Walks ancestors from the nearest upward and stops at the first one already present,
        // since its own ancestors exist too; each new ancestor takes its case from this path.
        auto [parent, added] = keys_.try_emplace(folded.substr(0, cut));
        if (!added) break;
        parent->second.path = normalized.substr(0, cut);
        // Stops before cut - 1 would wrap around and make rfind search the whole string.
        if (cut == 0) break;
    }
    return it->second;
}

std::vector<const RegKey*> RegFile::children(std::string_view path) const {
    // The trailing backslash keeps longer sibling names out: children of "a" match "a\\b" but not
    // "ab\\c"; an empty path lets every top-level key match.
    const std::string below = path.empty() ? std::string() : foldedKey(path) + '\\';
    std::vector<const RegKey*> found;
    // The map is sorted, so keys starting with below follow lower_bound in one run; only those
    // with no further backslash are direct children.
    for (auto it = keys_.lower_bound(below); it != keys_.end() && it->first.starts_with(below); ++it) {
        if (it->first.size() > below.size() && it->first.find('\\', below.size()) == std::string::npos)
            found.push_back(&it->second);
    }
    return found;
}

bool RegFile::remove(std::string_view path) {
    const std::string folded = foldedKey(path);
    if (keys_.find(folded) == keys_.end()) return false;
    const std::string below = folded + '\\';
    // Removing "A" erases "a", "a\\b" and "a\\b\\c" but leaves "ab", as the prefix ends in a
    // backslash.
    std::erase_if(keys_, [&](const auto& entry) { return entry.first == folded || entry.first.starts_with(below); });
    return true;
}

} // namespace veltro::win32
