/*
 * Keeps the views in one list and changes screens by rotating it. SetScene and Back both tell the
 * old front to disappear, reorder the list, and then let TopControllerChanged announce the new
 * front. That last step may bring up the toaster, which goes through SetScene again. Init has to
 * run first, and it shows nothing itself: the first view appears with the first SetScene.
 */
#include "shell/ScenesManager.h"

#include <algorithm>
#include <exception>

#include "shell/Logger.h"
#include "shell/OverlayContainerView.h"
#include "shell/PopupContainerView.h"

namespace zq {
namespace {
const Logger& LOG = Logger::GetLogger("ScenesManager");
}  // namespace

void ScenesManager::Init(std::vector<BaseView*> views) {
    if (initialized) return;
    initialized = true;
    if (overlayContainerView) overlayContainerView->Init();
    if (popupContainerView) popupContainerView->Init();
    // Later code dereferences each entry unchecked, so nulls must go before the list is stored.
    views.erase(std::remove(views.begin(), views.end(), nullptr), views.end());
    viewList = std::move(views);
    for (BaseView* view : viewList) {
        // Failures are caught per view, so one that throws does not keep the others from being
        // initialised.
        try {
            view->Init();
        } catch (const std::exception& e) {
            LOG.Error("Error while Init() view: " + view->Name(), e);
        }
    }
    for (BaseView* view : viewList) {
        try {
            view->WillDisappear();
        } catch (const std::exception& e) {
            LOG.Error("Error while WillDisappear() view: " + view->Name(), e);
        }
    }
}

void ScenesManager::SetScene(BaseView* next) {
    auto it = std::find(viewList.begin(), viewList.end(), next);
    if (it == viewList.end()) return;
    viewList.front()->WillDisappear();
    // From [A, B, C, D], showing C gives [C, A, B, D]. Asking for the view already in front leaves
    // the order alone but still makes it disappear and appear again.
    PopUp(viewList, static_cast<std::size_t>(it - viewList.begin()));
    TopControllerChanged();
}

void ScenesManager::Back() {
    if (viewList.empty()) return;
    // One full turn at most: a list without an INTERRUPTABLE view stops where it started.
    for (std::size_t turn = 0; turn < viewList.size(); ++turn) {
        // Views passed over on the way are told to disappear too, although they did not appear
        // during this call. From [C, A, B, D] the first step gives [A, B, D, C], and the loop ends
        // there if A is INTERRUPTABLE.
        viewList.front()->WillDisappear();
        PopDown(viewList, 0);
        if (viewList.front()->type == ViewType::INTERRUPTABLE) break;
    }
    TopControllerChanged();
}

BaseView* ScenesManager::GetCurrentView() const { return viewList.empty() ? nullptr : viewList.front(); }

void ScenesManager::TryShowToaster() {
    if (ShouldShowToaster()) SetScene(toasterContainerView);
}

bool ScenesManager::ShouldShowToaster() const {
    return !viewList.empty() && toasterContainerView && viewList.front()->type == ViewType::INTERRUPTABLE &&
           toasterWantsToShow && toasterWantsToShow();
}

BaseView* ScenesManager::FindView(const std::string& name) const {
    for (BaseView* view : viewList)
        if (view->Name() == name) return view;
    return nullptr;
}

void ScenesManager::PopUp(std::vector<BaseView*>& array, std::size_t index) {
    if (index >= array.size()) return;
    std::rotate(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(index),
                array.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

void ScenesManager::PopDown(std::vector<BaseView*>& array, std::size_t index) {
    if (index >= array.size()) return;
    // Moves the entry at index to the end and closes the gap: index 1 of [A, B, C, D] gives [A, C,
    // D, B].
    std::rotate(array.begin() + static_cast<std::ptrdiff_t>(index), array.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                array.end());
}

// Callers must make sure the list is not empty.
void ScenesManager::TopControllerChanged() {
    BaseView* front = viewList.front();
    front->WillAppear();
    if (onViewChanged) onViewChanged(*front);
    // This can re-enter SetScene and this method. The nesting stops once the front view is not
    // INTERRUPTABLE or toasterWantsToShow answers false.
    TryShowToaster();
}

}  // namespace zq
