#pragma once
// A worm's abilities by type, ordered by type so that iteration (icons, traces) is stable.
// A worm holds a handful and every move record walks them, so they sit in one sorted array
// instead of a tree node each. Reads like the standard ordered map for the calls it offers;
// unlike it, an insertion moves the entries after it (iterators and references to them end).
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "session/Ability.h"

namespace zq {

class AbilitiesDict {
public:
    using key_type = std::uint8_t;
    using mapped_type = Ability;
    using value_type = std::pair<std::uint8_t, Ability>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    // The lower-case names are the standard map's, which the callers were written against.
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }  // NOLINT(readability-identifier-naming)

    iterator find(std::uint8_t type) {  // NOLINT(readability-identifier-naming)
        auto it = LowerBound(type);
        return it != entries_.end() && it->first == type ? it : entries_.end();
    }
    const_iterator find(std::uint8_t type) const {  // NOLINT(readability-identifier-naming)
        auto it = std::lower_bound(entries_.begin(), entries_.end(), type, KeyLess);
        return it != entries_.end() && it->first == type ? it : entries_.end();
    }
    Ability& at(std::uint8_t type) {  // NOLINT(readability-identifier-naming)
        auto it = find(type);
        if (it == end()) throw std::out_of_range("AbilitiesDict::at");
        return it->second;
    }
    const Ability& at(std::uint8_t type) const {  // NOLINT(readability-identifier-naming)
        auto it = find(type);
        if (it == end()) throw std::out_of_range("AbilitiesDict::at");
        return it->second;
    }
    std::size_t erase(std::uint8_t type) {  // NOLINT(readability-identifier-naming)
        auto it = find(type);
        if (it == end()) return 0;
        entries_.erase(it);
        return 1;
    }
    // Inserts a value-initialised Ability when the type is missing, as the ordered map does.
    Ability& operator[](std::uint8_t type) { return Emplace(type)->second; }

    // With a hint of where the type would go (the entry it would precede); a wrong hint is
    // searched past, so the result is always that of the plain form.
    template <class... Args>
    iterator try_emplace(const_iterator hint, std::uint8_t type, Args&&... args) {  // NOLINT(readability-identifier-naming)
        auto at = entries_.begin() + (hint - entries_.cbegin());
        const bool fits = (at == entries_.end() || type < at->first) && (at == entries_.begin() || (at - 1)->first < type);
        if (!fits) return Emplace(type, std::forward<Args>(args)...);
        return entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(type),
                                std::forward_as_tuple(std::forward<Args>(args)...));
    }

private:
    static bool KeyLess(const value_type& entry, std::uint8_t type) { return entry.first < type; }
    iterator LowerBound(std::uint8_t type) { return std::lower_bound(entries_.begin(), entries_.end(), type, KeyLess); }
    // The entry of `type`, made from `args` when there is none.
    template <class... Args>
    iterator Emplace(std::uint8_t type, Args&&... args) {
        auto it = LowerBound(type);
        if (it != entries_.end() && it->first == type) return it;
        return entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(type),
                                std::forward_as_tuple(std::forward<Args>(args)...));
    }

    std::vector<value_type> entries_;
};

}  // namespace zq
