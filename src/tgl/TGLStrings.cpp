/*
 * Keeps a TGL table's entries in the order they were added (order_), finds them through index_, a
 * linear-probing table of 1-based positions, and stores every folded key back to back in keys_.
 * Entries are built by makeEntry in the current EntryBlock and handed out as pointers that share
 * ownership of that block, so a block lives on while the collection or any of its entries is held.
 * Adding runs stage (fold, hash, prefetch) and then place (grow, probe, append); insert does both
 * at once and gives the key back to keys_ when it is taken. Removing shifts later run members back
 * and renumbers the positions above the removed one.
 */
#include "tgl/TGLStrings.h"

#include "platform/BulkMemory.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <functional>
#include <memory_resource>
#include <new>
#include <limits>

namespace veltro::tgl {
namespace {

// Fewest buckets the index ever has; a power of two, so hash & (size - 1) picks a bucket.
constexpr std::size_t kSmallestIndex = 16;

// Hashes the already-folded key, so keys that differ only in case hash alike.
std::uint64_t hashOf(std::u16string_view folded) noexcept { return std::hash<std::u16string_view>{}(folded); }

// The low bits of the hash pick the bucket and the upper 32 bits are kept in it as a tag, so a tag
// match tells something the bucket choice did not.
std::uint32_t tagOf(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 32); }

// Folded form of `key`, without allocating when it is short (lookups happen one by one).
struct FoldedKey {
    explicit FoldedKey(std::u16string_view key) {
        // Keys of up to 64 units are folded into the inline array; longer ones allocate a folded
        // copy.
        if (key.size() <= sizeof small / sizeof small[0]) {
            for (std::size_t i = 0; i < key.size(); ++i) small[i] = codepage::foldCase(key[i]);
            view = {small, key.size()};
        } else {
            large = codepage::foldCase(key);
            view = large;
        }
    }
    FoldedKey(const FoldedKey&) = delete; // the view may point into the object itself
    FoldedKey& operator=(const FoldedKey&) = delete;

    char16_t small[64];
    std::u16string large;
    std::u16string_view view;
};

} // namespace

// The arena asks the bulk memory resource for at least 4096 bytes at first and grows from there;
// as a monotonic resource it frees nothing until the block itself is destroyed.
TGLStrings::EntryBlock::EntryBlock(std::size_t bytes) : arena(std::max<std::size_t>(bytes, 4096), bulkMemory()) {}

TGLStrings::EntryBlock::~EntryBlock() {
    // The arena only hands back memory, so each entry's destructor runs here, in the body, while
    // the arena its texts were allocated from still exists.
    for (TGLString* entry : entries) entry->~TGLString();
}

TGLString* TGLStrings::EntryBlock::make(std::u16string_view name, std::u16string_view data,
                                        std::u16string_view mediaFilename) {
    void* at = arena.allocate(sizeof(TGLString), alignof(TGLString));
    // The arena allocator passed to the constructor makes the three texts allocate in the same
    // arena as the entry.
    auto* entry = new (at) TGLString(name, data, mediaFilename, TGLString::allocator_type(&arena));
    try {
        entries.push_back(entry);
    } catch (...) {
        entry->~TGLString();
        throw;
    }
    return entry;
}

TGLStrings::EntryBlock& TGLStrings::startBlock(std::size_t textBytes) {
    // The collection lets go of the previous block here; entries made in it keep it alive through
    // their own pointers.
    block_ = std::make_shared<EntryBlock>(textBytes);
    return *block_;
}

TGLStringRef TGLStrings::makeEntry(std::u16string_view name, std::u16string_view data,
                                   std::u16string_view mediaFilename) {
    // The first entry of a collection, or the first after Clear, starts a 64 KiB block.
    if (!block_) startBlock(64 * 1024);
    // An aliasing pointer: it points at the entry but owns the whole block, so holding any one
    // entry keeps every entry of that block alive.
    return TGLStringRef(block_, block_->make(name, data, mediaFilename));
}

