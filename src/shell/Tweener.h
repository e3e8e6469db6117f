#pragma once
// Tweener: animates one property of a UI object from its current value to a target over a
// fixed time, with an easing curve and an optional completion action. A tween is identified by
// subject name + property suffix ("-localScale", "-localPosition", "-offsetMin", "-offsetMax",
// "-color", "-alpha"); starting a tween on an identifier that is still animating silently
// supersedes the older one (which then never writes again and never calls its onReady).
//
// Steps run at the end of every frame through the scheduler, starting with the frame of the
// call (the first write is the initial value, p = 0); the last write is exactly the target,
// then the identifier is released and onReady runs. A tween whose subject node has been
// destroyed ends silently. One Tweener serves the whole scene.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/Color.h"
#include "runtime/ui/Vector3.h"
#include "shell/EaseFloat.h"

namespace zq {

class Scheduler;
class Node;
class RectTransform;
class Image;
class CanvasGroup;
class Label;
class Button;

class Tweener {
public:
    using OnReady = std::function<void()>;

    explicit Tweener(Scheduler& scheduler);
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    void LocalScale(const std::string& subjectName, Node* transform, Vector3 target, float intervalSec,
                    const EaseFloat* easing = nullptr, OnReady onReady = {});
    void LocalPosition(const std::string& subjectName, Node* transform, Vector3 target, float intervalSec,
                       const EaseFloat* easing = nullptr, OnReady onReady = {});
    void OffsetMin(const std::string& subjectName, RectTransform* rectTransform, Vector2 target, float intervalSec,
                   const EaseFloat* easing = nullptr, OnReady onReady = {});
    void OffsetMax(const std::string& subjectName, RectTransform* rectTransform, Vector2 target, float intervalSec,
                   const EaseFloat* easing = nullptr, OnReady onReady = {});
    void Color(const std::string& subjectName, Image* image, zq::Color target, float intervalSec,
               const EaseFloat* easing = nullptr, OnReady onReady = {});

    void FadeIn(const std::string& subjectName, CanvasGroup* canvasGroup, float intervalSec,
                const EaseFloat* easing = nullptr, OnReady onReady = {});
    void FadeOut(const std::string& subjectName, CanvasGroup* canvasGroup, float intervalSec,
                 const EaseFloat* easing = nullptr, OnReady onReady = {});
    void FadeIn(const std::string& subjectName, Label* label, float intervalSec, const EaseFloat* easing = nullptr,
                OnReady onReady = {});
    void FadeOut(const std::string& subjectName, Label* label, float intervalSec, const EaseFloat* easing = nullptr,
                 OnReady onReady = {});
    // Any float: nothing happens when the setter is empty. The getter is read once, at the start.
    void FadeIn(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter,
                float intervalSec, const EaseFloat* easing = nullptr, OnReady onReady = {});
    void FadeOut(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter,
                 float intervalSec, const EaseFloat* easing = nullptr, OnReady onReady = {});
    void Fade(const std::string& subjectName, CanvasGroup* canvasGroup, bool fadeIn, float intervalSec,
              const EaseFloat* easing = nullptr, OnReady onReady = {});
    // On the button's canvas group (added when the button has none). Fading in activates the
    // button first; fading out deactivates it on completion, before onReady.
    void Fade(const std::string& subjectName, Button* button, bool fadeIn, float intervalSec,
              const EaseFloat* easing = nullptr, OnReady onReady = {});

    // Identifier -> stamp of the tween that owns it, for the tweens still running.
    const std::unordered_map<std::string, std::int32_t>& ActiveTweens() const;
    bool IsRunning(const std::string& identifier) const { return ActiveTweens().count(identifier) != 0; }
    // A number no other caller of this tweener gets: for per-instance subject names.
    std::int64_t NextUniqueNumber();

    struct State;

private:
    using Values = std::array<float, 4>;
    // Either corner offset of a rectangle, through its getter and setter.
    void Offset(std::string identifier, RectTransform* rectTransform, Vector2 (RectTransform::*get)() const,
                void (RectTransform::*set)(Vector2), Vector2 target, float intervalSec, const EaseFloat* easing, OnReady onReady);
    // Every fade: the alpha of a canvas group or label, or any float, moves to `target`.
    template <typename Widget>
    void FadeTo(const std::string& subjectName, Widget* widget, float target, float intervalSec, const EaseFloat* easing,
                OnReady onReady);
    void FadeTo(const std::string& subjectName, std::function<float()> getter, std::function<void(float)> setter, float target,
                float intervalSec, const EaseFloat* easing, OnReady onReady);
    void Start(std::string identifier, Node* subject, int count, Values initial, Values target, float intervalSec,
               const EaseFloat* easing, std::function<void(const Values&)> setter, OnReady onReady);

    std::shared_ptr<State> state_;
    Scheduler* scheduler_;
};

}  // namespace zq
