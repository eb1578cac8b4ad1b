/*
 * Tests TGLStrings, a keyed collection of entries with Name, Data and MediaFilename, through Add,
 * Lookup, Item, Remove, Clear and Count. Add turns blank text into one space and blank sound into
 * the name plus ".wav". It refuses blank names and keys by raising Error, and it matches keys
 * without regard to case. Entries are handed out as shared references, so a change made through
 * one handle shows through every other and outlasts removal. Item and Remove take positions
 * starting at 1, and a randomized test checks the collection against a vector model searched
 * linearly.
 */
#include "tgl/TGLStrings.h"

#include "platform/Error.h"

#include "TglFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using veltro::Error;
using veltro::test::errorOf;
using veltro::test::namesOf;
using veltro::tgl::TGLStrings;

TEST(TGLStrings, AddFillsInBlankTextAndSound) {
    TGLStrings strings;
    // Both blank arguments are filled in: the text becomes a single space and the sound becomes
    // the name with ".wav" appended.
    auto galaxy = strings.Add(u"Galaxy", u"", u"");
    EXPECT_EQ(galaxy->Data, u" ");
    EXPECT_EQ(galaxy->MediaFilename, u"Galaxy.wav");
    // Text made only of spaces counts as blank and becomes one space, while a sound that is given
    // is kept as it is.
    auto nebula = strings.Add(u" Nebula", u"   ", u"x.wav");
    EXPECT_EQ(nebula->Name, u" Nebula"); // kept untrimmed, and keyed so
    EXPECT_EQ(nebula->Data, u" ");
    EXPECT_EQ(nebula->MediaFilename, u"x.wav");
    // Case is ignored but the leading space is not, so the trimmed form misses.
    EXPECT_EQ(strings.Lookup(u" nebula"), nebula);
    EXPECT_EQ(strings.Lookup(u"Nebula"), nullptr);
    // A tab is not blank.
    EXPECT_EQ(strings.Add(u"Tab", u"\t", u"")->Data, u"\t");
}

TEST(TGLStrings, AddRefusesBlankNamesAndKeys) {
    TGLStrings strings;
    // Each case pairs a name and an optional key with the expected description. A name of only
    // spaces is refused before the key is looked at, even when the key itself is usable.
    const struct {
        std::u16string name;
        std::optional<std::u16string_view> key;
        const char* description;
    } cases[] = {
        {u"", std::nullopt, "The TGL string's Name parameter cannot be blank.  Add failed."},
        {u"   ", std::nullopt, "The TGL string's Name parameter cannot be blank.  Add failed."},
        {u"   ", u"", "The TGL string's Name parameter cannot be blank.  Add failed."},
        {u"   ", u"Key", "The TGL string's Name parameter cannot be blank.  Add failed."},
        {u"Galaxy", u"", "The Key parameter may not be a blank string.  Add failed."},
        {u"Galaxy", u"  ", "The Key parameter may not be a blank string.  Add failed."},
    };
    for (const auto& c : cases) {
        // errorOf records a test failure when Add raises nothing.
        const Error e = errorOf([&] { strings.Add(c.name, u"t", u"s", c.key); });
        EXPECT_EQ(e.source(), "TGLStrings.Add");
        EXPECT_EQ(e.description(), c.description);
        EXPECT_EQ(e.number(), 0x80040000u);
    }
    // No refused Add may leave an entry behind.
    EXPECT_EQ(strings.Count(), 0);
}

TEST(TGLStrings, KeysIgnoreCaseForEveryWindows1252Letter) {
    TGLStrings strings;
    auto galaxy = strings.Add(u"Galaxy", u"old", u"");
    // The lowercase forms are looked up below, so case folding must reach past A–Z, including Ÿ
    // and ÿ, which lie in different Unicode blocks.
    auto ship = strings.Add(u"\u0160\u00C9\u0178", u"", u""); // Š É Ÿ
    EXPECT_EQ(strings.Lookup(u"GALAXY"), galaxy);
    EXPECT_EQ(strings.Item(u"galaxy"), galaxy);
    EXPECT_EQ(strings.Lookup(u"\u0161\u00E9\u00FF"), ship);

    // A key that is taken leaves the collection as it was and returns an unattached entry.
    auto second = strings.Add(u"galaxy", u"new text", u"");
    // The returned entry is a separate object: Count stays 2 and the stored entry keeps its first
    // text.
    EXPECT_NE(second, galaxy);
    EXPECT_EQ(strings.Count(), 2);
    EXPECT_EQ(strings.Lookup(u"Galaxy")->Data, u"old");

    // An explicit key replaces the name as key.
    auto keyed = strings.Add(u"Name", u"", u"", u"Other");
    EXPECT_EQ(strings.Lookup(u"OTHER"), keyed);
    // Once an explicit key is given, the name no longer finds the entry.
    EXPECT_EQ(strings.Lookup(u"Name"), nullptr);
}

TEST(TGLStrings, EntriesAreSharedNotCopied) {
    TGLStrings strings;
    strings.Add(u"Galaxy", u"a", u"");
    // Lookup and Item hand out the same object, so assigning Data through one is seen through the
    // other.
    strings.Lookup(u"galaxy")->Data = u"changed";
    EXPECT_EQ(strings.Item(1)->Data, u"changed");
}

