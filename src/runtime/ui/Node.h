#pragma once
// Node: one element of the retained UI tree. A node has a name, a parent, ordered children
// (draw order is tree order: a later sibling draws over an earlier one), an active flag, a
// transform (position through its RectTransform, scale, rotation) and components.
//
// Ownership: a node owns its children and its components. Destroy() does not delete at once:
// it marks the node (it then counts as inactive and is neither drawn nor hit) and the node is
// deleted at the next CollectDestroyed() of an ancestor, which the canvas runs at the start of
// every draw and after routing input, outside any callback. Code that may outlive a node holds
// a Node::Handle, which reads null once the node is destroyed.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/Vector2.h"
#include "runtime/ui/Component.h"
#include "runtime/ui/Matrix2D.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Vector3.h"

namespace zq {

class Node {
public:
    // A weak reference: Get() is null after Destroy or deletion.
    class Handle {
    public:
        Handle() = default;
        Node* Get() const;
        explicit operator bool() const { return Get() != nullptr; }
        bool operator==(const Handle& o) const { return Get() == o.Get(); }

    private:
        friend class Node;
        std::weak_ptr<Node*> token_;
    };

    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;

    // Hierarchy.
    Node* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Node* GetChild(int index) const { return children_[static_cast<std::size_t>(index)].get(); }
    // Creates a child, appended last (drawn on top of its siblings).
    Node* CreateChild(std::string childName);
    Node* AddChild(std::unique_ptr<Node> child);
    // Moves this node under `newParent` at `index` (-1 = last). A node cannot move under
    // itself or its descendants; a root (no parent) cannot be moved.
    bool SetParent(Node* newParent, int index = -1);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    // Direct child by name, or a path of names separated by '/'.
    Node* Find(const std::string& path) const;
    // Depth-first search of the whole subtree (not this node).
    Node* FindDescendant(const std::string& childName) const;
    bool IsAncestorOf(const Node* other) const;
    Node* Root();

    // Activation: active in hierarchy = active self and every ancestor active, none destroyed.
    bool ActiveSelf() const { return activeSelf_; }
    void SetActive(bool active) { activeSelf_ = active; }
    bool ActiveInHierarchy() const;

    // Transform. The x, y of the local position are the pivot's place in the parent's rect
    // (anchors + anchoredPosition); z is kept as is. Rotation is radians about z.
    Vector3 LocalPosition() const;
    void SetLocalPosition(Vector3 p);
    Vector3 localScale{1, 1, 1};
    float localRotation = 0.0f;
    RectTransform& Rect() { return rect_; }
    const RectTransform& Rect() const { return rect_; }
    Matrix2D LocalMatrix() const;
    // Local space to canvas pixels (origin bottom-left) through every ancestor.
    Matrix2D LocalToWorld() const;
    Vector2 WorldToLocal(Vector2 world) const { return LocalToWorld().Inverse().Apply(world); }

    // Components. GetComponent<RectTransform>() is the node's own rect.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(!std::is_same_v<T, RectTransform>, "every node has its RectTransform");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, RectTransform>) {
            return const_cast<RectTransform*>(&rect_);
        } else {
            for (auto& c : components_) {
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            }
            return nullptr;
        }
    }
    // This node's or the nearest ancestor's.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_) {
            if (T* t = n->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Deep copy of `source` (components and children, activity included), appended under
    // `parent` (null parent: nothing, returns null); `newName` renames the copy when given.
    // References between parts of the template are remapped to the copy. Destroyed parts of
    // the template are not copied.
    static Node* Instantiate(const Node& source, Node* parent, const std::string& newName = {});
    static std::unique_ptr<Node> CloneDetached(const Node& source);
    // Marks the node for deletion (see the class comment).
    static void Destroy(Node* node);
    bool IsDestroyed() const { return destroyed_; }
    // Deletes every destroyed node in this subtree (not this node itself).
    void CollectDestroyed();

    Handle GetHandle() const;

private:
    void Attach(std::unique_ptr<Component> c);
    static std::unique_ptr<Node> CloneTree(const Node& source, Component::CloneMap& map);
    static void RemapTree(Node& copy, const Component::CloneMap& map);

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform rect_;
    float localZ_ = 0.0f;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool hasDestroyedChild_ = false;
    std::shared_ptr<Node*> token_;
};

}  // namespace zq
