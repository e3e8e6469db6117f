#pragma once
// ScenesManager: the view stack. Every screen sits in one ordered list whose front is the
// current view. Showing a view moves it to the front (the others keep their order); going back
// rotates the front to the end until an INTERRUPTABLE view is in front. The list is built once
// and only ever reordered.
#include <functional>
#include <vector>

#include "shell/BaseView.h"

namespace zq {

class OverlayContainerView;
class PopupContainerView;

class ScenesManager {
public:
    // Assigned by the scene before Init.
    OverlayContainerView* overlayContainerView = nullptr;
    PopupContainerView* popupContainerView = nullptr;
    BaseView* toasterContainerView = nullptr;
    // Whether a toaster waits to be shown (the toaster container's WantToShow).
    std::function<bool()> toasterWantsToShow;
    // Told after every change of the front view, once it has been told to appear.
    std::function<void(BaseView&)> onViewChanged;

    // Builds the list from `views` (in this order), initialises every view and hides them all.
    // A second call does nothing.
    void Init(std::vector<BaseView*> views);
    void SetScene(BaseView* next);
    void Back();
    BaseView* GetCurrentView() const;
    void TryShowToaster();
    bool ShouldShowToaster() const;

    bool IsInitialized() const { return initialized; }
    const std::vector<BaseView*>& ViewList() const { return viewList; }
    // The view of that name in the list, or null.
    BaseView* FindView(const std::string& name) const;

    // Rotations of the list: `index` to the front / the front to `index`'s place at the end.
    static void PopUp(std::vector<BaseView*>& array, std::size_t index);
    static void PopDown(std::vector<BaseView*>& array, std::size_t index);

private:
    void TopControllerChanged();

    bool initialized = false;
    std::vector<BaseView*> viewList;
};

}  // namespace zq