bool isBlank(std::u16string_view text) noexcept {
    // Empty text counts as blank too, since there is nothing for find_first_not_of to find.
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

TGLStringRef TGLStrings::Add(std::u16string_view Name, std::u16string_view Data,
                             std::u16string_view MediaFilename,
                             std::optional<std::u16string_view> Key) {
    if (isBlank(Name)) {
        throw Error("TGLStrings.Add", "The TGL string's Name parameter cannot be blank.  Add failed.");
    }
    if (Key && isBlank(*Key)) {
        throw Error("TGLStrings.Add", "The Key parameter may not be a blank string.  Add failed.");
    }
    // Blank sound names are built after the entry is made, from Name exactly as given: Name
    // "Door01" gets MediaFilename "Door01.wav".
    const bool defaultSound = isBlank(MediaFilename);
    auto entry = makeEntry(Name, isBlank(Data) ? std::u16string_view(u" ") : Data,
                           defaultSound ? std::u16string_view() : MediaFilename);
    if (defaultSound) {
        entry->MediaFilename.reserve(Name.size() + 4);
        entry->MediaFilename.append(Name).append(u".wav");
    }
    // The entry is made before the key test, so a taken key still returns a fresh entry that never
    // reaches order_.
    insert(Key ? *Key : Name, entry);
    return entry;
}

std::size_t TGLStrings::findBucket(std::u16string_view folded, std::uint64_t hash) const noexcept {
    // The loop ends because place keeps the index at most half full, so an empty bucket always
    // exists. Example: with 16 buckets the mask is 15, and a hash ending in 0x23 starts at bucket
    // 3 and moves on to 4, 5 and so on while other keys occupy them.
    const std::size_t mask = index_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t b = hash & mask;; b = (b + 1) & mask) {
        const Bucket& bucket = index_[b];
        if (bucket.position == 0) return b;
        // The tag test skips the key comparison for most other keys that share the probe run.
        if (bucket.hashTag == tag && keyOf(order_[bucket.position - 1]) == folded) return b;
    }
}

TGLStrings::StagedKey TGLStrings::stage(std::u16string_view key) {
    const std::size_t keyAt = keys_.size();
    // keyAt and keyLength are stored in 32 bits, so the buffer may never exceed UINT32_MAX units.
    if (keyAt + key.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Error("TGLStrings.Add", "The collection cannot hold more keys.  Add failed.");
    }
    keys_.resize(keyAt + key.size());
    std::transform(key.begin(), key.end(), keys_.begin() + static_cast<std::ptrdiff_t>(keyAt),
                   [](char16_t unit) { return codepage::foldCase(unit); });
    const StagedKey staged{static_cast<std::uint32_t>(keyAt), static_cast<std::uint32_t>(key.size()),
                           hashOf({keys_.data() + keyAt, key.size()})};
    // The home bucket is prefetched so that place, called a few keys later, finds it cached; with
    // no index yet there is nothing to fetch.
    if (!index_.empty()) prefetch(&index_[staged.hash & (index_.size() - 1)]);
    return staged;
}

bool TGLStrings::place(const StagedKey& key, TGLStringRef entry) {
    // Positions are stored plus one in 32 bits, with 0 meaning empty, which bounds the count.
    if (order_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
        throw Error("TGLStrings.Add", "The collection cannot hold more TGL strings.  Add failed.");
    }
    // Grows before probing so the table stays at most half full: with 16 buckets and 8 entries,
    // the 9th gives 2 * 9 = 18 > 16 and the table doubles to 32; an empty index goes straight to
    // 16.
    if (2 * (order_.size() + 1) > index_.size()) rebuildIndex(std::max(kSmallestIndex, 2 * index_.size()));
    const std::size_t b = findBucket({keys_.data() + key.keyAt, key.keyLength}, key.hash);
    // An occupied bucket here holds an equal key, so the entry is refused and nothing is appended.
    if (index_[b].position != 0) return false;
    order_.push_back(Slot{std::move(entry), key.keyAt, key.keyLength, key.hash});
    index_[b] = Bucket{static_cast<std::uint32_t>(order_.size()), tagOf(key.hash)};
    return true;
}

bool TGLStrings::insert(std::u16string_view key, TGLStringRef entry) {
    const StagedKey staged = stage(key);
    if (place(staged, std::move(entry))) return true;
    // Only the key just staged sits at the end of keys_, so cutting back to its start removes it
    // and nothing else.
    keys_.resize(staged.keyAt);
    return false;
}

void TGLStrings::rebuildIndex(std::size_t bucketCount) {
    // No key comparisons: the stored keys are already unique, so each position just takes the
    // first empty bucket from its home. bucketCount must be a power of two for the mask to work.
    index_.assign(bucketCount, Bucket{});
    const std::size_t mask = bucketCount - 1;
    for (std::size_t p = 0; p < order_.size(); ++p) {
        std::size_t b = order_[p].keyHash & mask;
        while (index_[b].position != 0) b = (b + 1) & mask;
        index_[b] = Bucket{static_cast<std::uint32_t>(p + 1), tagOf(order_[p].keyHash)};
    }
}

