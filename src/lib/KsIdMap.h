// A small open-addressing map from four-byte IDs to 32-bit values. The scanner and the tree ask the
// definitions once per distinct ID through it instead of once per chunk, which a general hash map
// would make several times slower than reading the headers themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

class TIdMap {
public:
    TIdMap() { Clear(); }

    void Clear() {
        FSlots.assign(64, TSlot{});
        FUsed = 0;
    }

    [[nodiscard]] std::optional<std::uint32_t> Find(std::uint32_t key) const {
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
            if (!FSlots[slot].Used)
                return std::nullopt;
            if (FSlots[slot].Key == key)
                return FSlots[slot].Value;
        }
    }

    void Store(std::uint32_t key, std::uint32_t value) {
        if ((FUsed + 1) * 4 > FSlots.size() * 3)
            Grow();
        Put(key, value);
    }

    [[nodiscard]] static std::uint32_t KeyOf(const char (&id)[4]) {
        std::uint32_t key;
        std::memcpy(&key, id, 4);
        return key;
    }

private:
    struct TSlot {
        std::uint32_t Key = 0;
        std::uint32_t Value = 0;
        bool Used = false;
    };

    static std::size_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 7; }

    void Put(std::uint32_t key, std::uint32_t value) {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t slot = Hash(key) & mask;
        while (FSlots[slot].Used && FSlots[slot].Key != key)
            slot = (slot + 1) & mask;
        if (!FSlots[slot].Used)
            ++FUsed;
        FSlots[slot] = {key, value, true};
    }

    void Grow() {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        FUsed = 0;
        for (const TSlot& slot : old)
            if (slot.Used)
                Put(slot.Key, slot.Value);
    }

    std::vector<TSlot> FSlots;
    std::size_t FUsed = 0;
};
