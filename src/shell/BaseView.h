#pragma once
// BaseView: one screen of the application. Every screen exists from start-up to exit; the view
// stack (ScenesManager) only tells it to appear and disappear. A view draws into its own node
// of the UI tree, named after the view, so that a node path such as "MainMenuView/ButtonPlay"
// names one element of one screen.
#include <string>
#include <utility>

#include "shell/ViewType.h"

namespace zq {

class Node;
class ScenesManager;
class Scheduler;
class Tweener;

class BaseView {
public:
    BaseView(std::string viewName, ViewType viewType) : type(viewType), name_(std::move(viewName)) {}
    virtual ~BaseView() = default;
    BaseView(const BaseView&) = delete;
    BaseView& operator=(const BaseView&) = delete;

    // Assigned when the scene is built, before Init.
    ScenesManager* scenesManager = nullptr;
    Scheduler* scheduler = nullptr;
    Tweener* tweener = nullptr;
    const ViewType type;

    virtual void Init() = 0;
    virtual void WillAppear() = 0;
    virtual void WillDisappear() = 0;

    const std::string& Name() const { return name_; }
    // The root of this view's UI, or null for a view that draws no UI of its own.
    Node* ViewNode() const { return node_; }
    void SetViewNode(Node* node) { node_ = node; }

private:
    std::string name_;
    Node* node_ = nullptr;
};

}  // namespace zq
