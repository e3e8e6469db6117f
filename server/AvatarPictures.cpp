/*
 * Draws a round cartoon worm avatar for each user and answers the HTTP requests that fetch it. A
 * user id is hashed into a picture path, and a request for that path has its file stem hashed
 * again to seed a small number generator that picks the colours, eyes, mouth and headgear. Nothing
 * is stored or looked up, so the same path yields the same drawing every time. Layers are painted
 * back to front on one canvas, each shape given as a signed distance (negative inside) and a
 * colour function.
 */
#include "server/AvatarPictures.h"

#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace zq::server {

using tools::Canvas;
using tools::Rgba;

namespace {

// FNV-1a, 64 bits: stable across runs and machines, which std::hash is not.
std::uint64_t Fnv(const std::string& s) {
    std::uint64_t h = 14695981039346656037ull;
    // The bytes are read as unsigned because a signed char of 0x80 or more would sign-extend and
    // flip the upper bits of the hash as well.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Fills from the right, so small values keep their leading zeros and the result is 16 digits long:
// 0x2F ends in "2f" after fourteen zeros.
std::string Hex(std::uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return out;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Pulls successive small numbers out of the hash.
struct Dice {
    std::uint64_t bits;
    float Unit() {
        // The upper 24 bits are used because the low bits of such a generator repeat quickly. A
        // float holds 24 bits exactly, so the result stays below 1.
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((bits >> 40) & 0xFFFFFF) / static_cast<float>(0x1000000);
    }
    // Needs n of at least 1. With n = 3, a draw of 0.5 gives 1; the min keeps the result in range
    // should the product round up to n.
    int Pick(int n) { return std::min(n - 1, static_cast<int>(Unit() * static_cast<float>(n))); }
};

constexpr float PI = 3.14159265f;
const Rgba WHITE{1, 1, 1, 1};
const Rgba INK{0.1f, 0.1f, 0.15f, 1};

}  // namespace

std::string AvatarPictures::PathFor(const std::string& userId) {
    return std::string(PATH_PREFIX) + Hex(Fnv(userId)) + ".png";
}

// Tests the prefix only; Handle checks the rest of the name.
bool AvatarPictures::Matches(const std::string& path) { return path.rfind(PATH_PREFIX, 0) == 0; }

std::vector<std::uint8_t> AvatarPictures::Png(const std::string& key, int size) {
    // The draws below form one sequence, so adding, removing or reordering one changes the later
    // features of every existing avatar.
    Dice dice{Fnv(key) | 1};
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    const float cx = s / 2, cy = s / 2;
    const float hue = dice.Unit();
    const Rgba backA = tools::Hsv(hue + 0.5f, 0.55f, 0.95f), backB = tools::Hsv(hue + 0.62f, 0.7f, 0.7f);
    const Rgba skin = tools::Hsv(hue, 0.6f + 0.3f * dice.Unit(), 0.95f);
    const Rgba skinDark = tools::Scale(skin, 0.7f);

    // Round badge with a diagonal gradient and a soft ring.
    c.Draw(0, 0, size, size, [=](float x, float y) { return tools::SdCircle(x, y, cx, cy, s / 2 - 1); },
           [=](float x, float y) { return tools::Mix(backA, backB, (x + y) / (2 * s)); });
    c.Draw(0, 0, size, size,
           [=](float x, float y) { return std::abs(tools::SdCircle(x, y, cx, cy, s / 2 - 4)) - s * 0.012f; },
           [](float, float) { return Rgba{1, 1, 1, 0.35f}; });

    // The worm's body rising from the bottom edge, clipped to the badge, then the head.
    c.Draw(0, 0, size, size,
           [=](float x, float y) {
               // The max of two distances is their intersection. The body circle is centred below
               // the canvas and its top reaches 0.7 of the height.
               return std::max(tools::SdCircle(x, y, cx, cy + s * 0.62f, s * 0.42f), tools::SdCircle(x, y, cx, cy, s / 2 - 1));
           },
           [=](float x, float) {
               float stripe = 0.5f + 0.5f * std::sin(x / s * 6 * PI);
               return tools::Mix(skinDark, skin, 0.6f + 0.4f * stripe);
           });
    const float headY = cy - s * 0.03f, headR = s * 0.27f;
    c.Draw(0, 0, size, size, [=](float x, float y) { return tools::SdCircle(x, y, cx, headY, headR); },
           [=](float x, float y) {
               // Distance from a highlight up and to the left of the head's centre, so the shading
               // darkens towards the lower right.
               float d = std::hypot(x - cx + s * 0.08f, y - headY + s * 0.1f) / (headR * 1.3f);
               return tools::Mix(tools::Scale(skin, 1.25f), skinDark, std::clamp(d, 0.0f, 1.0f));
           });

    // Eyes: round, sleepy or big, looking a little to one side.
    const int eyeKind = dice.Pick(3);
    // One offset of at most 1.5% of the size, shared by both eyes so that they look the same way.
    const float look = (dice.Unit() - 0.5f) * s * 0.03f;
    const float eyeR = s * (eyeKind == 2 ? 0.075f : 0.062f);
    for (int k = -1; k <= 1; k += 2) {
        const float ex = cx + static_cast<float>(k) * s * 0.1f, ey = headY - s * 0.07f;
        c.Draw(0, 0, size, size, [=](float x, float y) { return tools::SdCircle(x, y, ex, ey, eyeR); },
               [](float, float) { return WHITE; });
        c.Draw(0, 0, size, size,
               [=](float x, float y) { return tools::SdCircle(x, y, ex + look, ey + s * 0.012f, eyeR * 0.5f); },
               [](float, float) { return INK; });
        if (eyeKind == 1) {  // lids half closed
            // Painted after the white and pupil to cover them down to just above the eye's centre;
            // the extra half pixel hides the white's rim.
            c.Draw(0, 0, size, size,
                   [=](float x, float y) { return std::max(tools::SdCircle(x, y, ex, ey, eyeR + 0.5f), y - ey + eyeR * 0.1f); },
                   [=](float, float) { return skinDark; });
        }
    }

    // Mouth: a smile or an open grin.
    const float my = headY + s * 0.07f;
    if (dice.Pick(2) == 0) {
        c.Draw(0, 0, size, size,
               [=](float x, float y) {
                   // The abs turns the circle into a thin ring, and the next line keeps only its
                   // lower arc.
                   float d = std::abs(tools::SdCircle(x, y, cx, my - s * 0.05f, s * 0.1f)) - s * 0.014f;
                   return std::max(d, -(y - my + s * 0.01f));
               },
               [](float, float) { return INK; });
    } else {
        c.Draw(0, 0, size, size,
               [=](float x, float y) { return std::max(tools::SdCircle(x, y, cx, my - s * 0.02f, s * 0.07f), -(y - my + s * 0.01f)); },
               [](float, float) { return Rgba{0.55f, 0.1f, 0.15f, 1}; });
    }

    // Headgear: none, a cap or a crown.
    const int hat = dice.Pick(3);
    const Rgba hatColour = tools::Hsv(hue + 0.33f, 0.75f, 0.9f);
    if (hat == 1) {
        c.Draw(0, 0, size, size,
               [=](float x, float y) {
                   return std::max(tools::SdCircle(x, y, cx, headY - headR * 0.55f, headR * 0.8f), y - (headY - headR * 0.62f));
               },
               [=](float, float) { return hatColour; });
        c.Draw(0, 0, size, size,
               [=](float x, float y) {
                   return tools::SdBox(x, y, cx + headR * 0.35f, headY - headR * 0.62f, headR * 0.6f, s * 0.018f, s * 0.015f);
               },
               [=](float, float) { return tools::Scale(hatColour, 0.75f); });
    } else if (hat == 2) {
        const Rgba gold = tools::Hex(0xFFD23F);
        const float base = headY - headR * 0.78f;
        c.Draw(0, 0, size, size,
               [=](float x, float y) {
                   // The min joins band and spikes into one shape, so they are filled together.
                   float band = tools::SdBox(x, y, cx, base, headR * 0.55f, s * 0.03f, 1);
                   float spikes = 1e9f;
                   for (int k = -1; k <= 1; ++k) {
                       float px = cx + static_cast<float>(k) * headR * 0.42f;
                       spikes = std::min(spikes, tools::SdCapsule(x, y, px, base, px, base - s * 0.09f, s * 0.022f));
                   }
                   return std::min(band, spikes);
               },
               [=](float, float) { return gold; });
    }
    return c.EncodePng();
}

// Call only for paths that Matches accepts: on a path shorter than the prefix, substr throws.
HttpExchange::Response AvatarPictures::Handle(const HttpExchange::Request& request) {
    HttpExchange::Response res;
    const std::string path = request.Path();
    const std::string name = path.substr(std::string(PATH_PREFIX).size());
    // The length test comes first, as size() - 4 would wrap around on a shorter name. The stem may
    // have 1 to 64 characters, without dots or slashes.
    const bool isPng = name.size() > 4 && name.size() <= 68 && name.compare(name.size() - 4, 4, ".png") == 0 &&
                       std::all_of(name.begin(), name.end() - 4, IsNameChar);
    if ((request.method != "GET" && request.method != "HEAD") || !isPng) {
        // The method decides first: a POST gets 405 even when the name is bad too.
        res.status = request.method == "GET" || request.method == "HEAD" ? 404 : 405;
        res.contentType = "text/plain; charset=utf-8";
        res.body = res.status == 404 ? "not found\n" : "method not allowed\n";
        return res;
    }
    auto png = Png(name.substr(0, name.size() - 4));
    res.contentType = "image/png";
    res.body.assign(png.begin(), png.end());
    res.headOnly = request.method == "HEAD";
    return res;
}

}  // namespace zq::server
