/*
 * Keeps the packed entry list and the slot index in step: each occupied slot holds an entry's
 * position, so moving an entry means rewriting its slot. Portions that leave go to the spares,
 * which keep owning them.
 */
#include "session/PortionsDict.h"

#include <bit>

namespace zq {

namespace {
constexpr std::size_t MIN_SLOTS = 64;
}  // namespace

PortionsDict::PortionsDict() { Rehash(MIN_SLOTS); }

Portion& PortionsDict::InsertOrAssign(std::int32_t id, std::unique_ptr<Portion> portion, Portion** replaced) {
    Slot* slot = &slots_[Probe(id)];
    if (slot->entry != NO_ENTRY) {
        Entry& entry = entries_[static_cast<std::size_t>(slot->entry)];
        // The pointer stays valid after the move below, because the spares take over the same
        // object.
        if (replaced) *replaced = entry.portion.get();
        spares_.push_back(std::move(entry.portion));
        entry.portion = std::move(portion);
        return *entry.portion;
    }
    // At most half full, so probes stay short.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        // With 64 slots the 33rd entry triggers this (2 x 33 > 64). Rehashing rebuilds the slots,
        // so the earlier probe result is stale and must be found again.
        Rehash(2 * slots_.size());
        slot = &slots_[Probe(id)];
    }
    slot->id = id;
    slot->entry = static_cast<std::int32_t>(entries_.size());
    entries_.push_back({id, std::move(portion)});
    return *entries_.back().portion;
}

void PortionsDict::EraseAt(std::size_t index) {
    // Must come first, while the entry still holds the id being removed.
    EraseSlot(Probe(entries_[index].id));
    spares_.push_back(std::move(entries_[index].portion));
    if (index + 1 != entries_.size()) {
        entries_[index] = std::move(entries_.back());
        // The moved entry's slot is looked up by id, since the erasure above may have shifted it.
        slots_[Probe(entries_[index].id)].entry = static_cast<std::int32_t>(index);
    }
    entries_.pop_back();
}

void PortionsDict::EraseSlot(std::size_t hole) {
    // Backward-shift deletion: pull later members of the probe run into the hole, so lookups
    // never need tombstones.
    slots_[hole].entry = NO_ENTRY;
    for (std::size_t j = (hole + 1) & mask_; slots_[j].entry != NO_ENTRY; j = (j + 1) & mask_) {
        // With the hole at 5 and j at 7, a home of 6 stays, as a lookup from 6 never crosses the
        // hole; a home of 4 must move, or its lookup would stop at 5.
        const std::size_t home = Home(slots_[j].id);
        // Slot j may move to the hole only if its home is not cyclically in (hole, j].
        const bool homeBetween = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (homeBetween) continue;
        slots_[hole] = slots_[j];
        slots_[j].entry = NO_ENTRY;
        hole = j;
    }
}

void PortionsDict::Clear() {
    for (Entry& entry : entries_) spares_.push_back(std::move(entry.portion));
    entries_.clear();
    for (Slot& slot : slots_) slot.entry = NO_ENTRY;
}

void PortionsDict::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, Slot{});
    mask_ = slotCount - 1;
    // The slot count must be a power of two: 64 slots give a shift of 58, leaving the hash's top
    // six bits, 0 to 63.
    shift_ = 64 - std::countr_zero(slotCount);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Slot& slot = slots_[Probe(entries_[i].id)];
        slot.id = entries_[i].id;
        slot.entry = static_cast<std::int32_t>(i);
    }
    entries_.reserve(slotCount / 2);
}

}  // namespace zq
