#pragma once
// ProfileView: the signed-in player's card (avatar, name, level and experience) and statistics
// (high score, longest survival, kills, head shots, games played, time played, registration
// date), read from the user session each time it appears.
#include <memory>
#include <string>

#include "runtime/gfx/Sprite.h"
#include "shell/BasePopupView.h"

namespace zq {

class AvatarStorage;
class CanvasGroup;
class Image;
class Label;
class Slider;
class UserManager;

class ProfileView final : public BasePopupView {
public:
    static constexpr const char* TWEEN_SUBJECT = "c47f02b9e6d1438a8f5b3d90a1e7c265";

    ProfileView() : BasePopupView("ProfileView", ViewType::INTERRUPTABLE) {}

    UserManager* userManager = nullptr;
    AvatarStorage* avatarStorage = nullptr;
    // Shown until the player's own picture arrives.
    std::shared_ptr<const Sprite> guestAvatar;

    // Caption and value labels of the statistics.
    Label* captionHighScore = nullptr;
    Label* captionBestSurvivalTime = nullptr;
    Label* captionKills = nullptr;
    Label* captionHeadShots = nullptr;
    Label* captionGamesPlayed = nullptr;
    Label* captionTotalTimeSpent = nullptr;
    Label* captionRegistrationDate = nullptr;
    Label* textHighScore = nullptr;
    Label* textBestSurvivalTime = nullptr;
    Label* textKills = nullptr;
    Label* textHeadShots = nullptr;
    Label* textGamesPlayed = nullptr;
    Label* textTotalTimeSpent = nullptr;
    Label* textRegistrationDate = nullptr;
    Label* textUsername = nullptr;
    Image* imageAvatar = nullptr;
    Slider* sliderExperience = nullptr;
    Label* textExperience = nullptr;
    Label* textLevel = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

private:
    void Build();
    void Fill();

    CanvasGroup* canvasGroup_ = nullptr;
};

}  // namespace zq
