/*
 * Writes each message as a type byte followed by its fields. The small messages are built in one
 * call, while a frame is gathered in a Frame, whose methods append a record to one of eight byte
 * lists and raise that list's count. Finish then writes the header and the lists in the order of
 * the List enum, each behind its count, so only the order of records within a list depends on the
 * order of the calls.
 */
#include "server/MessageEncoder.h"

#include <algorithm>

namespace zq::server {

std::vector<std::uint8_t> MessageEncoder::GameParams(std::uint8_t mode, std::int16_t ownWormId, float worldRadius,
                                                     float weightMax, float weightSigma) {
    WireWriter w(16);
    w.PutInt8(SET_GAME_PARAMS);
    w.PutInt8(mode);
    w.PutInt16(ownWormId);
    w.PutFloat32(worldRadius);
    w.PutFloat32(weightMax);
    w.PutFloat32(weightSigma);
    return w.Take();
}

std::vector<std::uint8_t> MessageEncoder::GameOver() { return {GAME_OVER}; }

std::vector<std::uint8_t> MessageEncoder::Error(std::int32_t code) {
    WireWriter w(5);
    w.PutInt8(ERROR);
    w.PutInt32(code);
    return w.Take();
}

std::vector<std::uint8_t> MessageEncoder::MiniMap(const std::array<std::uint8_t, MINIMAP_BYTES>& bits) {
    std::vector<std::uint8_t> out;
    out.reserve(1 + MINIMAP_BYTES);
    out.push_back(UPDATE_MINIMAP);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

std::vector<std::uint8_t> MessageEncoder::ScoreBoard(bool teamMode, int playersCounted, int ownPlace,
                                                     std::span<const PlayerScore> players, std::span<const TeamScore> teams) {
    // An upper estimate: the fixed fields take at most 7 bytes, a player 2 + 4 and a team 1 + 4.
    WireWriter w(8 + 6 * players.size() + 5 * teams.size());
    w.PutInt8(UPDATE_SCOREBOARD);
    // Clamped to what a signed 16-bit field holds, so 40000 is sent as 32767 and does not wrap to
    // a negative number.
    w.PutInt16(std::clamp(playersCounted, 0, 32767));
    w.PutInt16(std::clamp(ownPlace, 0, 32767));
    // The count is a single byte, so of 300 players the first 255 are sent and the count still
    // matches the entries.
    std::size_t p = std::min<std::size_t>(players.size(), 255);
    w.PutInt8(static_cast<std::uint32_t>(p));
    for (std::size_t i = 0; i < p; ++i) {
        w.PutInt16(players[i].wormId);
        w.PutFloat32(players[i].score);
    }
    if (teamMode) {
        std::size_t t = std::min<std::size_t>(teams.size(), 255);
        w.PutInt8(static_cast<std::uint32_t>(t));
        for (std::size_t i = 0; i < t; ++i) {
            w.PutInt8(teams[i].teamId);
            w.PutFloat32(teams[i].score);
        }
    }
    return w.Take();
}

void MessageEncoder::PutAbilities(WireWriter& w, std::span<const AbilityState> abilities) {
    w.PutSize4(static_cast<std::uint32_t>(abilities.size()));
    for (const auto& a : abilities) {
        w.PutInt8(a.type);
        w.PutPercent(a.percentDone);
    }
}

void MessageEncoder::Frame::CreatePortion(std::int32_t id, std::uint8_t team, float radius, std::uint8_t skin) {
    WireWriter& w = lists[CREATE_PORTION];
    w.PutInt32(id);
    // Nothing in the frame tells whether this byte is there, so the reader has to know the mode
    // already.
    if (teamMode) w.PutInt8(team);
    w.PutCoord24(radius);
    w.PutInt8(skin);
    ++counts[CREATE_PORTION];
}

void MessageEncoder::Frame::DeletePortion(std::int32_t id) {
    lists[DELETE_PORTION].PutInt32(id);
    ++counts[DELETE_PORTION];
}

void MessageEncoder::Frame::EatPortion(std::int32_t id, std::int16_t eaterId) {
    lists[EAT_PORTION].PutInt32(id);
    lists[EAT_PORTION].PutInt16(eaterId);
    ++counts[EAT_PORTION];
}

void MessageEncoder::Frame::CreateWorm(std::int16_t id, std::uint8_t team, const Look& look, const std::u16string& name) {
    WireWriter& w = lists[CREATE_WORM];
    w.PutInt16(id);
    if (teamMode) w.PutInt8(team);
    w.PutInt16(look.skin);
    w.PutInt16(look.eyes);
    w.PutInt16(look.mouth);
    w.PutInt16(look.hat);
    w.PutInt16(look.glasses);
    // The length byte counts UTF-16 units, not characters, and the name is cut so that it fits.
    std::u16string n = name.substr(0, 255);
    w.PutInt8(static_cast<std::uint32_t>(n.size()));
    w.PutUtf16(n);
    ++counts[CREATE_WORM];
}

void MessageEncoder::Frame::DeleteWorm(std::int16_t id, std::optional<std::int16_t> killerId, bool headshot) {
    WireWriter& w = lists[DELETE_WORM];
    w.PutInt16(id);
    // Bit 0 announces the killer id that follows; bit 1 is the headshot itself. A headshot with a
    // known killer gives 3, and without one gives 2 and ends the record here.
    w.PutInt8((killerId ? 1u : 0u) | (headshot ? 2u : 0u));
    if (killerId) w.PutInt16(*killerId);
    ++counts[DELETE_WORM];
}

void MessageEncoder::Frame::ShowWorm(std::int16_t id, float weight, const WormBody& body) {
    WireWriter& w = lists[SHOW_WORM];
    w.PutInt16(id);
    w.PutFloat32(weight);
    // The count is taken after the cut, so it equals the number of x, y pairs written.
    int n = std::min(body.PointsCount(), WormBody::MAX_CONTROL_POINTS);
    w.PutSize4(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        w.PutCoord24(body.At(i).x);
        w.PutCoord24(body.At(i).y);
    }
    ++counts[SHOW_WORM];
}

void MessageEncoder::Frame::HideWorm(std::int16_t id) {
    lists[HIDE_WORM].PutInt16(id);
    ++counts[HIDE_WORM];
}

void MessageEncoder::Frame::MoveWorm(std::int16_t id, bool haste, std::optional<float> weight, float x, float y,
                                     std::span<const AbilityState> abilities) {
    WireWriter& w = lists[MOVE_WORM];
    w.PutInt16(id);
    w.PutInt8((haste ? 1u : 0u) | (weight ? 2u : 0u));
    if (weight) w.PutFloat32(*weight);
    w.PutCoord24(x);
    w.PutCoord24(y);
    PutAbilities(w, abilities);
    ++counts[MOVE_WORM];
}

void MessageEncoder::Frame::MoveWormThis(bool haste, std::optional<float> weight, std::optional<float> viewMultiplier,
                                         float x, float y, std::span<const AbilityState> abilities) {
    // Starts afresh, so a second call in the same frame replaces the first record instead of
    // adding one.
    own.emplace(24);
    WireWriter& w = *own;
    // Bits 1 and 2 announce the optional floats, in the order they are written; with haste and
    // both floats the byte is 7.
    w.PutInt8((haste ? 1u : 0u) | (weight ? 2u : 0u) | (viewMultiplier ? 4u : 0u));
    if (weight) w.PutFloat32(*weight);
    if (viewMultiplier) w.PutFloat32(*viewMultiplier);
    w.PutCoord24(x);
    w.PutCoord24(y);
    PutAbilities(w, abilities);
}

std::size_t MessageEncoder::Frame::RecordCount() const {
    std::size_t n = own ? 1 : 0;
    for (auto c : counts) n += c;
    return n;
}

std::vector<std::uint8_t> MessageEncoder::Frame::Finish(int intervalMs) const {
    // 3 bytes of header, 4 allowed for each list's count, then the contents.
    std::size_t total = 3 + 4 * LIST_COUNT + (own ? own->Size() : 0);
    for (const auto& l : lists) total += l.Size();
    WireWriter w(total);
    w.PutInt8(FRAME);
    w.PutInt16(std::clamp(intervalMs, 0, 32767));
    std::vector<std::uint8_t> out = w.Take();
    for (int i = 0; i < LIST_COUNT; ++i) {
        WireWriter count(4);
        // An empty list still writes its zero count, because lists carry no tag and are told apart
        // by position alone.
        count.PutSize4(counts[static_cast<std::size_t>(i)]);
        out.insert(out.end(), count.Bytes().begin(), count.Bytes().end());
        const auto& b = lists[static_cast<std::size_t>(i)].Bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    // Goes last without a count: its presence shows only as bytes left over after the final list.
    if (own) out.insert(out.end(), own->Bytes().begin(), own->Bytes().end());
    return out;
}

}  // namespace zq::server
