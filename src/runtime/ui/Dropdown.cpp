#include "runtime/ui/Dropdown.h"

#include <algorithm>

#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/PointerHandler.h"

namespace zq {

// The list and blocker handles are left out on purpose: a copy starts closed, and its destructor,
// which calls Hide, cannot destroy the list of the dropdown it was copied from.
Dropdown::Dropdown(const Dropdown& o)
    : Selectable(o), captionText(o.captionText), options(o.options), listStyle(o.listStyle),
      onValueChanged(o.onValueChanged), value_(o.value_) {}

Dropdown::~Dropdown() { Hide(); }

int Dropdown::Clamp(int index) const {
    if (options.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

// The index is clamped first: with three options, 7 selects 2, and nothing is raised if 2 was
// already selected. Value and caption are both updated before the listeners run, so they see the
// new state.
void Dropdown::SetValue(int index) {
    index = Clamp(index);
    if (index == value_) return;
    value_ = index;
    RefreshShownValue();
    onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
    value_ = Clamp(index);
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

// Clamps again because options is public and can shrink without value_ following: with value_ 4
// and two options left the caption shows options[1], while value_ stays 4.
void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    captionText->text = options.empty() ? std::string() : options[static_cast<std::size_t>(Clamp(value_))];
}

void Dropdown::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    captionText = map.Map(captionText);
}

void Dropdown::OnClick(PointerEventData&) {
    onClick.Invoke();
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Submit() {
    if (!IsInteractable() || options.empty()) return;
    onClick.Invoke();
    SetValue((value_ + 1) % static_cast<int>(options.size()));
}

void Dropdown::ListGuard::PreDraw() {
    Node* owner = owner_.Get();
    auto* d = owner ? owner->GetComponent<Dropdown>() : nullptr;
    if (!d) {  // the dropdown is gone: so is its list, and the blocker beside it
        Node* list = &node();
        if (Node* root = list->Parent()) {
            if (Node* blocker = root->Find("Dropdown Blocker")) Node::Destroy(blocker);
        }
        Node::Destroy(list);
        return;
    }
    if (!owner->ActiveInHierarchy()) d->Hide();
}

// Clearing the handles makes IsExpanded false at once, whenever the nodes themselves are deleted.
void Dropdown::Hide() {
    Node::Destroy(list_.Get());
    Node::Destroy(blocker_.Get());
    list_ = {};
    blocker_ = {};
}

void Dropdown::Show() {
    Hide();
    if (options.empty() || !node().Parent()) return;
    Node* root = node().Root();
    Node::Handle self = node().GetHandle();
    // The dropdown is found again through its node when a row is clicked: the list may outlive it.
    auto dropdownOf = [self]() -> Dropdown* {
        Node* n = self.Get();
        return n ? n->GetComponent<Dropdown>() : nullptr;
    };

    // Created before the list, the blocker is the earlier sibling: it lies over what the root
    // already holds but under the list, so it gets just the clicks that miss the list.
    Node* blocker = root->CreateChild("Dropdown Blocker");
    blocker->Rect().SetStretch();
    auto* bi = blocker->AddComponent<Image>();
    bi->color = Color::Clear();
    auto* bh = blocker->AddComponent<PointerHandler>();
    bh->onClick = [dropdownOf](PointerEventData&) {
        if (Dropdown* d = dropdownOf()) d->Hide();
    };

    Vector2 corners[4];
    node().Rect().GetWorldCorners(corners);
    Vector2 bl = root->WorldToLocal(corners[0]), tr = root->WorldToLocal(corners[2]);
    float width = tr.x - bl.x;
    float rowH = listStyle.rowHeight > 0 ? listStyle.rowHeight : (tr.y - bl.y);
    float pad = listStyle.padding;
    float height = rowH * static_cast<float>(options.size()) + pad * 2;
    Node* list = root->CreateChild("Dropdown List");
    // Opens upwards only if the list would cross the bottom edge and fits above; if neither side
    // has room it opens downwards. With the dropdown from y 100 to 140 and five rows of 40 plus
    // padding 4, the height is 208: 100 - 208 is negative, so on a 1080 high root the list's top
    // goes to 348 and its bottom meets the dropdown's top at 140.
    bool above = bl.y - height < 0.0f && tr.y + height <= root->Rect().rect().height;
    list->Rect().SetFixed({0, 0}, {width, height}, above ? Vector2{bl.x, tr.y + height} : bl, {0, 1});
    list->AddComponent<Image>()->color = listStyle.panelColor;

    float fontSize = captionText ? captionText->fontSize : 20.0f;
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        Node* row = list->CreateChild("Item " + std::to_string(i));
        row->Rect().anchorMin = {0, 1};
        row->Rect().anchorMax = {1, 1};
        row->Rect().pivot = {0.5f, 1};
        row->Rect().sizeDelta = {-pad * 2, rowH - 2};
        // Rows hang from the list's top edge. With row height 40 and padding 4, row 0 covers 5 to
        // 43 below the top and row 1 covers 45 to 83, which leaves a gap of 2 between them.
        row->Rect().anchoredPosition = {0, -pad - rowH * static_cast<float>(i) - 1};
        auto* img = row->AddComponent<Image>();
        img->color = i == value_ ? listStyle.selectedRowColor : listStyle.rowColor;
        auto* btn = row->AddComponent<Button>();
        btn->targetGraphic = img;
        btn->onClick.AddListener([dropdownOf, i] {
            if (Dropdown* d = dropdownOf()) {
                // Closes before setting the value, so onValueChanged listeners find the dropdown
                // already closed. Picking the current row just closes the list, as SetValue
                // ignores an unchanged index.
                d->Hide();
                d->SetValue(i);
            }
        });
        Node* text = row->CreateChild("Item Label");
        text->Rect().SetStretch(10, 0, 10, 0);
        auto* lbl = text->AddComponent<Label>();
        lbl->text = options[static_cast<std::size_t>(i)];
        lbl->fontSize = fontSize;
        lbl->color = listStyle.textColor;
        lbl->richText = false;
        lbl->wrap = false;
        lbl->raycastTarget = false;
        lbl->alignment = Label::Alignment::MIDDLE_LEFT;
    }
    list->AddComponent<ListGuard>(self);
    list_ = list->GetHandle();
    blocker_ = blocker->GetHandle();
}

}  // namespace zq
