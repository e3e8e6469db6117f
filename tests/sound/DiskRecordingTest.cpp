// What the game plays, as SDL's disk driver records it: headless rounds of the real program on
// one practice server, side by side, each writing its output (float stereo) and its events
// log. The recording is held against the sounds the log says were started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PracticeServerFixture.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace zq {
namespace {

namespace fs = std::filesystem;

struct SoundEvent {
    std::string name;
    float pan = 0;
    std::uint64_t frame = 0;
    std::uint64_t stopFrame = 0;  // repeating sounds: when they were stopped (0: never)
};

struct GameRun {
    GameRun(std::string l, std::vector<std::string> f, std::string s = {})
        : label(std::move(l)), flags(std::move(f)), script(std::move(s)) {}
    std::string label;
    std::vector<std::string> flags;
    std::string script;  // UI script text; empty: --autoplay
    fs::path dir;
    pid_t pid = -1;
    std::vector<SoundEvent> sounds;
    bool roundStarted = false;
    std::vector<float> pcm;  // interleaved stereo
    std::size_t Frames() const { return pcm.size() / 2; }
    // Loudest sample of frames [from, to).
    float Peak(std::uint64_t from, std::uint64_t to) const {
        float p = 0;
        for (std::uint64_t i = 2 * from; i < std::min<std::uint64_t>(2 * to, pcm.size()); ++i) p = std::max(p, std::abs(pcm[i]));
        return p;
    }
    double Energy(std::uint64_t from, std::uint64_t to, int side) const {
        double e = 0;
        for (std::uint64_t i = 2 * from + static_cast<std::uint64_t>(side); i < std::min<std::uint64_t>(2 * to, pcm.size());
             i += 2)
            e += static_cast<double>(pcm[i]) * pcm[i];
        return e;
    }
    const SoundEvent* First(const std::string& name) const {
        for (const auto& s : sounds)
            if (s.name == name) return &s;
        return nullptr;
    }
};

// The value after "key": in one JSON line (the log's own flat format).
std::string Field(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    const auto at = line.find(k);
    if (at == std::string::npos) return {};
    auto v = at + k.size();
    if (line[v] == '"') return line.substr(v + 1, line.find('"', v + 1) - v - 1);
    return line.substr(v, line.find_first_of(",}", v) - v);
}

void Start(GameRun& r, const test::PracticeServerFixture& server) {
    fs::create_directories(r.dir);
    std::vector<std::string> args = {ZQ_ZELQUIN_BIN,    "--headless",
                                     "--seconds",       "16",
                                     "--gateway-url",   server.GatewayUrl(),
                                     "--resources-url", server.ResourceUrl(),
                                     "--data-dir",      (r.dir / "data").string(),
                                     "--config",        std::string(ZQ_SOURCE_ROOT) + "/tests/shell/empty.toml",
                                     "--language",      "en",
                                     "--log-level",     "warn",
                                     "--events",        (r.dir / "events.jsonl").string()};
    if (r.script.empty()) {
        args.push_back("--autoplay=1");
    } else {
        std::ofstream(r.dir / "run.zqs") << r.script;
        args.insert(args.end(), {"--script", (r.dir / "run.zqs").string()});
    }
    args.insert(args.end(), r.flags.begin(), r.flags.end());
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + (r.dir / "out.raw").string(),
                                    "XDG_CONFIG_HOME=" + (r.dir / "config").string(),
                                    "XDG_CACHE_HOME=" + (r.dir / "cache").string(),
                                    "XDG_STATE_HOME=" + (r.dir / "state").string(),
                                    "HOME=" + r.dir.string()};
    for (char** e = environ; *e; ++e) {
        const std::string kept(*e);
        if (kept.rfind("PATH=", 0) == 0 || kept.rfind("LD_", 0) == 0 || kept.rfind("ASAN_", 0) == 0 ||
            kept.rfind("UBSAN_", 0) == 0 || kept.rfind("ZQ_", 0) == 0)
            env.push_back(kept);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = (r.dir / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    ASSERT_EQ(posix_spawn(&r.pid, argv[0], &files, nullptr, argv.data(), envp.data()), 0) << r.label;
    posix_spawn_file_actions_destroy(&files);
}

void Collect(GameRun& r) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    std::ifstream events(r.dir / "events.jsonl");
    for (std::string line; std::getline(events, line);) {
        const std::string type = Field(line, "type");
        if (type == "round_start") r.roundStarted = true;
        if (type == "sound_stop") {
            for (auto& s : r.sounds)
                if (s.name == Field(line, "name") && s.stopFrame == 0) s.stopFrame = std::stoull(Field(line, "frame"));
        }
        if (type != "sound") continue;
        r.sounds.push_back({Field(line, "name"), std::stof(Field(line, "pan")), std::stoull(Field(line, "frame"))});
    }
    std::ifstream raw(r.dir / "out.raw", std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::size_t>(raw.tellg());
    r.pcm.resize(bytes / sizeof(float));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(r.pcm.data()), static_cast<std::streamsize>(r.pcm.size() * sizeof(float)));
}

// Frames each generated sound lasts, plus its longest echo tail.
std::map<std::string, std::uint64_t> SoundLengths() {
    std::map<std::string, std::uint64_t> out;
    for (const auto& e : fs::directory_iterator(fs::path(ZQ_GENERATED_DIR) / "sounds")) {
        const auto frames = (fs::file_size(e.path()) - 44) / 2;  // the effects are mono
        out[e.path().stem().string()] = frames;
    }
    return out;
}

constexpr std::uint64_t RATE = 48000;
constexpr std::uint64_t MS = RATE / 1000;

TEST(DiskRecordingTest, WhatIsHeardFollowsTheEventsAndEverySwitchSilencesIt) {
    test::PracticeServerFixture server([](server::PracticeServerOptions& o) {
        o.bots = 16;
        o.arenaRadius = 30;  // crowded: worms die near the player
    });
    test::TempDir temp;
    std::vector<GameRun> runs;
    runs.emplace_back("effects", std::vector<std::string>{"--sfx=true", "--music=false"});
    runs.emplace_back("effects off", std::vector<std::string>{"--sfx=false", "--music=false"});
    runs.emplace_back("volume 0", std::vector<std::string>{"--sfx=true", "--music=false", "--volume", "0"});
    runs.emplace_back("unfocused", std::vector<std::string>{"--sfx=true", "--music=false"}, "focus off\nautoplay 1\n");
    runs.emplace_back("music", std::vector<std::string>{"--sfx=false", "--music=true"});
    for (auto& r : runs) {
        r.dir = temp / r.label;
        Start(r, server);
    }
    for (auto& r : runs) Collect(r);
    for (auto& r : runs) {
        if (!r.roundStarted) {
            std::ifstream out(r.dir / "stdout.txt");
            std::stringstream text;
            text << out.rdbuf();
            FAIL() << r.label << ": no round; the program said:\n"
                   << text.str().substr(text.str().size() > 3000 ? text.str().size() - 3000 : 0);
        }
        ASSERT_GT(r.Frames(), 4 * RATE) << r.label << ": the recording is short";
    }
    const auto lengths = SoundLengths();

    // Effects: each eat is heard within 100 ms, and nothing is heard that no sound explains.
    const GameRun& fx = runs[0];
    int eats = 0;
    for (const auto& s : fx.sounds) {
        // An eat in the last moments before the program ended has no recording after it.
        if (s.name != "eat" || s.frame + 100 * MS > fx.Frames()) continue;
        ++eats;
        EXPECT_GT(fx.Peak(s.frame, s.frame + 100 * MS), 0.02f) << "eat at frame " << s.frame;
    }
    EXPECT_GE(eats, 2);
    int loudBlocks = 0;
    for (std::uint64_t at = 0; at + 10 * MS <= fx.Frames(); at += 10 * MS) {
        if (fx.Peak(at, at + 10 * MS) < 0.01f) continue;
        ++loudBlocks;
        const bool explained = std::any_of(fx.sounds.begin(), fx.sounds.end(), [&](const SoundEvent& s) {
            const auto it = lengths.find(s.name);
            if (it == lengths.end() || s.frame > at + 10 * MS) return false;
            // A loop lasts until it is stopped (or the run ends), then fades for 0.2 s.
            if (s.name == "haste_loop") return s.stopFrame == 0 || at <= s.stopFrame + 220 * MS;
            return at <= s.frame + it->second + 20 * MS;
        });
        EXPECT_TRUE(explained) << "sound at " << at / MS << " ms that no logged cue explains";
    }
    EXPECT_GT(loudBlocks, 10);
    // Switched off, at volume 0, or in the background: silent, though the round plays on.
    EXPECT_LT(runs[1].Peak(0, runs[1].Frames()), 1e-4f) << "effects off";
    EXPECT_EQ(runs[2].First("eat") != nullptr, true) << "volume 0: the cues still run";
    EXPECT_LT(runs[2].Peak(0, runs[2].Frames()), 1e-4f) << "volume 0";
    const GameRun& away = runs[3];  // in the background from the first frame
    ASSERT_NE(away.First("eat"), nullptr);
    EXPECT_LT(away.Peak(0, away.Frames()), 1e-4f) << "unfocused";

    // Music: the menu theme, then the round's, heard through the round.
    const GameRun& music = runs[4];
    const SoundEvent* menu = music.First("music_menu");
    const SoundEvent* round = music.First("music_round");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(round, nullptr);
    EXPECT_LT(menu->frame, round->frame);
    // Past the cross-fade, while the round plays.
    const std::uint64_t from = round->frame + 3 * RATE / 2, to = std::min<std::uint64_t>(from + 2 * RATE, music.Frames());
    ASSERT_GT(to, from + RATE / 2);
    const double rms =
        std::sqrt((music.Energy(from, to, 0) + music.Energy(from, to, 1)) / (2.0 * static_cast<double>(to - from)));
    EXPECT_GT(rms, 0.01);
    EXPECT_LE(music.Peak(0, music.Frames()), 0.89f + 1e-4f);  // the limiter's ceiling
}

}  // namespace
}  // namespace zq
