/*
 * Turns each animation request into a coroutine that writes interpolated values at the end of
 * successive frames. The public calls read the current value, wrap the write in a setter and hand
 * both to Start, which stamps the identifier in a shared map and posts RunTween. After every wait
 * the task compares its stamp with the map, so replacing the stamp is all it takes to cancel an
 * older tween. The map, the clock pointer and the alive flag sit in a State that tasks co-own, so
 * a task can still check them after the tweener has been destroyed.
 */
#include "shell/Tweener.h"

#include <cmath>
#include <random>

#include "runtime/FrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"
#include "shell/Task.h"

namespace zq {

// Shared by the tweener and its running tasks, so neither outlives what the other needs.
struct Tweener::State {
    FrameClock* clock = nullptr;
    std::unordered_map<std::string, std::int32_t> activeTweens;
    std::int64_t uniqueNumber = 0;
    // Cleared by the destructor; a task reads it after each wait, before it writes anything.
    bool alive = true;
};

namespace {

// Everything one running tween needs, held by its task. Up to four floats are animated; count says
// how many, and the unused lanes are passed to the setter as they stand in target.
struct Tween {
    std::string identifier;
    std::int32_t expectedSalt = 0;
    std::array<float, 4> initial{}, target{};
    int count = 0;
    float intervalSec = 0.0f;
    const EaseFloat* easing = nullptr;
    Node::Handle subject;
    // Tells a tween started without a node, which has nothing to watch, from one whose node has
    // since been destroyed.
    bool hasSubject = false;
    std::function<void(const std::array<float, 4>&)> setter;
    std::function<void()> onReady;
};

// Both pointers are taken by value so that the coroutine frame keeps them alive across waits. The
// body runs up to the first wait when posted, so t0 is the time of the request, not of the first
// write.
Task RunTween(std::shared_ptr<Tweener::State> state, std::shared_ptr<Tween> tw) {
    const double t0 = state->clock->TimeSecPrecise();
    const double t1 = t0 + tw->intervalSec;
    for (;;) {
        co_await WaitEndOfFrame{};
        if (!state->alive) co_return;
        // Ownership test: if this task holds stamp 7 and a newer Start stored 9, it leaves without
        // erasing, because the entry now belongs to the newer tween.
        auto it = state->activeTweens.find(tw->identifier);
        if (it == state->activeTweens.end() || it->second != tw->expectedSalt) co_return;  // superseded
        if (tw->hasSubject && !tw->subject) {  // the object is gone: nothing to write to
            state->activeTweens.erase(it);
            co_return;
        }
        const double now = state->clock->TimeSecPrecise();
        // Written as a negation because comparisons with NaN are false; it also keeps a zero
        // interval out of the division below. Such a tween writes its target at the first step and
        // finishes.
        const bool instant = !(t1 > t0);  // zero, negative or NaN interval
        // With t0 = 10, an interval of 0.2 and now = 10.05, p is 0.25.
        const float p = instant ? 1.0f : static_cast<float>((now - t0) / (t1 - t0));
        // Starting from the target makes the last step exact, free of the rounding that initial +
        // f * (target - initial) could leave.
        std::array<float, 4> v = tw->target;
        if (p < 1.0f) {
            const float f = EaseFloat::Apply(tw->easing, p < 0.0f ? 0.0f : p);
            for (int i = 0; i < tw->count; ++i) {
                const auto k = static_cast<std::size_t>(i);
                v[k] = tw->initial[k] + f * (tw->target[k] - tw->initial[k]);
            }
        }
        tw->setter(v);
        if (p >= 1.0f) {
            // Released before onReady runs, so that the callback can start a new tween on the same
            // identifier without its entry being erased here.
            state->activeTweens.erase(tw->identifier);
            if (tw->onReady) tw->onReady();
            co_return;
        }
    }
}

}  // namespace

// The scheduler and its clock are held by plain pointer, so the scheduler has to outlive the
// tweener.
Tweener::Tweener(Scheduler& scheduler) : state_(std::make_shared<State>()), scheduler_(&scheduler) {
    state_->clock = &scheduler.Clock();
}

// Nothing is cancelled directly: tasks still waiting see the flag when they next resume and end
// without writing or calling onReady.
Tweener::~Tweener() { state_->alive = false; }

const std::unordered_map<std::string, std::int32_t>& Tweener::ActiveTweens() const { return state_->activeTweens; }

// Counts from 1, which leaves 0 free for callers such as Toggle to mean that no number has been
// drawn.
std::int64_t Tweener::NextUniqueNumber() { return ++state_->uniqueNumber; }

// Every public animation call ends here. The initial values were already read by the caller, so a
// tween that supersedes another continues from where that one had got to: a scale going from 1 to
// 2, replaced at 1.5, starts again from 1.5.
void Tweener::Start(std::string identifier, Node* subject, int count, Values initial, Values target, float intervalSec,
                    const EaseFloat* easing, std::function<void(const Values&)> setter, OnReady onReady) {
    auto tw = std::make_shared<Tween>();
    // A fresh stamp, never the one it supersedes, so the older tween always sees the change.
    std::uniform_int_distribution<std::int32_t> dist(0, 2147483646);
    auto previous = state_->activeTweens.find(identifier);
    std::int32_t stamp = dist(MathUtils::RANDOM());
    while (previous != state_->activeTweens.end() && previous->second == stamp) stamp = dist(MathUtils::RANDOM());
    // Has to follow the loop above, which compares with the old stamp, and precede the move of the
    // identifier below.
    state_->activeTweens[identifier] = stamp;
    tw->identifier = std::move(identifier);
    tw->expectedSalt = stamp;
    tw->initial = initial;
    tw->target = target;
    tw->count = count;
    tw->intervalSec = intervalSec;
    tw->easing = easing;
    if (subject) {
        tw->subject = subject->GetHandle();
        tw->hasSubject = true;
    }
    tw->setter = std::move(setter);
    tw->onReady = std::move(onReady);
    // Posting starts the task at once, but it only reads the clock and waits; the first write
    // comes at the end-of-frame stage.
    scheduler_->Post(RunTween(state_, std::move(tw)));
}

namespace {
// Component lookups go through the node handle at every step: the component may be gone.
template <typename T>
T* Live(const Node::Handle& h) {
    Node* n = h.Get();
    return n ? n->GetComponent<T>() : nullptr;
}
}  // namespace

void Tweener::LocalScale(const std::string& subjectName, Node* transform, Vector3 target, float intervalSec,
                         const EaseFloat* easing, OnReady onReady) {
    if (!transform) return;
    Vector3 s = transform->localScale;
    Node::Handle h = transform->GetHandle();
    // The setter captures a handle rather than the node pointer, since the node may be destroyed
    // while the tween runs. The fourth lane is padding.
    Start(subjectName + "-localScale", transform, 3, {s.x, s.y, s.z, 0}, {target.x, target.y, target.z, 0}, intervalSec,
          easing, [h](const Values& v) { if (Node* n = h.Get()) n->localScale = {v[0], v[1], v[2]}; }, std::move(onReady));
}

void Tweener::LocalPosition(const std::string& subjectName, Node* transform, Vector3 target, float intervalSec,
                            const EaseFloat* easing, OnReady onReady) {
    if (!transform) return;
    Vector3 p = transform->LocalPosition();
    Node::Handle h = transform->GetHandle();
    Start(subjectName + "-localPosition", transform, 3, {p.x, p.y, p.z, 0}, {target.x, target.y, target.z, 0},
          intervalSec, easing, [h](const Values& v) { if (Node* n = h.Get()) n->SetLocalPosition({v[0], v[1], v[2]}); },
          std::move(onReady));
}

// The accessor pair lets one body serve both corners. The rectangle is fetched again through the
// node at each step instead of keeping rt.
void Tweener::Offset(std::string identifier, RectTransform* rt, Vector2 (RectTransform::*get)() const,
                     void (RectTransform::*set)(Vector2), Vector2 target, float intervalSec, const EaseFloat* easing,
                     OnReady onReady) {
    if (!rt) return;
    Vector2 o = (rt->*get)();
    Node::Handle h = rt->node().GetHandle();
    Start(
        std::move(identifier), &rt->node(), 2, {o.x, o.y, 0, 0}, {target.x, target.y, 0, 0}, intervalSec, easing,
        [h, set](const Values& v) {
            if (Node* n = h.Get()) (n->Rect().*set)({v[0], v[1]});
        },
        std::move(onReady));
}

void Tweener::OffsetMin(const std::string& subjectName, RectTransform* rt, Vector2 target, float intervalSec,
                        const EaseFloat* easing, OnReady onReady) {
    // Each corner has its own suffix, so both can be animated at once under one subject name, as
    // Toggle does with its knob.
    Offset(subjectName + "-offsetMin", rt, &RectTransform::offsetMin, &RectTransform::SetOffsetMin, target, intervalSec, easing,
           std::move(onReady));
}

void Tweener::OffsetMax(const std::string& subjectName, RectTransform* rt, Vector2 target, float intervalSec,
                        const EaseFloat* easing, OnReady onReady) {
    Offset(subjectName + "-offsetMax", rt, &RectTransform::offsetMax, &RectTransform::SetOffsetMax, target, intervalSec, easing,
           std::move(onReady));
}

void Tweener::Color(const std::string& subjectName, Image* image, zq::Color target, float intervalSec,
                    const EaseFloat* easing, OnReady onReady) {
    if (!image) return;
    zq::Color c = image->color;
    Node::Handle h = image->node().GetHandle();
    // All four channels move, alpha included. If the image is removed while its node lives, the
    // writes are skipped but the tween still runs its full time and calls onReady.
    Start(subjectName + "-color", &image->node(), 4, {c.r, c.g, c.b, c.a}, {target.r, target.g, target.b, target.a},
          intervalSec, easing,
          [h](const Values& v) { if (auto* img = Live<Image>(h)) img->color = {v[0], v[1], v[2], v[3]}; },
          std::move(onReady));
}

namespace {
// The alpha each fadeable widget keeps.
float& AlphaOf(CanvasGroup& group) { return group.alpha; }
// Fading a label touches only the alpha of its text colour; the other channels stay as they are.
float& AlphaOf(Label& label) { return label.color.a; }
}  // namespace

// Fades share the suffix "-alpha" whatever their target or direction, so a fade-out on a subject
// supersedes its unfinished fade-in. AlphaOf returns a reference, which serves both the initial
// read here and the writes in the setter.
template <typename Widget>
void Tweener::FadeTo(const std::string& subjectName, Widget* widget, float target, float intervalSec, const EaseFloat* easing,
                     OnReady onReady) {
    if (!widget) return;
    Node::Handle h = widget->node().GetHandle();
    Start(
        subjectName + "-alpha", &widget->node(), 1, {AlphaOf(*widget), 0, 0, 0}, {target, 0, 0, 0}, intervalSec, easing,
        [h](const Values& v) {
            if (auto* w = Live<Widget>(h)) AlphaOf(*w) = v[0];
        },
        std::move(onReady));
}

void Tweener::FadeTo(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter,
                     float target, float intervalSec, const EaseFloat* easing, OnReady onReady) {
    if (!setter) return;
    // Without a getter the fade starts from the other end.
    const float a = getter ? getter() : 1.0f - target;
    // With no node to watch, the tween ends only on completion, when superseded or when the
    // tweener is destroyed. Whatever the setter captures must stay valid until then.
    Start(
        subjectName + "-alpha", nullptr, 1, {a, 0, 0, 0}, {target, 0, 0, 0}, intervalSec, easing,
        [setter = std::move(setter)](const Values& v) { setter(v[0]); }, std::move(onReady));
}

void Tweener::FadeIn(const std::string& subjectName, CanvasGroup* g, float intervalSec, const EaseFloat* easing,
                     OnReady onReady) {
    // The interval is not shortened for a partial fade: starting at alpha 0.5 still takes the full
    // time to reach 1.
    FadeTo(subjectName, g, 1.0f, intervalSec, easing, std::move(onReady));
}
void Tweener::FadeOut(const std::string& subjectName, CanvasGroup* g, float intervalSec, const EaseFloat* easing,
                      OnReady onReady) {
    FadeTo(subjectName, g, 0.0f, intervalSec, easing, std::move(onReady));
}
void Tweener::FadeIn(const std::string& subjectName, Label* label, float intervalSec, const EaseFloat* easing,
                     OnReady onReady) {
    FadeTo(subjectName, label, 1.0f, intervalSec, easing, std::move(onReady));
}
void Tweener::FadeOut(const std::string& subjectName, Label* label, float intervalSec, const EaseFloat* easing,
                      OnReady onReady) {
    FadeTo(subjectName, label, 0.0f, intervalSec, easing, std::move(onReady));
}
void Tweener::FadeIn(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter,
                     float intervalSec, const EaseFloat* easing, OnReady onReady) {
    FadeTo(subjectName, std::move(getter), std::move(setter), 1.0f, intervalSec, easing, std::move(onReady));
}
void Tweener::FadeOut(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter,
                      float intervalSec, const EaseFloat* easing, OnReady onReady) {
    FadeTo(subjectName, std::move(getter), std::move(setter), 0.0f, intervalSec, easing, std::move(onReady));
}

void Tweener::Fade(const std::string& subjectName, CanvasGroup* g, bool fadeIn, float intervalSec,
                   const EaseFloat* easing, OnReady onReady) {
    FadeTo(subjectName, g, fadeIn ? 1.0f : 0.0f, intervalSec, easing, std::move(onReady));
}

void Tweener::Fade(const std::string& subjectName, Button* button, bool fadeIn, float intervalSec,
                   const EaseFloat* easing, OnReady onReady) {
    if (!button) return;
    Node& n = button->node();
    CanvasGroup* g = n.GetComponent<CanvasGroup>();
    if (!g) g = n.AddComponent<CanvasGroup>();
    if (fadeIn) {
        n.SetActive(true);
        FadeTo(subjectName, g, 1.0f, intervalSec, easing, std::move(onReady));
        return;
    }
    Node::Handle h = n.GetHandle();
    // Deactivation rides on completion. If the button is faded in again before this ends, the
    // tween is superseded, its callback never runs and the button stays active.
    FadeTo(subjectName, g, 0.0f, intervalSec, easing, [h, onReady = std::move(onReady)] {
        if (Node* node = h.Get()) node->SetActive(false);
        if (onReady) onReady();
    });
}

}  // namespace zq
