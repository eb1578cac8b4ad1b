#include "tgl/TGLStrings.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

#include <algorithm>

namespace veltro::tgl {

bool isBlank(std::u16string_view text) noexcept {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

TGLStringRef TGLStrings::Add(std::u16string_view Name, std::u16string_view Data,
                             std::u16string_view MediaFilename,
                             std::optional<std::u16string_view> Key) {
    if (isBlank(Name)) {
        throw Error("TGLStrings.Add", "The TGL string's Name parameter cannot be blank.  Add failed.");
    }
    auto entry = std::make_shared<TGLString>();
    entry->Name = std::u16string(Name);
    entry->Data = isBlank(Data) ? std::u16string(u" ") : std::u16string(Data);
    entry->MediaFilename = isBlank(MediaFilename) ? entry->Name + u".wav" : std::u16string(MediaFilename);
    if (Key && isBlank(*Key)) {
        throw Error("TGLStrings.Add", "The Key parameter may not be a blank string.  Add failed.");
    }
    insert(codepage::foldCase(Key ? *Key : Name), entry);
    return entry;
}

TGLStringRef TGLStrings::insert(std::u16string foldedKey, TGLStringRef entry) {
    const auto sequence = nextSequence_;
    auto [it, added] = byKey_.try_emplace(std::move(foldedKey), Keyed{entry, sequence});
    if (!added) return nullptr;
    ++nextSequence_;
    order_.push_back(Slot{std::move(entry), sequence, &it->first});
    return order_.back().entry;
}

void TGLStrings::reserve(std::size_t count) {
    order_.reserve(count);
    byKey_.reserve(count);
}

bool TGLStrings::namesMatchKeys() const {
    for (const Slot& slot : order_) {
        const std::u16string& name = slot.entry->Name;
        const std::u16string& key = *slot.key;
        if (name.size() != key.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (codepage::foldCase(name[i]) != key[i]) return false;
        }
    }
    return true;
}

void TGLStrings::Clear() {
    order_.clear();
    byKey_.clear();
}

TGLStringRef TGLStrings::Lookup(std::u16string_view key) const {
    auto it = byKey_.find(codepage::foldCase(key));
    return it == byKey_.end() ? nullptr : it->second.entry;
}

TGLStringRef TGLStrings::Item(std::int32_t index) const {
    if (index < 1 || index > Count()) return nullptr;
    return order_[static_cast<std::size_t>(index - 1)].entry;
}

std::vector<TGLStrings::Slot>::iterator TGLStrings::slotOf(std::uint64_t sequence) {
    // Sequences grow with every addition and removal keeps the rest in order, so the vector
    // stays sorted by sequence.
    return std::lower_bound(order_.begin(), order_.end(), sequence,
                            [](const Slot& slot, std::uint64_t s) { return slot.sequence < s; });
}

void TGLStrings::Remove(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw Error("TGLStrings.Remove", "There is no TGL string at position " + std::to_string(index) +
                                             "; the collection holds " + std::to_string(Count()) + ".");
    }
    auto slot = order_.begin() + (index - 1);
    const std::u16string* key = slot->key;
    order_.erase(slot);
    byKey_.erase(*key);
}

void TGLStrings::Remove(std::u16string_view key) {
    auto it = byKey_.find(codepage::foldCase(key));
    if (it == byKey_.end()) {
        throw Error("TGLStrings.Remove",
                    "There is no TGL string under the key '" + codepage::utf16ToUtf8(key) + "' to remove.");
    }
    order_.erase(slotOf(it->second.sequence));
    byKey_.erase(it);
}

} // namespace veltro::tgl
