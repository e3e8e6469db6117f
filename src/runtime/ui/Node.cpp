/*
 * Keeps the ownership tree, derives transforms from it, copies subtrees and deletes nodes in two
 * stages. Destroy marks a node and raises hasDestroyedChild_ on its ancestors; CollectDestroyed
 * later follows those flags down and frees what was marked. Handles share a token with their node,
 * which the destructor clears. Copying first builds the new tree with a map from old parts to new
 * ones, then lets the copied components remap their references.
 */
#include "runtime/ui/Node.h"

#include <algorithm>

namespace zq {

// The token reads null once the node is deleted. Before that, the walk up the parents makes a
// handle read null as soon as the node or an ancestor is marked destroyed.
Node* Node::Handle::Get() const {
    auto p = token_.lock();
    if (!p || !*p) return nullptr;
    for (const Node* n = *p; n; n = n->parent_) {
        if (n->destroyed_) return nullptr;
    }
    return *p;
}

Node::Node(std::string nodeName) : name(std::move(nodeName)), token_(std::make_shared<Node*>(this)) { rect_.node_ = this; }

Node::~Node() {
    *token_ = nullptr;
    // Children first, then components: a component may look at its children while it dies.
    children_.clear();
    components_.clear();
}

Node::Handle Node::GetHandle() const {
    Handle h;
    h.token_ = token_;
    return h;
}

Node* Node::CreateChild(std::string childName) { return AddChild(std::make_unique<Node>(std::move(childName))); }

Node* Node::AddChild(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    child->parent_ = this;
    children_.push_back(std::move(child));
    if (children_.back()->destroyed_ || children_.back()->hasDestroyedChild_) hasDestroyedChild_ = true;
    return children_.back().get();
}

bool Node::IsAncestorOf(const Node* other) const {
    for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_) {
        if (n == this) return true;
    }
    return false;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

bool Node::SetParent(Node* newParent, int index) {
    // Moving a node under its own descendant would make a cycle of owners cut off from the root.
    // The anchors and offsets are not touched by a move, so the node is placed anew against the
    // new parent's rect.
    if (!parent_ || !newParent || newParent == this || IsAncestorOf(newParent)) return false;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // Ownership is taken out before the erase, which would otherwise delete this node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = newParent;
    auto& dest = newParent->children_;
    // The range is checked after the removal, so under the same parent the index counts the
    // remaining siblings: in A, B, C, moving A to 1 gives B, A, C.
    if (index < 0 || index > static_cast<int>(dest.size())) index = static_cast<int>(dest.size());
    dest.insert(dest.begin() + index, std::move(self));
    if (destroyed_ || hasDestroyedChild_) {
        // CollectDestroyed skips a subtree whose flag is clear, so the flag has to reach the new
        // root or the marked nodes would stay.
        for (Node* n = newParent; n; n = n->parent_) n->hasDestroyedChild_ = true;
    }
    return true;
}

int Node::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find_if(s.begin(), s.end(), [this](auto& c) { return c.get() == this; }) - s.begin());
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    int from = GetSiblingIndex();
    int last = static_cast<int>(s.size()) - 1;
    // The index is the final place in the list: in A, B, C, D, moving A to 2 gives B, C, A, D.
    if (index < 0 || index > last) index = last;
    if (index == from) return;
    std::unique_ptr<Node> self = std::move(s[static_cast<std::size_t>(from)]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + index, std::move(self));
}

Node* Node::Find(const std::string& path) const {
    const Node* n = this;
    std::size_t start = 0;
    while (n && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Node* next = nullptr;
        for (auto& c : n->children_) {
            // The first live child with the name is followed without backtracking, so a later
            // sibling of the same name is not tried if the rest of the path fails.
            if (c->name == part && !c->destroyed_) { next = c.get(); break; }
        }
        n = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(n == this ? nullptr : n);
}

Node* Node::FindDescendant(const std::string& childName) const {
    for (auto& c : children_) {
        if (c->destroyed_) continue;
        // A child's own name is tested before its subtree, so a match deep under an earlier
        // sibling still wins over a later direct child.
        if (c->name == childName) return c.get();
        if (Node* d = c->FindDescendant(childName)) return d;
    }
    return nullptr;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->activeSelf_ || n->destroyed_) return false;
    }
    return true;
}

