#pragma once
// BaseToasterView: one short full-screen notice. Its node is cloned from the container's
// template for its kind when its turn comes (Embody) and destroyed once it has faded out. A
// toaster calls onFinish exactly when the player dismisses it (or, for one that is no longer
// needed, when it dismisses itself).
#include <functional>
#include <string>

#include "runtime/ui/Node.h"

namespace zq {

class Button;
class CanvasGroup;
class IGameApp;
class Label;
class Scheduler;
class Tweener;

class BaseToasterView {
public:
    // Binds to `node`, a clone of the kind's template.
    explicit BaseToasterView(Node& node);
    virtual ~BaseToasterView();
    BaseToasterView(const BaseToasterView&) = delete;
    BaseToasterView& operator=(const BaseToasterView&) = delete;

    IGameApp* gameApp = nullptr;
    Scheduler* scheduler = nullptr;
    Tweener* tweener = nullptr;

    virtual void WillAppear() = 0;
    virtual void WillDisappear() = 0;
    // Per frame while on screen; `timeSec` is the frame clock.
    virtual void Step(float timeSec) { (void)timeSec; }
    // Texts and button actions, once the fields above are set.
    virtual void Bind() = 0;

    void SetOnFinish(std::function<void()> action) { onFinish_ = std::move(action); }
    // Null once the node is gone.
    Node* ViewNode() const { return node_.Get(); }
    CanvasGroup* Group() const;

    // The root of a template: stretched over `parent`, hidden, with a canvas group and a card
    // `cardHeight` tall in the middle (returned).
    static Node* NewTemplate(Node& parent, const std::string& name, float cardHeight);

protected:
    // Runs onFinish once; later calls do nothing.
    void Finish();
    // Descendants of the toaster's node by name (null when missing).
    Label* FindLabel(const std::string& name) const;
    Button* FindButton(const std::string& name) const;
    Node* FindNode(const std::string& name) const;
    // Plays the click cue, then runs `action` (the buttons of every toaster).
    void OnClick(Button* button, std::function<void()> action);

    std::function<void()> onFinish_;

private:
    Node::Handle node_;
    bool finished_ = false;
};

}  // namespace zq