TEST(TGLStrings, EntriesHandedOutOutliveRemovalClearAndTheCollection) {
    // These handles are declared outside the block so they outlive the TGLStrings object.
    veltro::tgl::TGLStringRef removed, cleared, unattached;
    {
        TGLStrings strings;
        removed = strings.Add(u"Galaxy", u"text", u"");
        cleared = strings.Add(u"Nebula", u"", u"n.wav");
        unattached = strings.Add(u"GALAXY", u"never added", u"");
        // Remove matches the key without case, and removed still refers to the entry after it
        // leaves.
        strings.Remove(u"galaxy");
        removed->Data = u"changed after removal";
        // Clear drops cleared from the collection, but the handle keeps the filled-in text of one
        // space.
        strings.Clear();
        strings.Add(u"Akira", u"", u""); // a fresh start after Clear
        EXPECT_EQ(strings.Count(), 1);
        EXPECT_EQ(strings.Item(1)->MediaFilename, u"Akira.wav");
    }
    // All three handles still read their last values after the collection is destroyed.
    EXPECT_EQ(removed->Data, u"changed after removal");
    EXPECT_EQ(removed->MediaFilename, u"Galaxy.wav");
    EXPECT_EQ(cleared->Data, u" ");
    EXPECT_EQ(unattached->Data, u"never added");
}

TEST(TGLStrings, PositionsRemovalAndClear) {
    TGLStrings strings;
    for (auto name : {u"One", u"Two", u"Three"}) strings.Add(name, u"", u"");
    // Positions start at 1. Position 0, negative positions and positions past Count return null
    // rather than throwing.
    EXPECT_EQ(strings.Item(0), nullptr);
    EXPECT_EQ(strings.Item(4), nullptr);
    EXPECT_EQ(strings.Item(-1), nullptr);
    EXPECT_EQ(strings.Item(1)->Name, u"One");

    strings.Remove(u"TWO");
    EXPECT_EQ(strings.Lookup(u"Two"), nullptr);
    // Removing the middle entry shifts each later entry down one position.
    EXPECT_EQ(strings.Item(2)->Name, u"Three");
    EXPECT_EQ(namesOf(strings), (std::vector<std::u16string>{u"One", u"Three"}));

    strings.Remove(1);
    EXPECT_EQ(namesOf(strings), (std::vector<std::u16string>{u"Three"}));
    EXPECT_EQ(strings.Lookup(u"one"), nullptr);

    // Unlike Item, Remove throws for a missing key or an out-of-range position, and it leaves
    // Count unchanged.
    const Error byKey = errorOf([&] { strings.Remove(u"Missing"); });
    EXPECT_EQ(byKey.source(), "TGLStrings.Remove");
    EXPECT_EQ(byKey.description(), "There is no TGL string under the key 'Missing' to remove.");
    const Error byPosition = errorOf([&] { strings.Remove(2); });
    EXPECT_EQ(byPosition.description(), "There is no TGL string at position 2; the collection holds 1.");
    EXPECT_EQ(strings.Count(), 1);

    strings.Add(u"Four", u"", u"");
    strings.Clear();
    EXPECT_EQ(strings.Count(), 0);
    EXPECT_EQ(strings.Lookup(u"Four"), nullptr);
    // A key freed by removal can be used again, at the end.
    strings.Add(u"A", u"", u"");
    strings.Add(u"B", u"", u"");
    strings.Remove(u"a");
    // Re-adding a removed key appends the entry at the end instead of restoring its old slot.
    strings.Add(u"A", u"", u"");
    EXPECT_EQ(namesOf(strings), (std::vector<std::u16string>{u"B", u"A"}));
}

TEST(TGLStrings, AgreesWithASimpleModelUnderRandomEdits) {
    // The model: a vector searched linearly, which is what the collection must behave like.
    std::mt19937 random(7);
    TGLStrings strings;
    std::vector<std::u16string> model;
    // fold lowers only A–Z, which is enough because every generated name uses ASCII letters only.
    const auto fold = [](std::u16string s) {
        for (auto& c : s) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        return s;
    };
    const auto find = [&](const std::u16string& key) {
        for (std::size_t i = 0; i < model.size(); ++i) {
            if (fold(model[i]) == fold(key)) return static_cast<int>(i);
        }
        return -1;
    };
    // Enough removals that the key buffer is compacted several times on the way.
    for (int step = 0; step < 20000; ++step) {
        std::u16string name = u"N";
        name += static_cast<char16_t>(u'a' + random() % 20);
        name += static_cast<char16_t>((random() % 2 ? u'A' : u'a') + random() % 3);
        const int action = static_cast<int>(random() % 4);
        if (action <= 1) {
            strings.Add(name, u"", u"");
            // A duplicate Add leaves the collection unchanged, so the model grows only for a new
            // key.
            if (find(name) < 0) model.push_back(name);
        } else if (action == 2 && !model.empty()) {
            // The remainder gives a 0-based index and +1 turns it into a 1-based position; for a
            // size of 3 that yields 1 to 3.
            const auto position = static_cast<std::int32_t>(random() % model.size()) + 1;
            strings.Remove(position);
            model.erase(model.begin() + (position - 1));
        } else {
            const int at = find(name);
            if (at >= 0) {
                strings.Remove(name);
                model.erase(model.begin() + at);
            } else {
                EXPECT_THROW(strings.Remove(name), Error);
            }
        }
        // After every step Count, the presence of the key and the entry at the model's position
        // must all agree.
        ASSERT_EQ(strings.Count(), static_cast<std::int32_t>(model.size()));
        const int at = find(name);
        ASSERT_EQ(strings.Lookup(name) != nullptr, at >= 0);
        if (at >= 0) {
            ASSERT_EQ(strings.Item(at + 1), strings.Lookup(name));
        }
    }
    EXPECT_EQ(namesOf(strings), model);
    for (std::size_t i = 0; i < model.size(); ++i) {
        // Every key in its folded form must find the entry at the matching position.
        EXPECT_EQ(strings.Lookup(fold(model[i])), strings.Item(static_cast<std::int32_t>(i) + 1));
    }
}
