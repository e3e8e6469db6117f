#pragma once
// The engine's portions by id. Thousands come and go every second, so the entries are packed
// in one list (walked every frame), found by id through an open-addressing index (linear
// probing, no per-entry allocation), and a portion that leaves is kept as a spare for the
// next one created instead of being freed.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "session/Portion.h"

namespace zq {

class PortionsDict {
public:
    struct Entry {
        std::int32_t id = 0;
        std::unique_ptr<Portion> portion;
    };

    PortionsDict();
    PortionsDict(const PortionsDict&) = delete;
    PortionsDict& operator=(const PortionsDict&) = delete;

    // The portion stored under `id`, or null.
    Portion* Find(std::int32_t id) const {
        const Slot& slot = slots_[Probe(id)];
        return slot.entry == NO_ENTRY ? nullptr : entries_[static_cast<std::size_t>(slot.entry)].portion.get();
    }
    // Stores `portion` under `id`; a portion already there becomes a spare (and is given in
    // `replaced` when that is not null; it is left null when there was none).
    Portion& InsertOrAssign(std::int32_t id, std::unique_ptr<Portion> portion, Portion** replaced = nullptr);
    // Puts a spare portion (to be reset by the caller) under `id` and returns it, or returns
    // null when none is spare. What was stored there becomes a spare, as with InsertOrAssign.
    Portion* StoreSpare(std::int32_t id, Portion** replaced = nullptr) {
        if (spares_.empty()) return nullptr;
        Slot& slot = slots_[Probe(id)];
        if (slot.entry != NO_ENTRY) {
            // The spare and the stored portion trade places: the same end as taking the spare and
            // storing it, without moving either twice.
            std::unique_ptr<Portion>& stored = entries_[static_cast<std::size_t>(slot.entry)].portion;
            if (replaced) *replaced = stored.get();
            stored.swap(spares_.back());
            return stored.get();
        }
        std::unique_ptr<Portion> spare = std::move(spares_.back());
        spares_.pop_back();
        return &InsertOrAssign(id, std::move(spare), replaced);
    }
    // A portion left by an earlier entry (to be reset by the caller), or null when none is spare.
    std::unique_ptr<Portion> TakeSpare() {
        if (spares_.empty()) return nullptr;
        std::unique_ptr<Portion> portion = std::move(spares_.back());
        spares_.pop_back();
        return portion;
    }
    // Removes the entry at `index` of the packed list; the last entry takes its place, so a walk
    // that erases stays at `index`.
    void EraseAt(std::size_t index);
    // Every entry becomes a spare; the capacity stays.
    void Clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }
    std::span<const Entry>::iterator begin() const { return std::span<const Entry>(entries_).begin(); }
    std::span<const Entry>::iterator end() const { return std::span<const Entry>(entries_).end(); }
    std::size_t SpareCount() const { return spares_.size(); }

private:
    static constexpr std::int32_t NO_ENTRY = -1;
    struct Slot {
        std::int32_t id = 0;
        std::int32_t entry = NO_ENTRY;  // index into entries_
    };

    std::size_t Home(std::int32_t id) const {
        // Fibonacci hashing: ids are grid positions, so neighbouring ids must not crowd one run of slots.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >>
                                        shift_);
    }
    // The slot holding `id`, or the empty slot where it would go.
    std::size_t Probe(std::int32_t id) const {
        std::size_t i = Home(id);
        while (slots_[i].entry != NO_ENTRY && slots_[i].id != id) i = (i + 1) & mask_;
        return i;
    }
    void EraseSlot(std::size_t slot);
    void Rehash(std::size_t slotCount);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::vector<std::unique_ptr<Portion>> spares_;
};

}  // namespace zq
