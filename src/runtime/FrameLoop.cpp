/*
 * Runs registered hooks stage by stage for each frame and paces the frames. Add stores a hook in a
 * shared Hooks table and returns a Registration, which refers to the table weakly and removes the
 * hook on Reset. RunFrame moves the clock, then runs Input, the fixed ticks that are due and the
 * remaining stages in a set order, each through RunStage. Hooks may add or remove hooks while
 * RunStage is going through them, because removal is put off until the pass ends.
 */
#include "runtime/FrameLoop.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Log.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("FrameLoop");
    return *CHANNEL;
}
}  // namespace

std::string_view FrameStageName(FrameStage stage) {
    switch (stage) {
        case FrameStage::Input: return "INPUT";
        case FrameStage::FixedTick: return "FIXED_TICK";
        case FrameStage::MainThread: return "MAIN_THREAD";
        case FrameStage::Waits: return "WAITS";
        case FrameStage::Update: return "UPDATE";
        case FrameStage::EndOfFrame: return "END_OF_FRAME";
        case FrameStage::RenderWorld: return "RENDER_WORLD";
        case FrameStage::RenderUi: return "RENDER_UI";
        case FrameStage::Present: return "PRESENT";
    }
    return "?";
}

// Entries are heap nodes so that a hook being called stays put while other hooks are added.
struct FrameLoop::Hooks {
    struct Entry {
        std::uint64_t id;
        std::function<void()> fn;
        bool alive = true;
    };
    struct Stage {
        std::vector<std::unique_ptr<Entry>> entries;
        // A depth and not a flag, since a hook may run the same stage again; dead entries are
        // dropped only when the outermost pass ends.
        int iterating = 0;
        bool hasDead = false;
    };
    std::array<Stage, FRAME_STAGE_COUNT> stages;
    std::uint64_t nextId = 1;

    void Remove(FrameStage stage, std::uint64_t id) {
        Stage& s = stages[static_cast<int>(stage)];
        for (auto& e : s.entries) {
            if (e->id != id) continue;
            if (s.iterating > 0) {
                e->alive = false;  // the loop may be inside this very hook; drop it afterwards
                s.hasDead = true;
            } else {
                // Destroying a hook may destroy Registrations it captured, and those call Remove
                // on this same table. Moving the entry out first keeps them from meeting a
                // half-changed vector.
                std::unique_ptr<Entry> doomed = std::move(e);
                std::erase_if(s.entries, [](const auto& p) { return !p; });
                // `doomed` dies here, after the vector is consistent again
            }
            return;
        }
    }
    // An entry marked dead but not yet dropped already counts as gone.
    bool Contains(FrameStage stage, std::uint64_t id) const {
        for (const auto& e : stages[static_cast<int>(stage)].entries)
            if (e && e->id == id) return e->alive;
        return false;
    }
};

FrameLoop::Registration::Registration(Registration&& other) noexcept
    : hooks_(std::move(other.hooks_)), stage_(other.stage_), id_(other.id_) {
    other.id_ = 0;
}

FrameLoop::Registration& FrameLoop::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // The hook held so far is removed first; otherwise it would stay in the table with no
        // handle left to remove it.
        Reset();
        hooks_ = std::move(other.hooks_);
        stage_ = other.stage_;
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void FrameLoop::Registration::Reset() {
    if (id_ == 0) return;
    // When the table is already gone, lock gives null and only this handle's own fields are
    // cleared.
    if (auto hooks = hooks_.lock()) hooks->Remove(stage_, id_);
    hooks_.reset();
    id_ = 0;
}

bool FrameLoop::Registration::IsActive() const {
    if (id_ == 0) return false;
    auto hooks = hooks_.lock();
    return hooks && hooks->Contains(stage_, id_);
}

FrameLoop::FrameLoop(FrameClock& clock) : clock_(clock), hooks_(std::make_shared<Hooks>()) {}

FrameLoop::~FrameLoop() = default;

