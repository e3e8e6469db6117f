/*
 * Holds what toasters share: the hold on their node, lookups by name, click wiring and a finish
 * signal that fires once. The node is reached through a handle, so the methods here cope with its
 * having been destroyed elsewhere.
 */
#include "screens/BaseToasterView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"

namespace zq {

BaseToasterView::BaseToasterView(Node& node) : node_(node.GetHandle()) {}

BaseToasterView::~BaseToasterView() {
    if (Node* n = node_.Get()) Node::Destroy(n);
}

CanvasGroup* BaseToasterView::Group() const {
    Node* n = node_.Get();
    return n ? n->GetComponent<CanvasGroup>() : nullptr;
}

Node* BaseToasterView::NewTemplate(Node& parent, const std::string& name, float cardHeight) {
    Node* root = parent.CreateChild(name);
    root->Rect().SetStretch();
    root->AddComponent<CanvasGroup>();
    // The template stays hidden, so a clone has to be activated before it can show. Callers get
    // the card, not this root, and add their content there.
    root->SetActive(false);
    Node* card = root->CreateChild("Card");
    UiKit::Place(card, {0.5f, 0.5f}, {760, cardHeight});
    UiKit::Panel(card, "Back", UiKit::PanelColor())->raycastTarget = true;
    return card;
}

void BaseToasterView::Finish() {
    if (finished_) return;
    // The flag is set before the callback runs, so a nested call to Finish returns at once.
    finished_ = true;
    if (onFinish_) onFinish_();
}

Node* BaseToasterView::FindNode(const std::string& name) const {
    Node* n = node_.Get();
    return n ? n->FindDescendant(name) : nullptr;
}

Label* BaseToasterView::FindLabel(const std::string& name) const {
    Node* n = FindNode(name);
    return n ? n->GetComponent<Label>() : nullptr;
}

Button* BaseToasterView::FindButton(const std::string& name) const {
    Node* n = FindNode(name);
    return n ? n->GetComponent<Button>() : nullptr;
}

void BaseToasterView::OnClick(Button* button, std::function<void()> action) {
    // A missing button is accepted, so the result of FindButton can be passed straight in. Each
    // call adds a listener and replaces none.
    if (!button) return;
    button->onClick.AddListener([this, action = std::move(action)] {
        if (gameApp) gameApp->PlayFeedback(IGameApp::Cue::Click);
        action();
    });
}

}  // namespace zq
