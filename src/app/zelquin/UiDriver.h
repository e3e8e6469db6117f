#pragma once
// UiDriver: operates the real UI the way a finger would: it feeds pointer, key and text
// events into Input, one step per frame, so every tap goes through the same hit testing as a
// player's. Nodes are named by paths from the canvas root ("MainMenuView/ButtonGuestPlay").
#include <deque>
#include <functional>
#include <string>

#include "runtime/Input.h"
#include "runtime/Vector2.h"

namespace zq {

class GameApp;
class Node;

class UiDriver {
public:
    explicit UiDriver(GameApp& app) : app_(app) {}

    // Called from the app's input stage: plays the next queued step.
    void Feed();
    bool Idle() const { return steps_.empty(); }

    void Tap(Vector2 pixel);
    void Swipe(Vector2 from, float dx);
    void Type(const std::string& utf8);
    void Key(Input::Key key);

    // The node at `path`, or null.
    Node* Find(const std::string& path) const;
    // Active, drawn with some alpha, and hit by a tap at its centre (nothing covers it).
    bool IsTappable(Node* node) const;
    static Vector2 CenterOf(Node* node);
    // The current view's name, empty before the stack exists.
    std::string CurrentView() const;
    // Whether `name` is the current view and it has finished appearing.
    bool IsViewReady(const std::string& name) const;
    // The subtree under `node` (names, activity, label texts), `depth` levels deep.
    static std::string DescribeTree(const Node* node, int depth);

private:
    GameApp& app_;
    std::deque<std::function<void(Input&)>> steps_;
};

}  // namespace zq
