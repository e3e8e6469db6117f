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
    Portion* Find(std::int32_t id) const;
    // Stores `portion` under `id`; a portion already there becomes a spare.
    Portion& InsertOrAssign(std::int32_t id, std::unique_ptr<Portion> portion);
    // A portion left by an earlier entry (to be reset by the caller), or null when none is spare.
    std::unique_ptr<Portion> TakeSpare();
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

    std::size_t Home(std::int32_t id) const;
    // The slot holding `id`, or the empty slot where it would go.
    std::size_t Probe(std::int32_t id) const;
    void EraseSlot(std::size_t slot);
    void Rehash(std::size_t slotCount);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::vector<std::unique_ptr<Portion>> spares_;
};

}  // namespace zq
