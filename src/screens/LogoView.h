#pragma once
// LogoView: the game's wordmark on the main menu. A tap on it is only counted: taps each within
// 0.5 s of the previous one raise the count, a slower one starts again from 1, and every tap
// is logged with the count.
#include <string>

namespace zq {

class FrameClock;
class IGameApp;
class Label;
class Node;

class LogoView {
public:
    static constexpr float QUICK_TAP_SEC = 0.5f;

    // Builds the wordmark under `parent`; the caller places `ViewNode()`.
    LogoView(Node& parent, IGameApp& gameApp, const FrameClock& clock);

    void HandleClick();
    int ClickCount() const { return clickCount_; }
    Node& ViewNode() { return *node_; }
    Label& Wordmark() { return *wordmark_; }

private:
    IGameApp& gameApp_;
    const FrameClock& clock_;
    Node* node_ = nullptr;
    Label* wordmark_ = nullptr;
    float lastClickTimeSec_ = -100.0f;
    int clickCount_ = 0;
};

}  // namespace zq
