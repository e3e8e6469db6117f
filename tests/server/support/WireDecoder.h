#pragma once
// An independent decoder of the game server's messages, written from the protocol tables for
// the tests (it shares no code with the server's encoder or the client's decoder).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zq::test {

struct WirePoint {
    float x, y;
};

class WireReader {
public:
    WireReader(const std::vector<std::uint8_t>& d) : data(d) {}
    std::uint8_t U8();
    std::int16_t I16();
    std::int32_t I32();
    float F32();
    std::int32_t Size();  // variable-length count; -1 for a malformed fourth byte
    float Coord();        // three-byte coordinate
    float Percent();
    std::u16string Utf16(std::size_t units);
    std::size_t Remaining() const { return data.size() - pos; }

private:
    void Need(std::size_t n) const {
        if (data.size() < pos + n) throw std::runtime_error("end of stream");
    }
    const std::vector<std::uint8_t>& data;
    std::size_t pos = 0;
};

struct WireParams {
    std::uint8_t mode;
    std::int16_t wormId;
    float worldRadius, weightMax, weightSigma;
};

struct WireAbility {
    std::uint8_t type;
    float percent;
};

struct WireFrame {
    struct CreatePortion { std::int32_t id; std::uint8_t team; float radius; std::uint8_t skin; };
    struct Eat { std::int32_t id; std::int16_t eater; };
    struct CreateWorm { std::int16_t id; std::uint8_t team; std::int16_t skin, eyes, mouth, hat, glasses; std::u16string name; };
    struct DeleteWorm { std::int16_t id; std::optional<std::int16_t> killer; bool headshot; };
    struct ShowWorm { std::int16_t id; float weight; std::vector<WirePoint> points; };
    struct MoveWorm { std::int16_t id; bool haste; std::optional<float> weight; float x, y; std::vector<WireAbility> abilities; };
    struct MoveOwn { bool haste; std::optional<float> weight, viewMultiplier; float x, y; std::vector<WireAbility> abilities; };

    std::int16_t intervalMs = 0;
    std::vector<CreatePortion> createPortions;
    std::vector<std::int32_t> deletePortions;
    std::vector<Eat> eats;
    std::vector<CreateWorm> createWorms;
    std::vector<DeleteWorm> deleteWorms;
    std::vector<ShowWorm> showWorms;
    std::vector<std::int16_t> hideWorms;
    std::vector<MoveWorm> moveWorms;
    std::optional<MoveOwn> own;
};

struct WireScoreBoard {
    std::int16_t counted, place;
    std::vector<std::pair<std::int16_t, float>> players;
    std::vector<std::pair<std::uint8_t, float>> teams;
};

// Each decoder checks the type byte and that the message holds nothing after its last field.
WireParams DecodeParams(const std::vector<std::uint8_t>& m);
WireFrame DecodeFrame(const std::vector<std::uint8_t>& m, bool teamMode, bool hasOwnRecord);
WireScoreBoard DecodeScoreBoard(const std::vector<std::uint8_t>& m, bool teamMode);
// The 5024 minimap bits in cell order (row 0 first, each row from its first column).
std::vector<bool> DecodeMiniMap(const std::vector<std::uint8_t>& m);

// Client-side hello encodings, byte by byte.
std::vector<std::uint8_t> GuestHello(const std::u16string& name, std::int16_t skin);
std::vector<std::uint8_t> UserHello(const std::u16string& token);

}  // namespace zq::test
