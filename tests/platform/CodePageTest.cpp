/*
 * Checks the single-byte code page. Each of the 256 bytes maps to one UTF-16 unit and back, and
 * characters outside the page have no byte. UTF-8 decoding turns malformed input into U+FFFD.
 * Case-insensitive comparison covers the page's accented letters.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace veltro::codepage;

TEST(CodePage, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const char16_t unit = toUnicode(static_cast<unsigned char>(b));
        auto back = fromUnicode(unit);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    // The range 0x80 to 0x9F maps to Windows-1252 printable characters, not to control codes.
    EXPECT_EQ(toUnicode(0x80), u'\u20AC');
    EXPECT_EQ(toUnicode(0x9F), u'\u0178');
    EXPECT_FALSE(fromUnicode(u'\u0100').has_value());
    // One character outside the page makes the whole string fail to encode.
    EXPECT_FALSE(encode(u"Ship \u4E00").has_value());
}

TEST(CodePage, Utf8ConversionsKeepTextAndReplaceMalformedBytes) {
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("Gal\xC3\xA1xy \xE2\x82\xAC \xF0\x9F\x9A\x80")),
              "Gal\xC3\xA1xy \xE2\x82\xAC \xF0\x9F\x9A\x80");
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf8ToUtf16("\xC3"), u"\uFFFD");
    // Each byte of an overlong form is replaced on its own, giving two replacement characters.
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(bytesToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(utf8ToBytes("\xE2\x82\xAC").value(), "\x80");
}

TEST(CodePage, CaseFoldingCoversWindows1252Letters) {
    EXPECT_TRUE(equalsIgnoreCase(u"GALAXY", u"galaxy"));
    EXPECT_TRUE(equalsIgnoreCase(u"\u00C4\u0160\u0152\u017D\u0178", u"\u00E4\u0161\u0153\u017E\u00FF"));
    // These two sit where a case pair would be, 0x20 apart, but they are not letters, so they must
    // not fold.
    EXPECT_FALSE(equalsIgnoreCase(u"\u00D7", u"\u00F7")); // multiplication and division signs
    EXPECT_FALSE(equalsIgnoreCase(u"ab", u"abc"));
    EXPECT_TRUE(equalsIgnoreCaseUtf8("Scripts", "sCRIPTS"));
}
