#include "tgl/TGLStringHasher.h"

#include <gtest/gtest.h>

using veltro::tgl::TGLStringHasher;

TEST(TGLStringHasher, GivesTheKnownKeys) {
    const struct {
        std::u16string name;
        const char* key;
    } cases[] = {
        {u"", "00000000"},
        {u"a", "DC417FD4"},
        {u"A", "B4E6D68C"},
        {u"B", "769B0CE7"},
        {u"abc", "4D5ED6C6"},
        // Only the low byte of a unit is hashed: U+0141 steps like 'A'.
        {u"\u0141", "B4E6D68C"},
        // Colliding pair: one key for two names.
        {u"ShipLWKN", "996899F4"},
        {u"ShipSLGA", "996899F4"},
    };
    const TGLStringHasher hasher;
    for (const auto& c : cases) {
        EXPECT_EQ(hasher.HashString(c.name), c.key) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(TGLStringHasher, HashesTheNameExactlyAsGiven) {
    const TGLStringHasher hasher;
    EXPECT_NE(hasher.HashString(u"Galaxy"), hasher.HashString(u"galaxy"));
    EXPECT_NE(hasher.HashString(u"Galaxy"), hasher.HashString(u" Galaxy"));
    EXPECT_NE(hasher.HashString(u"Galaxy"), hasher.HashString(u"Galaxy "));
    // The number and the text are the same key.
    EXPECT_EQ(TGLStringHasher::HashKey(u"abc"), 0x4D5ED6C6u);
    EXPECT_EQ(TGLStringHasher::KeyText(0x0000AB01u), "0000AB01");
}
