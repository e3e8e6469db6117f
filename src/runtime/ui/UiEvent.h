#pragma once
// A list of listeners for one widget event (a click, a new value). Listeners may add or remove
// listeners, or destroy the widget, while the event is being raised. Copying (cloning a widget)
// gives an empty list: listeners are bound in code to one instance, never to its clones.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zq {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    // Returns an id for RemoveListener.
    std::uint32_t AddListener(Listener f) {
        listeners_->push_back({++lastId_, std::move(f)});
        return lastId_;
    }
    void RemoveListener(std::uint32_t id) {
        std::erase_if(*listeners_, [id](const auto& e) { return e.first == id; });
    }
    void RemoveAllListeners() { listeners_->clear(); }
    bool HasListeners() const { return !listeners_->empty(); }

    void Invoke(Args... args) const {
        // A copy: a listener may change the list, or delete the owner (the shared list survives).
        auto keep = listeners_;
        auto snapshot = *keep;
        for (auto& [id, f] : snapshot) {
            if (f) f(args...);
        }
    }

private:
    std::shared_ptr<std::vector<std::pair<std::uint32_t, Listener>>> listeners_ =
        std::make_shared<std::vector<std::pair<std::uint32_t, Listener>>>();
    std::uint32_t lastId_ = 0;
};

}  // namespace zq
