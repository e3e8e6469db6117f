#pragma once
// PauseOverlayView: the small panel Escape opens over a running round on a desktop. The round
// cannot stop (the server keeps playing), so the panel says so, and offers to resume or to
// leave the round for the main menu. While it shows, the player's steering is held.
#include <functional>
#include <string>

namespace zq {

class Button;
class Label;
class Node;

class PauseOverlayView {
public:
    // Builds the hidden panel over `parent` (a full-screen node); texts come from `i18n`.
    PauseOverlayView(Node& parent, const std::function<std::string(const std::string&)>& i18n);

    std::function<void()> onResume;
    std::function<void()> onLeave;

    void Show();
    void Hide();
    bool IsShown() const;
    Node& ViewNode() const { return *root_; }

    Button* buttonResume = nullptr;
    Button* buttonLeave = nullptr;
    Label* title = nullptr;
    Label* notice = nullptr;

private:
    Node* root_ = nullptr;
};

}  // namespace zq
