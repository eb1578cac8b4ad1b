#pragma once

#include "tgl/TGLString.h"

#include <cstdint>
#include <memory_resource>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltro::tgl {

class TGLFileRep;

// The entries of one TGL table in the order they were added, each under a key compared without
// regard to case (every letter of Windows-1252). Lookup by key is a hash look-up; positions are
// 1-based and kept in a vector, so Item by position is direct.
//
// Tables run to a hundred thousand entries, so the index is one flat open-addressing table of
// positions and the folded keys are kept side by side in one buffer, and the entries with their
// texts are made in large blocks the collection shares with every entry it hands out: adding an
// entry costs no allocation of its own, the entries lie in memory in the order they were added,
// and dropping a table frees a few blocks. A block is freed when the collection and every entry
// made in it are gone, so an entry removed or handed out stays whole as long as it is held.
class TGLStrings {
    struct Slot;

public:
    TGLStrings() = default;
    // Moves keep the entries; a copy would have to re-key them, and sharing is what callers want
    // (hand out the entries, not the collection).
    TGLStrings(TGLStrings&&) noexcept = default;
    TGLStrings& operator=(TGLStrings&&) noexcept = default;
    TGLStrings(const TGLStrings&) = delete;
    TGLStrings& operator=(const TGLStrings&) = delete;

    // Adds an entry at the end. A blank Name (empty or spaces only) or a blank explicit Key is
    // refused; a blank Data becomes " " and a blank MediaFilename becomes Name + ".wav". When the
    // key is already taken nothing changes and the new entry is returned unattached.
    TGLStringRef Add(std::u16string_view Name, std::u16string_view Data,
                     std::u16string_view MediaFilename,
                     std::optional<std::u16string_view> Key = std::nullopt);

    void Clear();

    // nullptr when no entry has that key.
    TGLStringRef Lookup(std::u16string_view key) const;

    // 1-based position or key; nullptr when out of range or absent.
    TGLStringRef Item(std::int32_t index) const;
    TGLStringRef Item(std::u16string_view key) const { return Lookup(key); }

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(order_.size()); }

    // Fails ("TGLStrings.Remove") when the position or key is not there.
    void Remove(std::int32_t index);
    void Remove(std::u16string_view key);

    class const_iterator {
    public:
        using value_type = TGLStringRef;
        using difference_type = std::ptrdiff_t;
        using reference = const TGLStringRef&;
        using pointer = const TGLStringRef*;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        reference operator*() const { return it_->entry; }
        pointer operator->() const { return &it_->entry; }
        const_iterator& operator++() { ++it_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++it_; return old; }
        bool operator==(const const_iterator& other) const { return it_ == other.it_; }

    private:
        friend class TGLStrings;
        explicit const_iterator(std::vector<Slot>::const_iterator it) : it_(it) {}
        std::vector<Slot>::const_iterator it_;
    };

    const_iterator begin() const { return const_iterator(order_.begin()); }
    const_iterator end() const { return const_iterator(order_.end()); }

private:
    friend class TGLFileRep;

    // Entries and their texts, made one after the other in one growing arena.
    struct EntryBlock {
        explicit EntryBlock(std::size_t bytes);
        EntryBlock(const EntryBlock&) = delete;
        EntryBlock& operator=(const EntryBlock&) = delete;
        ~EntryBlock();
        TGLString* make(std::u16string_view name, std::u16string_view data, std::u16string_view mediaFilename);

        std::pmr::monotonic_buffer_resource arena;
        std::vector<TGLString*> entries; // in the order they were made
    };
    // A new entry made in this collection's current block (not yet added).
    TGLStringRef makeEntry(std::u16string_view name, std::u16string_view data, std::u16string_view mediaFilename);
    // Starts a new current block with room for about `textBytes` of entries and texts; entries
    // made from now on go there, in order (the reader fills a whole table this way).
    EntryBlock& startBlock(std::size_t textBytes);

    struct Slot {
        TGLStringRef entry;
        std::uint32_t keyAt = 0;     // where the folded key starts in keys_
        std::uint32_t keyLength = 0;
        std::uint64_t keyHash = 0;
    };
    // One bucket of the index: the entry's position + 1 (0: empty) and part of its key's hash,
    // so most mismatches are settled without looking at the key.
    struct Bucket {
        std::uint32_t position = 0;
        std::uint32_t hashTag = 0;
    };

    // Appends under the folded form of `key` unless it is taken; false when taken. No blank
    // test: the reader keeps a blank name that a game table really holds.
    bool insert(std::u16string_view key, TGLStringRef entry);
    // The same in two steps, for adding many entries at once: stage() files the folded key and
    // asks for its bucket to be fetched, place() (called in staging order) appends the entry a few
    // keys later, when the bucket has arrived. A failed place() leaves its key in the buffer.
    struct StagedKey {
        std::uint32_t keyAt = 0;
        std::uint32_t keyLength = 0;
        std::uint64_t hash = 0;
    };
    StagedKey stage(std::u16string_view key);
    bool place(const StagedKey& key, TGLStringRef entry);
    // Room for `count` entries whose keys take about `keyUnits` characters in all.
    void reserve(std::size_t count, std::size_t keyUnits = 0);
    // True when the entry at `position` still has a Name that folds to the key it was added
    // under. When all do, the names are unique without regard to case, since keys are.
    bool nameMatchesKey(std::size_t position) const;

    std::u16string_view keyOf(const Slot& slot) const noexcept { return {keys_.data() + slot.keyAt, slot.keyLength}; }
    // The bucket holding `folded`, or the empty bucket where it would go.
    std::size_t findBucket(std::u16string_view folded, std::uint64_t hash) const noexcept;
    std::size_t findPosition(std::u16string_view key) const; // order_.size() when absent
    void rebuildIndex(std::size_t bucketCount);
    void erase(std::size_t position);

    std::vector<Slot> order_;
    std::vector<Bucket> index_; // a power of two in size, at most half full
    std::u16string keys_;
    std::size_t unusedKeyUnits_ = 0; // left in keys_ by removed entries
    std::shared_ptr<EntryBlock> block_;
};

// Blank as the tables mean it: nothing left after removing leading and trailing spaces. Only
// the space counts; tabs and other white space do not.
bool isBlank(std::u16string_view text) noexcept;

} // namespace veltro::tgl