void TGLStrings::reserve(std::size_t count, std::size_t keyUnits) {
    order_.reserve(count);
    keys_.reserve(keys_.size() + keyUnits);
    std::size_t buckets = kSmallestIndex;
    while (buckets < 2 * count) buckets *= 2;
    if (buckets > index_.size()) rebuildIndex(buckets);
}

bool TGLStrings::nameMatchesKey(std::size_t position) const {
    const Slot& slot = order_[position];
    const auto& name = slot.entry->Name;
    // A Name changed through a shared entry since it was added may no longer match; the lengths
    // are compared first, then each folded unit.
    if (name.size() != slot.keyLength) return false;
    const char16_t* key = keys_.data() + slot.keyAt;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (codepage::foldCase(name[i]) != key[i]) return false;
    }
    return true;
}

void TGLStrings::Clear() {
    // Entries still held elsewhere keep their block; new ones start a fresh one.
    block_.reset();
    order_.clear();
    index_.clear();
    keys_.clear();
    unusedKeyUnits_ = 0;
}

std::size_t TGLStrings::findPosition(std::u16string_view key) const {
    // An empty collection answers before a mask is taken from an index that may have no buckets.
    if (order_.empty()) return order_.size();
    const FoldedKey folded(key);
    const Bucket& bucket = index_[findBucket(folded.view, hashOf(folded.view))];
    return bucket.position == 0 ? order_.size() : bucket.position - 1;
}

TGLStringRef TGLStrings::Lookup(std::u16string_view key) const {
    const std::size_t position = findPosition(key);
    return position == order_.size() ? nullptr : order_[position].entry;
}

TGLStringRef TGLStrings::Item(std::int32_t index) const {
    // Positions are 1-based: Item(1) is order_[0].
    if (index < 1 || index > Count()) return nullptr;
    return order_[static_cast<std::size_t>(index - 1)].entry;
}

void TGLStrings::erase(std::size_t position) {
    // Linear probing lets a bucket be emptied without tombstones: later members of its run move
    // back into the gap when their home lies at or before it.
    const std::size_t mask = index_.size() - 1;
    // Probes from the entry's home bucket to the bucket that holds its position + 1.
    std::size_t gap = order_[position].keyHash & mask;
    while (index_[gap].position != position + 1) gap = (gap + 1) & mask;
    for (std::size_t b = (gap + 1) & mask; index_[b].position != 0; b = (b + 1) & mask) {
        const std::size_t home = order_[index_[b].position - 1].keyHash & mask;
        // Distances are taken modulo the table size: a later bucket moves back only when the gap
        // lies between its home and itself. With mask 15, home 3, b 5 and gap 4 give 2 >= 1, so it
        // moves; home 5 at b 5 gives 0 < 1, so it stays.
        if (((b - home) & mask) >= ((b - gap) & mask)) {
            index_[gap] = index_[b];
            gap = b;
        }
    }
    index_[gap] = Bucket{};
    // Positions after the removed entry move down by one.
    for (Bucket& bucket : index_) {
        // This walk over every bucket makes each removal cost time in proportion to the index
        // size.
        if (bucket.position > position + 1) --bucket.position;
    }
    unusedKeyUnits_ += order_[position].keyLength;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));

    // Removed keys stay in the buffer until they make up half of it.
    if (unusedKeyUnits_ > 4096 && 2 * unusedKeyUnits_ > keys_.size()) {
        // Compaction starts only past 4096 unused units and rewrites each slot's keyAt in order;
        // hashes and buckets stay as they are.
        std::u16string kept;
        kept.reserve(keys_.size() - unusedKeyUnits_);
        for (Slot& slot : order_) {
            const auto key = keyOf(slot);
            slot.keyAt = static_cast<std::uint32_t>(kept.size());
            kept.append(key);
        }
        keys_ = std::move(kept);
        unusedKeyUnits_ = 0;
    }
}

void TGLStrings::Remove(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw Error("TGLStrings.Remove", "There is no TGL string at position " + std::to_string(index) +
                                             "; the collection holds " + std::to_string(Count()) + ".");
    }
    erase(static_cast<std::size_t>(index - 1));
}

void TGLStrings::Remove(std::u16string_view key) {
    const std::size_t position = findPosition(key);
    if (position == order_.size()) {
        throw Error("TGLStrings.Remove",
                    "There is no TGL string under the key '" + codepage::utf16ToUtf8(key) + "' to remove.");
    }
    erase(position);
}

} // namespace veltro::tgl
