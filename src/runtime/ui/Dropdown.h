#pragma once
// Dropdown: a choice among text options. The caption label shows the selected option; a click
// opens the option list over everything else (on the canvas root, below the dropdown or above
// it when there is no room), and a click on an option selects it and closes the list, as does
// a click anywhere outside it. The list closes by itself when the dropdown is hidden.
#include <string>
#include <vector>

#include "runtime/Color.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Selectable.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class Label;

class Dropdown final : public Selectable {
public:
    struct ListStyle {
        Color panelColor{0.12f, 0.13f, 0.18f, 0.97f};
        Color rowColor{0.20f, 0.22f, 0.30f, 1.0f};
        Color selectedRowColor{0.30f, 0.45f, 0.85f, 1.0f};
        Color textColor{1, 1, 1, 1};
        float rowHeight = 0.0f;  // UI units; 0 = the dropdown's own height
        float padding = 4.0f;
    };

    Label* captionText = nullptr;
    std::vector<std::string> options;
    ListStyle listStyle;
    UiEvent<int> onValueChanged;
    // A tap on the dropdown itself (opening or closing the list) or the keyboard's submit.
    UiEvent<> onClick;

    Dropdown() = default;
    Dropdown(const Dropdown& o);
    ~Dropdown() override;

    int Value() const { return value_; }
    // Selects option `index` (clamped to the options) and raises onValueChanged when it changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& more);
    // Writes the selected option's text into the caption.
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The keyboard steps to the next option, round to the first.
    void Submit() override;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Dropdown>(*this); }
    void RemapReferences(const CloneMap& map) override;

    // Sits on the open list: closes it when its dropdown is hidden or gone.
    class ListGuard final : public Component {
    public:
        explicit ListGuard(Node::Handle owner) : owner_(std::move(owner)) {}
        std::unique_ptr<Component> Clone() const override { return std::make_unique<ListGuard>(owner_); }
        void PreDraw() override;

    private:
        Node::Handle owner_;
    };

protected:
    void OnClick(PointerEventData&) override;

private:
    int Clamp(int index) const;
    int value_ = 0;
    Node::Handle list_;
    Node::Handle blocker_;
};

}  // namespace zq
