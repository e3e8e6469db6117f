#pragma once
// Component: behaviour attached to a Node (a rect transform, a group, an image, a widget).
// A node owns its components; a component knows its node. Subclasses implement Clone so that
// Node::Instantiate can copy a template, and RemapReferences so that a clone's references to
// nodes or components inside the template point at their copies instead.
#include <memory>
#include <unordered_map>

#include "runtime/Vector2.h"

namespace zq {

class Node;
class Canvas;
class UiDrawContext;
struct PointerEventData;

class Component {
public:
    // Pointer events a component may take; routing gives each to the nearest node, from the
    // hit upwards, with a component that takes it.
    enum class PointerKind { Down, Up, Click, BeginDrag, Drag, EndDrag, Scroll };

    // Old-to-new pointers of one Instantiate; anything outside the template maps to itself.
    class CloneMap {
    public:
        void Add(const void* from, void* to) { map_[from] = to; }
        template <typename T>
        T* Map(T* p) const {
            if (!p) return nullptr;
            auto it = map_.find(p);
            return it == map_.end() ? p : static_cast<T*>(it->second);
        }

    private:
        std::unordered_map<const void*, void*> map_;
    };

    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Node& node() const { return *node_; }

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual void RemapReferences(const CloneMap&) {}

    // Drawing: PreDraw runs for every component of a node before any of them draws.
    virtual void PreDraw() {}
    virtual void Draw(UiDrawContext&) {}
    // Whether the pointer hits this component at `local` (the node's local space); only
    // graphics that are raycast targets answer true.
    virtual bool Raycast(Vector2 local) const { (void)local; return false; }

    virtual bool TakesPointer(PointerKind) const { return false; }
    virtual void OnPointer(PointerKind, PointerEventData&) {}

private:
    friend class Node;
    Node* node_ = nullptr;
};

}  // namespace zq
