/*
 * Turns one applied server message into one line of JSON and appends it to a file. Write gets its
 * text from the static Line and adds the newline, so a caller can have the same text without a
 * file. Line begins with the fields shared by the message types, then adds a part picked by type.
 * It reads the engine, the message processor and the mini map texture, not the message itself, so
 * it must run after a message is applied and before the next one changes that state. Worms and
 * portions are sorted by id first, so equal states give equal text.
 */
#include "app/bot/TraceWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "runtime/Json.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"

namespace zq {

namespace {

// JSON has no NaN or infinity, so these become null. Nine significant digits tell any two
// different floats apart: 0.1f comes out as 0.100000001. The longest result, such as
// -1.23456789e-308, has 16 characters and fits the buffer.
std::string Num(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// Joins surrogate pairs into one code point, then writes one to four bytes by its size. Invalid
// input never stops the conversion, so a worm's name cannot break the trace line.
std::string Utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // The bound on i + 1 keeps the look-ahead inside the string; a high surrogate in the last
        // place falls to the next branch and is replaced.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The low half is used up here; otherwise the next pass would see it as a lone
            // surrogate and add a replacement character.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the OR: 0xE9 gives C0 | 3 = C3, then 80 | 29 = A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes for code points from 0x10000 up: 0x1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// These strings are the "type" value of the trace, so renaming one makes new traces differ from
// old ones. A type not listed still gets a line, with just the common fields.
const char* TypeName(int type) {
    switch (type) {
        case MessageProcessor::SET_GAME_PARAMS: return "params";
        case MessageProcessor::FRAME: return "frame";
        case MessageProcessor::UPDATE_MINI_MAP: return "minimap";
        case MessageProcessor::UPDATE_SCORE_BOARD: return "scoreboard";
        case MessageProcessor::ERROR: return "error";
        case MessageProcessor::GAME_OVER: return "gameOver";
        default: return "unknown";
    }
}

// Only the name goes through Json::Quote, because it is the one free text here; the rest are
// numbers and booleans. The keys have a fixed order, which a comparison by line depends on.
std::string WormJson(const Worm& w) {
    const WormConfig& c = w.GetConfig();
    std::string s = "{\"id\":" + std::to_string(c.id) + ",\"team\":" + std::to_string(c.team) +
                    ",\"name\":" + Json::Quote(Utf8(c.name)) + ",\"skin\":" + std::to_string(c.skin) +
                    ",\"eyes\":" + std::to_string(c.eyes) + ",\"mouth\":" + std::to_string(c.mouth) +
                    ",\"hat\":" + std::to_string(c.hat) + ",\"glasses\":" + std::to_string(c.glasses) +
                    ",\"visible\":" + (w.IsVisible() ? "true" : "false") + ",\"alive\":" + (w.alive ? "true" : "false") +
                    ",\"score\":" + Num(w.GetScore()) + ",\"radius\":" + Num(w.GetSegmentRadius()) +
                    ",\"pointsCount\":" + std::to_string(w.GetPointsCount()) + ",\"haste\":" + (w.IsHaste() ? "true" : "false") +
                    ",\"head\":[" + Num(w.LastPoints()[0].x) + "," + Num(w.LastPoints()[0].y) + "],\"abilities\":[";
    bool first = true;
    // Each ability becomes a triple of type, enabled and percentDone, such as [3,true,0.5].
    for (const auto& [type, a] : w.GetAbilities()) {
        if (!first) s += ",";
        first = false;
        s += "[" + std::to_string(type) + "," + (a.enabled ? "true" : "false") + "," + Num(a.percentDone) + "]";
    }
    return s + "]}";
}

}  // namespace

// Mode "w" empties an existing file, so each run starts a new trace. If the open fails, file_
// holds null and its Closer is not called when the constructor throws.
TraceWriter::TraceWriter(const std::string& path, bool withPortions)
    : file_(std::fopen(path.c_str(), "w")), withPortions_(withPortions) {
    if (!file_) throw std::runtime_error("cannot create trace file " + path);
}

// Destroying file_ closes the file, which also writes out lines still in the stdio buffer. Write
// does not flush, so a process that is killed can lose the last lines.
TraceWriter::~TraceWriter() = default;

void TraceWriter::Write(const Engine& engine, const MessageProcessor& processor, const Texture* miniMap, int type, bool complete) {
    std::string line = Line(engine, processor, miniMap, type, complete, withPortions_);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file_.get());
}

// Leaves the object open in s until the last return adds the closing brace. Each case must
// therefore append text that starts with a comma and closes the brackets it opens.
std::string TraceWriter::Line(const Engine& engine, const MessageProcessor& processor, const Texture* miniMap, int type,
                              bool complete, bool withPortions) {
    std::string s = std::string("{\"type\":\"") + TypeName(type) + "\",\"complete\":" + (complete ? "true" : "false") +
                    ",\"state\":\"" + Engine::StateName(engine.GetState()) + "\"";
    const GameParams& p = engine.GetGameParams();
    switch (type) {
        case MessageProcessor::SET_GAME_PARAMS:
            s += std::string(",\"gameMode\":\"") + (p.gameMode == GameMode::TEAM2 ? "TEAM2" : "ARENA") + "\"" +
                 ",\"wormThisId\":" + std::to_string(p.wormThisId) + ",\"worldRadius\":" + Num(p.worldRadius) +
                 ",\"wormWeightMax\":" + Num(p.wormWeightMax) + ",\"wormWeightSigma\":" + Num(p.wormWeightSigma);
            break;
        case MessageProcessor::FRAME: {
            // The counter is lowered by one, so a FrameCounter() of 1 is written as frame 0. The
            // player's own worm goes under "own", apart from the "worms" list.
            s += ",\"frame\":" + std::to_string(processor.FrameCounter() - 1) + ",\"viewMultiplier\":" + Num(engine.GetViewMultiplier()) +
                 ",\"rank\":" + std::to_string(engine.GetWormThisRank()) + ",\"rankOf\":" + std::to_string(engine.GetWormThisRankOf()) +
                 ",\"own\":" + WormJson(engine.GetWormThis()) + ",\"worms\":[";
            std::vector<const Worm*> worms;
            // Borrows plain pointers to sort them; the engine's dictionary keeps ownership and
            // must not change until the list is written.
            for (const auto& [id, w] : engine.GetWormsDict()) worms.push_back(w.get());
            std::sort(worms.begin(), worms.end(), [](const Worm* a, const Worm* b) { return a->GetConfig().id < b->GetConfig().id; });
            for (std::size_t i = 0; i < worms.size(); ++i) s += (i ? "," : "") + WormJson(*worms[i]);
            // The number of portions is always written; the list itself only on request, as it
            // adds an entry per portion to each frame line.
            s += "],\"portions\":" + std::to_string(engine.GetPortionsDict().size());
            if (withPortions) {
                std::vector<const Portion*> portions;
                for (const auto& [id, portion] : engine.GetPortionsDict()) portions.push_back(portion.get());
                std::sort(portions.begin(), portions.end(),
                          [](const Portion* a, const Portion* b) { return a->GetConfig().id < b->GetConfig().id; });
                s += ",\"portionList\":[";
                for (std::size_t i = 0; i < portions.size(); ++i) {
                    const Portion& q = *portions[i];
                    const PortionConfig& c = q.GetConfig();
                    // The order is id, team, skin, radius, target x, target y, alive. The place is
                    // the target position, not one smoothed for drawing.
                    s += std::string(i ? "," : "") + "[" + std::to_string(c.id) + "," + std::to_string(c.team) + "," +
                         std::to_string(c.skin) + "," + Num(c.radius) + "," + Num(q.targetPosition.x) + "," +
                         Num(q.targetPosition.y) + "," + (q.alive ? "true" : "false") + "]";
                }
                s += "]";
            }
            break;
        }
        case MessageProcessor::UPDATE_MINI_MAP: {
            s += ",\"rows\":[";
            for (int j = 0; j < MessageProcessor::MINI_MAP_SIZE; ++j) {
                // A row starts as dots, and without a texture the inner loop does not run, so a
                // null miniMap gives a full grid of dots.
                std::string row(MessageProcessor::MINI_MAP_SIZE, '.');
                for (int i = 0; miniMap && i < MessageProcessor::MINI_MAP_SIZE; ++i) {
                    // Flips the vertical axis: the first row written is the texture's highest y,
                    // the last is y = 0.
                    Color32 c = miniMap->GetPixel(i, MessageProcessor::MINI_MAP_SIZE - 1 - j);
                    // A fully transparent pixel stays a dot. Otherwise red decides: 128 and above
                    // gives '#', 127 and below '_'.
                    if (c.a != 0) row[static_cast<std::size_t>(i)] = c.r > 127 ? '#' : '_';
                }
                s += (j ? ",\"" : "\"") + row + "\"";
            }
            s += "]";
            break;
        }
        case MessageProcessor::UPDATE_SCORE_BOARD: {
            const ScoreTableModel& m = processor.LastScoreTableModel();
            s += ",\"rank\":" + std::to_string(engine.GetWormThisRank()) + ",\"rankOf\":" + std::to_string(engine.GetWormThisRankOf()) +
                 ",\"players\":[";
            // Players and teams keep the order of the model and are not sorted, so a change in
            // ranking shows up in the trace.
            for (std::size_t i = 0; i < m.playerEntryList.size(); ++i)
                s += std::string(i ? "," : "") + "[" + std::to_string(m.playerEntryList[i].wormId) + "," + std::to_string(m.playerEntryList[i].score) + "]";
            s += "],\"teams\":[";
            for (std::size_t i = 0; i < m.teamEntryList.size(); ++i)
                s += std::string(i ? "," : "") + "[" + std::to_string(m.teamEntryList[i].teamId) + "," + std::to_string(m.teamEntryList[i].score) + "]";
            s += "]";
            break;
        }
        case MessageProcessor::ERROR:
            s += ",\"code\":" + std::to_string(processor.LastErrorCode());
            break;
        default:
            break;
    }
    return s + "}";
}

}  // namespace zq