FrameLoop::Registration FrameLoop::Add(FrameStage stage, std::function<void()> hook) {
    auto& s = hooks_->stages[static_cast<int>(stage)];
    // Ids start at 1 and are not reused, which leaves 0 to mean a Registration without a hook.
    const std::uint64_t id = hooks_->nextId++;
    s.entries.push_back(std::make_unique<Hooks::Entry>(Hooks::Entry{id, std::move(hook)}));
    return Registration(hooks_, stage, id);
}

void FrameLoop::RunStage(FrameStage stage) {
    // Keeps the table alive even if a hook destroys the loop's last other owner.
    const std::shared_ptr<Hooks> hooks = hooks_;
    auto& s = hooks->stages[static_cast<int>(stage)];
    const std::size_t count = s.entries.size();  // hooks added now wait for the next frame
    ++s.iterating;
    for (std::size_t i = 0; i < count && i < s.entries.size(); ++i) {
        // The entry is a heap node, so e stays valid when the hook calls Add and the vector
        // reallocates. A hook removed earlier in this pass is skipped here.
        Hooks::Entry* e = s.entries[i].get();
        if (!e->alive || !e->fn) continue;
        // A hook that throws is logged, and the rest of the stage still runs.
        try {
            e->fn();
        } catch (const std::exception& failure) {
            Log().Error(std::string("frame hook failed in stage ") + std::string(FrameStageName(stage)), failure);
        } catch (...) {
            Log().Error("frame hook failed in stage " + std::string(FrameStageName(stage)) + ": unknown failure");
        }
    }
    if (--s.iterating == 0 && s.hasDead) {
        s.hasDead = false;
        // Dead hooks are gathered here and destroyed at the end of the block, because what they
        // captured may call Remove, which must not happen while entries holds empty pointers.
        std::vector<std::unique_ptr<Hooks::Entry>> doomed;
        for (auto& e : s.entries)
            if (!e->alive) doomed.push_back(std::move(e));
        std::erase_if(s.entries, [](const auto& p) { return !p; });
    }
}

void FrameLoop::RunFrame() {
    clock_.Tick();
    RunStage(FrameStage::Input);

    const double now = clock_.TimeSecPrecise();
    // The epsilon absorbs the rounding of summed frame deltas (0.01 + 0.01 must be a tick).
    const auto due = static_cast<std::uint64_t>(std::floor(now / FIXED_STEP_SEC + 1e-6));
    // After a long stall the excess ticks are skipped, not run. With a cap of 5, 10 ticks done and
    // 100 due, the count jumps to 95 and the loop runs 5 ticks, so the count includes skipped
    // ones.
    if (due > fixedTickCount_ + static_cast<std::uint64_t>(maxFixedTicksPerFrame_))
        fixedTickCount_ = due - static_cast<std::uint64_t>(maxFixedTicksPerFrame_);
    while (fixedTickCount_ < due) {
        ++fixedTickCount_;
        RunStage(FrameStage::FixedTick);
    }

    RunStage(FrameStage::MainThread);
    RunStage(FrameStage::Waits);
    RunStage(FrameStage::Update);
    RunStage(FrameStage::EndOfFrame);
    RunStage(FrameStage::RenderWorld);
    RunStage(FrameStage::RenderUi);
    RunStage(FrameStage::Present);
}

void FrameLoop::Run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    // A quit request lets the current frame finish all its stages, then skips the sleep; one made
    // before Run means no frame at all.
    while (!quitRequested_) {
        RunFrame();
        if (frameRateLimit_ > 0 && !quitRequested_) {
            // Each deadline is counted from the previous one, not from now, so small oversleeps do
            // not add up: a limit of 50 gives deadlines 0.02 s apart. A limit of zero or less
            // means no waiting.
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameRateLimit_));
            const auto now = Clock::now();
            if (next < now) next = now;  // behind: do not try to catch up with a burst of frames
            std::this_thread::sleep_until(next);
        }
    }
}

}  // namespace zq
