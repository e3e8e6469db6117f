#pragma once
// The five item ids of one worm look, always in the order skin, eyes, mouth, hat, glasses.
// Treated as immutable: the With* methods return a changed copy.
#include <cstdint>
#include <string>

#include "shell/GameTypes.h"

namespace zq {

class WormLookDescriptor {
public:
    constexpr WormLookDescriptor() = default;
    constexpr WormLookDescriptor(std::int16_t skin, std::int16_t eyes, std::int16_t mouth, std::int16_t hat,
                                 std::int16_t glasses)
        : skinId(skin), eyesId(eyes), mouthId(mouth), hatId(hat), glassesId(glasses) {}

    constexpr WormLookDescriptor WithSkin(std::int16_t id) const { return {id, eyesId, mouthId, hatId, glassesId}; }
    constexpr WormLookDescriptor WithEyes(std::int16_t id) const { return {skinId, id, mouthId, hatId, glassesId}; }
    constexpr WormLookDescriptor WithMouth(std::int16_t id) const { return {skinId, eyesId, id, hatId, glassesId}; }
    constexpr WormLookDescriptor WithHat(std::int16_t id) const { return {skinId, eyesId, mouthId, id, glassesId}; }
    constexpr WormLookDescriptor WithGlasses(std::int16_t id) const { return {skinId, eyesId, mouthId, hatId, id}; }

    // The id of one kind of item; 0 for a type outside the enumeration.
    constexpr std::int16_t Get(PropertyType type) const {
        const auto field = Field(type);
        return field ? this->*field : 0;
    }
    // This look with the id of one kind replaced; unchanged for a type outside the enumeration.
    constexpr WormLookDescriptor With(PropertyType type, std::int16_t id) const {
        WormLookDescriptor out = *this;
        if (const auto field = Field(type)) out.*field = id;
        return out;
    }

    constexpr bool operator==(const WormLookDescriptor&) const = default;
    std::string ToString() const;

    std::int16_t skinId = 0;
    std::int16_t eyesId = 0;
    std::int16_t mouthId = 0;
    std::int16_t hatId = 0;
    std::int16_t glassesId = 0;

private:
    static constexpr std::int16_t WormLookDescriptor::*Field(PropertyType type) {
        switch (type) {
            case PropertyType::SKIN: return &WormLookDescriptor::skinId;
            case PropertyType::EYES: return &WormLookDescriptor::eyesId;
            case PropertyType::MOUTH: return &WormLookDescriptor::mouthId;
            case PropertyType::HAT: return &WormLookDescriptor::hatId;
            case PropertyType::GLASSES: return &WormLookDescriptor::glassesId;
        }
        return nullptr;
    }
};

}  // namespace zq