Vector3 Node::LocalPosition() const {
    // The position is derived on each call, so it follows a change in the parent's size or in the
    // anchors. SetLocalPosition subtracts the same reference.
    Vector2 p = rect_.AnchorReference() + rect_.anchoredPosition;
    return {p.x, p.y, localZ_};
}

void Node::SetLocalPosition(Vector3 p) {
    rect_.anchoredPosition = p.xy() - rect_.AnchorReference();
    localZ_ = p.z;
}

Matrix2D Node::LocalMatrix() const {
    return Matrix2D::TRS(LocalPosition().xy(), localRotation, {localScale.x, localScale.y});
}

Matrix2D Node::LocalToWorld() const {
    Matrix2D m = LocalMatrix();
    // Each ancestor multiplies from the left, so a point passes through this node's matrix first
    // and the root's last.
    for (const Node* n = parent_; n; n = n->parent_) m = n->LocalMatrix() * m;
    return m;
}

void Node::Attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    components_.push_back(std::move(c));
}

std::unique_ptr<Node> Node::CloneTree(const Node& source, Component::CloneMap& map) {
    auto copy = std::make_unique<Node>(source.name);
    map.Add(&source, copy.get());
    map.Add(&source.rect_, &copy->rect_);
    copy->rect_.CopyValues(source.rect_);
    copy->localZ_ = source.localZ_;
    copy->localScale = source.localScale;
    copy->localRotation = source.localRotation;
    copy->activeSelf_ = source.activeSelf_;
    for (auto& c : source.components_) {
        std::unique_ptr<Component> cc = c->Clone();
        // A component whose Clone returns null is left out of the copy and of the map.
        if (!cc) continue;
        map.Add(c.get(), cc.get());
        copy->Attach(std::move(cc));
    }
    for (auto& child : source.children_) {
        if (child->destroyed_) continue;
        copy->AddChild(CloneTree(*child, map));
    }
    return copy;
}

void Node::RemapTree(Node& copy, const Component::CloneMap& map) {
    for (auto& c : copy.components_) c->RemapReferences(map);
    for (auto& child : copy.children_) RemapTree(*child, map);
}

std::unique_ptr<Node> Node::CloneDetached(const Node& source) {
    Component::CloneMap map;
    auto copy = CloneTree(source, map);
    // Remapping waits for the whole tree, because a component may refer to a node that is copied
    // after it.
    RemapTree(*copy, map);
    return copy;
}

Node* Node::Instantiate(const Node& source, Node* parent, const std::string& newName) {
    if (!parent) return nullptr;
    auto copy = CloneDetached(source);
    if (!newName.empty()) copy->name = newName;
    return parent->AddChild(std::move(copy));
}

void Node::Destroy(Node* node) {
    if (!node || node->destroyed_) return;
    node->destroyed_ = true;
    // The flags lead CollectDestroyed from any ancestor down to this node.
    for (Node* n = node->parent_; n; n = n->parent_) n->hasDestroyedChild_ = true;
}

void Node::CollectDestroyed() {
    if (!hasDestroyedChild_) return;
    // Cleared before anything is deleted, so a Destroy call made by a dying component raises it
    // again for the next collection.
    hasDestroyedChild_ = false;
    // Detach first, delete after: a dying component may touch the tree.
    std::vector<std::unique_ptr<Node>> dead;
    for (auto& c : children_) {
        if (c->destroyed_) dead.push_back(std::move(c));
    }
    // The moves above left null entries, which must go before the loop below dereferences the
    // children.
    std::erase_if(children_, [](auto& c) { return !c; });
    for (auto& c : children_) c->CollectDestroyed();
    // Without a parent, upward walks from a dying component stop at the removed node.
    for (auto& d : dead) d->parent_ = nullptr;
    dead.clear();
}

}  // namespace zq
