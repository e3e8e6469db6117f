#pragma once
// MainMenuView: the home screen between rounds: the player's card, the nickname field, the
// game-mode choice, a waving preview of the worn look that swipes through the skins, a
// rotating advice line, the event text with links, and the buttons to play, sign in and open
// the other screens. The controller reads the game mode and the nickname from it.
//
// On a desktop it also has a Quit button and a quit question (Escape), starts the round on
// Enter, and its widgets are in keyboard order: play, sign in, name, mode, the skin arrows,
// the side column, quit, the profile. The side column (settings, leaders, store, ...) grows
// by AddMenuButton: each new button goes under the last.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/FrameLoop.h"
#include "shell/BaseOverlayView.h"
#include "shell/GameTypes.h"
#include "shell/Scheduler.h"

namespace zq {

class AssetsManager;
class AvatarStorage;
class Button;
class CanvasGroup;
class Dropdown;
class IGameApp;
class Image;
class Label;
class PropertyManager;
class Slider;
class TextInput;
class LogoView;
class Node;
class WavingWormView;

class MainMenuView final : public BaseOverlayView {
public:
    static constexpr const char* TWEEN_SUBJECT = "MainMenuView";

    // What the player's card shows; the scene fills it from the user session.
    struct Card {
        bool signedIn = false;
        std::string username;
        std::int64_t coins = 0;
        std::int32_t expOnLevel = 0;
        std::int32_t expToNext = 0;
        std::int32_t level = 1;
        std::string nickname;
        std::string avatarUrl;
        // The account's worn items: skin, eyes, mouth, glasses, hat.
        std::int16_t skinId = 0, eyesId = 0, mouthId = 0, glassesId = 0, hatId = 0;
    };

    MainMenuView(IGameApp& gameApp, PropertyManager& propertyManager, AssetsManager& assetsManager, FrameLoop& loop);
    ~MainMenuView() override;

    // Screens the buttons open; null until they exist (the button then only plays its cue).
    BaseView* loginView = nullptr;
    BaseView* settingsView = nullptr;
    BaseView* profileView = nullptr;
    BaseView* leadersView = nullptr;
    BaseView* storeView = nullptr;
    BaseView* skinsView = nullptr;
    // The players' pictures; without it the card keeps the guest avatar.
    AvatarStorage* avatarStorage = nullptr;
    // Ends the program (the Quit button, a yes to the quit question); empty: no Quit button.
    std::function<void()> onQuit;

    // A button at the foot of the side column; before Init it is built with the screen.
    // `signedInOnly` buttons show for signed-in players only (as leaders and store do).
    void AddMenuButton(const std::string& name, const std::string& captionKey, std::function<void()> onClick,
                       bool signedInOnly = false);
    Button* MenuButton(const std::string& name) const;

    // The desktop keys: Escape asks to quit (or takes the question back), Enter plays (or,
    // while the question is shown, quits).
    void EscapePressed();
    void EnterPressed();
    bool IsAskingToQuit() const;
    // Where keyboard navigation runs: the question while it is shown, else the whole screen.
    Node* NavigationRoot() const;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    std::string GetNickname() const;
    GameMode GetGameMode() const;
    // The user-updated listeners: the look first, then the card.
    void OnUserUpdated(const Card& card);

    void ButtonUserPlayClick();
    void ButtonGuestPlayClick();
    void ButtonLoginClick();
    void ButtonSettingsClick();
    void ButtonProfileClick();
    void ButtonLeadersClick();
    void ButtonStoreClick();
    void WormViewClick();
    void SkinViewPrevClick();
    void SkinViewNextClick();
    void GameModeClick();
    void ButtonQuitClick();
    void AskToQuit();
    void CloseQuitQuestion();

    WavingWormView& Preview() { return *mainWavingWormView; }
    Label* AdviceText() const { return adviceText; }
    Label* EventText() const { return eventText; }
    LogoView& Logo() { return *logoView_; }

private:
    void Build();
    void StartAdviceRotation();
    void ApplyLook(const Card& card);
    void ApplyCard(const Card& card);
    void Open(BaseView* view);
    bool IsActive() const;
    struct MenuEntry {
        std::string name, captionKey;
        std::function<void()> onClick;
        bool signedInOnly = false;
        Button* button = nullptr;
    };
    void BuildMenuButton(MenuEntry& entry);
    void BuildQuitQuestion(Node* root);
    void LayoutSideColumn();

    IGameApp& gameApp;
    PropertyManager& propertyManager;
    AssetsManager& assetsManager;
    FrameLoop& loop_;
    bool signedIn_ = false;
    // Counts card updates: a picture that arrives for an older card is not shown.
    int cardGeneration_ = 0;

    CanvasGroup* canvasGroup = nullptr;
    std::unique_ptr<WavingWormView> mainWavingWormView;
    std::unique_ptr<LogoView> logoView_;
    CanvasGroup* panelCoinsCanvasGroup = nullptr;
    Button* buttonUserPlay = nullptr;
    Button* buttonGuestPlay = nullptr;
    Button* buttonLogin = nullptr;
    Button* buttonSettings = nullptr;
    Button* buttonLeaders = nullptr;
    Button* buttonStore = nullptr;
    Button* buttonProfile = nullptr;
    Button* buttonQuit_ = nullptr;
    Button* buttonPrev_ = nullptr;
    Button* buttonNext_ = nullptr;
    std::vector<Button*> sideColumn_;
    std::vector<MenuEntry> menuEntries_;
    Node* quitQuestion_ = nullptr;
    Button* buttonQuitYes_ = nullptr;
    Button* buttonQuitNo_ = nullptr;
    Label* eventText = nullptr;
    Label* username = nullptr;
    Label* coins = nullptr;
    Label* experienceText = nullptr;
    Label* level = nullptr;
    Label* adviceText = nullptr;
    Image* avatar = nullptr;
    Slider* experienceSlider = nullptr;
    TextInput* nickname = nullptr;
    Dropdown* gameMode = nullptr;
    std::vector<TaskHandle> adviceTasks_;
    FrameLoop::Registration update_;
};

}  // namespace zq
