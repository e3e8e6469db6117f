#pragma once
// LeadersView: the gateway's leaderboards in one table of up to 100 rows, ordered by level, by
// high score or by head shots and kills. The last ordering chosen is kept for the next visit.
// Rows are made on demand from two templates (bright, dark, alternating) and never destroyed;
// rows beyond the current list are hidden. The table scrolls with the wheel, by dragging, and
// with the arrow, page, Home and End keys.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "account/LeadersJson.h"
#include "runtime/Color.h"
#include "runtime/gfx/Sprite.h"
#include "shell/BasePopupView.h"
#include "shell/Scheduler.h"

namespace zq {

class AvatarStorage;
class Button;
class CanvasGroup;
class GatewayBridgeManager;
class Image;
class Input;
class Label;
class LeadersRowView;
class Node;
class ScrollRect;

class LeadersView final : public BasePopupView {
public:
    struct SortByDescriptor {
        Button* button = nullptr;
        std::string jsonKey;
    };

    static constexpr const char* TWEEN_SUBJECT = "3fa9d6205c7e4b18a0d2e6b4c9f1378d";
    static constexpr std::size_t MAX_ROWS = 100;
    static constexpr float ROW_HEIGHT = 56.0f;
    static constexpr float LOADING_WAIT_SEC = 5.0f;
    static constexpr Color NormalButtonColor{1, 1, 1, 1};
    static constexpr Color PressedButtonColor{0.5f, 0.5f, 0.5f, 1};

    LeadersView() : BasePopupView("LeadersView", ViewType::INTERRUPTABLE) {}

    GatewayBridgeManager* gatewayBridgeManager = nullptr;
    AvatarStorage* avatarStorage = nullptr;
    // Keys for scrolling; none: the keyboard does not scroll.
    const Input* input = nullptr;
    // Shown in a row until its leader's picture arrives.
    std::shared_ptr<const Sprite> guestAvatar;
    // The gateway-down screen, shown when the gateway cannot be reached.
    BaseView* errorGatewayDownView = nullptr;

    SortByDescriptor LEVEL{nullptr, "byLevel"};
    SortByDescriptor HIGHSCORE{nullptr, "byHighScore"};
    SortByDescriptor KILLS{nullptr, "byKillsAndHeadShots"};
    const SortByDescriptor* currentSortByDescriptor = nullptr;
    LeadersJson leadersJson;

    Node* rowsContainer = nullptr;
    Node* brightRow = nullptr;
    Node* darkRow = nullptr;
    ScrollRect* scrollRect = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void LevelClick();
    void HighscoreClick();
    void KillsClick();
    void SetLeadersSortBy(const SortByDescriptor& sortBy);

    // The row views made so far, in table order.
    const std::vector<LeadersRowView*>& Rows() const { return rows_; }

private:
    void Build();
    Node* MakeRowTemplate(Node* parent, const std::string& name, Color color);
    const std::vector<LeadersJson::Row>& ListOf(const SortByDescriptor& sortBy) const;
    void AddRow();
    void ScrollWithKeys();

    CanvasGroup* canvasGroup_ = nullptr;
    Label* headerPlace_ = nullptr;
    Label* headerName_ = nullptr;
    Label* headerLevel_ = nullptr;
    Label* headerHighScore_ = nullptr;
    Label* headerHeadShotsKills_ = nullptr;
    std::vector<LeadersRowView*> rows_;
    TaskHandle keysTask_;
};

}  // namespace zq
