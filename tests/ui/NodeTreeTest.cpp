// The node tree: activation, group alpha, sibling order, clone with remapped references,
// deferred destroy and handles.
#include <gtest/gtest.h>

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Slider.h"

namespace zq {
namespace {

// ActiveSelf reports only the node's own flag, while ActiveInHierarchy also needs every ancestor
// to be active. Switching a off therefore leaves b's own flag true, and b comes back by itself
// when a is switched on again.
TEST(NodeTree, ActiveInHierarchyNeedsEveryAncestor) {
    Node root("root");
    Node* a = root.CreateChild("a");
    Node* b = a->CreateChild("b");
    EXPECT_TRUE(b->ActiveInHierarchy());
    a->SetActive(false);
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_FALSE(b->ActiveInHierarchy());
    a->SetActive(true);
    // Inactivity flows downwards only, so a stays active when its child is switched off.
    b->SetActive(false);
    EXPECT_TRUE(a->ActiveInHierarchy());
    EXPECT_FALSE(b->ActiveInHierarchy());
}

// EffectiveAlpha multiplies the groups on the way up from a node. Node c has no group of its own
// and still gets 0.5 * 0.5 = 0.25 from b and a.
TEST(NodeTree, GroupAlphaMultipliesAndInteractableGates) {
    Node root("root");
    Node* a = root.CreateChild("a");
    Node* b = a->CreateChild("b");
    Node* c = b->CreateChild("c");
    a->AddComponent<CanvasGroup>()->alpha = 0.5f;
    b->AddComponent<CanvasGroup>()->alpha = 0.5f;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*c), 0.25f);
    // With no group on the node or above it the product is the neutral 1.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(root), 1.0f);
    auto* button = c->AddComponent<Button>();
    EXPECT_TRUE(button->IsInteractable());
    // The group sits two levels above the button, so the answer must come from a walk up the tree
    // and not from the button's own flag.
    a->GetComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(button->IsInteractable());
    a->GetComponent<CanvasGroup>()->interactable = true;
    // The group on a is open again by now, so only the inactive b can make the button refuse.
    b->SetActive(false);
    EXPECT_FALSE(button->IsInteractable());
}

// The child order runs a, b, c, then c, a, b once c goes first, then c, b, a once a goes last.
TEST(NodeTree, SiblingOrderAndReparenting) {
    Node root("root");
    Node* a = root.CreateChild("a");
    Node* b = root.CreateChild("b");
    Node* c = root.CreateChild("c");
    c->SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), c);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    a->SetAsLastSibling();
    EXPECT_EQ(root.GetChild(2), a);
    // Reparenting takes b out of the root's list, which leaves c and a.
    EXPECT_TRUE(b->SetParent(a));
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(root.Find("a/b"), b);
    // Accepting either call would close a loop and cut the nodes off from the root. The refusal
    // returns false and leaves the tree as it was, so b is still found from the root below.
    EXPECT_FALSE(a->SetParent(b));  // never under one's own descendant
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(root.FindDescendant("b"), b);
}

TEST(NodeTree, InstantiateCopiesDeepAndRemapsInnerReferences) {
    Node root("root");
    Node outside("outside");
    auto* outsideImage = outside.AddComponent<Image>();
    Node* tmpl = root.CreateChild("template");
    tmpl->SetActive(false);
    tmpl->localScale = {2, 3, 1};
    tmpl->Rect().SetFixed({0, 1}, {120, 40}, {5, -5});
    auto* img = tmpl->AddComponent<Image>();
    img->color = {1, 0, 0, 1};
    Node* caption = tmpl->CreateChild("caption");
    caption->AddComponent<Label>()->text = "hello";
    auto* btn = tmpl->AddComponent<Button>();
    btn->targetGraphic = img;
    int clicks = 0;
    btn->onClick.AddListener([&] { ++clicks; });
    Node* track = tmpl->CreateChild("track");
    auto* slider = track->AddComponent<Slider>();
    // This points into the template's own subtree, so the copy has to point at its own caption's
    // rect. A plain pointer copy would leave the new slider tied to the template.
    slider->fillRect = &caption->Rect();
    slider->targetGraphic = outsideImage;  // outside the template: kept as is

    Node* copy = Node::Instantiate(*tmpl, &root, "row_7");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "row_7");
    EXPECT_EQ(copy->Parent(), &root);
    // The template holds index 0 and the copy is appended after it.
    EXPECT_EQ(root.GetChild(1), copy);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(copy->localScale, Vector3(2, 3, 1));
    EXPECT_EQ(copy->Rect().sizeDelta, Vector2(120, 40));
    Node* copyCaption = copy->Find("caption");
    ASSERT_NE(copyCaption, nullptr);
    EXPECT_NE(copyCaption, caption);
    EXPECT_EQ(copyCaption->GetComponent<Label>()->text, "hello");
    auto* copyBtn = copy->GetComponent<Button>();
    EXPECT_EQ(copyBtn->targetGraphic, copy->GetComponent<Image>());
    auto* copySlider = copy->Find("track")->GetComponent<Slider>();
    EXPECT_EQ(copySlider->fillRect, &copyCaption->Rect());
    EXPECT_EQ(copySlider->targetGraphic, outsideImage);
    // Listeners stay with the instance they were bound to.
    copy->SetActive(true);
    // The press goes through the copy's button, while the counter is bound to the template's, so
    // it must stay at 0.
    copyBtn->Press();
    EXPECT_EQ(clicks, 0);
    // Editing the copy leaves the template alone.
    copyCaption->GetComponent<Label>()->text = "changed";
    EXPECT_EQ(caption->GetComponent<Label>()->text, "hello");
    // Without a parent there is nothing to attach a copy to, and the result is null.
    EXPECT_EQ(Node::Instantiate(*tmpl, nullptr), nullptr);
}

TEST(NodeTree, DestroyIsDeferredAndHandlesGoNull) {
    Node root("root");
    Node* a = root.CreateChild("a");
    Node* child = a->CreateChild("child");
    Node* b = root.CreateChild("b");
    // Handles are taken before the destroy, so they show how an existing handle reacts to it.
    Node::Handle ha = a->GetHandle(), hchild = child->GetHandle(), hb = b->GetHandle();
    Node::Destroy(a);
    // Still in the tree until collected, but already gone for everyone else.
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_FALSE(a->ActiveInHierarchy());
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hchild);  // a destroyed ancestor takes the subtree with it
    EXPECT_EQ(root.Find("a"), nullptr);
    // Collecting is what takes the node out of the child list. The raw pointers a and child are
    // not used after this point, only their handles.
    root.CollectDestroyed();
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.GetChild(0), b);
    EXPECT_FALSE(ha);
    EXPECT_EQ(hb.Get(), b);
    Node::Destroy(nullptr);  // ignored
    // A template's destroyed parts are not copied.
    Node* t = root.CreateChild("t");
    // Nothing is collected between this and the copy, so the destroyed child is still in the list
    // of t and Instantiate has to skip it by itself.
    Node::Destroy(t->CreateChild("gone"));
    t->CreateChild("kept");
    Node* copy = Node::Instantiate(*t, &root);
    EXPECT_EQ(copy->ChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->name, "kept");
}

}  // namespace
}  // namespace zq
