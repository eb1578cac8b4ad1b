/*
 * Converts between Windows-1252 bytes, UTF-16 and UTF-8, and folds the case of the letters 1252
 * holds. Bytes differ from Latin-1 only in 0x80..0x9F, which one 32-entry table maps in both
 * directions. The UTF-8 decoder replaces malformed input with U+FFFD instead of failing, so only
 * encode and utf8ToBytes can refuse a text. Case-insensitive comparison folds each UTF-16 unit on
 * its own, so the two texts must have equal lengths.
 */
#include "platform/CodePage.h"

#include <array>

namespace veltro::codepage {
namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined five keep their C1 value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// U+FFFD stands in for every malformed UTF-8 sequence and every lone surrogate.
constexpr char16_t kReplacement = 0xFFFD;

// Callers here pass at most 0x10FFFF, which fits in four bytes; e.g. U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char16_t toUnicode(unsigned char byte) noexcept {
    // For example, 0x80 gives U+20AC; every byte outside 0x80..0x9F is its own code point.
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> fromUnicode(char16_t unit) noexcept {
    // Units 0x80..0x9F are found only through the table, so just the five undefined ones map to
    // themselves and the other 27 C1 controls have no byte.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    // A linear search of 32 entries; e.g. U+2122 sits at index 25 and gives byte 0x99.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::u16string decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> encode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        auto byte = fromUnicode(unit);
        // The first unit without a byte refuses the whole text, and nothing partial is returned.
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) { cp = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
        else { out.push_back(kReplacement); ++i; continue; }

        // All continuation bytes must lie inside the input, so a sequence cut short at the end
        // fails here.
        bool ok = i + static_cast<std::size_t>(extra) < utf8.size();
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80) { ok = false; break; }
                cp = (cp << 6) | (next & 0x3F);
            }
        }
        // Overlong forms are rejected; e.g. C0 80 decodes to 0, but a two-byte form must be at
        // least 0x80.
        static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Only the lead byte is consumed on error, so the following bytes are read again, and
            // each bad one gives its own U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // For example, U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate combines only with a low one directly after it; any other surrogate
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string bytesToUtf8(std::string_view bytes) { return utf16ToUtf8(decode(bytes)); }

std::optional<std::string> utf8ToBytes(std::string_view utf8) { return encode(utf8ToUtf16(utf8)); }

char16_t foldCase(char16_t unit) noexcept {
    // ASCII capitals become lower case by adding 32, the distance between the two cases.
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 32);
    if (unit < 0x80) return unit;
    // Latin-1 À..Þ fold by the same distance; 0xD7 is the multiplication sign and has no lower
    // case.
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 32);
    switch (unit) {
    case 0x0160: return 0x0161; // Š
    case 0x0152: return 0x0153; // Œ
    case 0x017D: return 0x017E; // Ž
    case 0x0178: return 0x00FF; // Ÿ
    default: return unit;
    }
}

std::u16string foldCase(std::u16string_view text) {
    std::u16string out(text);
    for (auto& unit : out) unit = foldCase(unit);
    return out;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    }
    return true;
}

bool equalsIgnoreCaseUtf8(std::string_view a, std::string_view b) {
    // Texts with equal bytes match without conversion; otherwise both are decoded, so malformed
    // bytes compare as U+FFFD.
    if (a == b) return true;
    return equalsIgnoreCase(utf8ToUtf16(a), utf8ToUtf16(b));
}

} // namespace veltro::codepage
