#pragma once
// ReplaysView: the kept rounds, newest first (date, mode, duration, score, rank), each to watch
// or to keep beyond the limit; and the playback of one, over which it shows where the round is,
// its speed and whom the camera follows. Keys while watching: Space pauses, Up and Down change
// the speed (0.25x to 8x), Left and Right seek ten seconds, Page Down steps a frame, Tab follows
// the next worm and Home the own one; a click on a worm follows it, a drag moves a free camera,
// a click on the bar seeks there.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoLibrary.h"
#include "screens/ReplayScene.h"
#include "shell/BaseView.h"

namespace zq {

class Button;
class IGameApp;
class Image;
class Label;
class Node;
class Renderer;

class ReplaysView final : public BaseView {
public:
    static constexpr int MAX_ROWS = 8;
    static constexpr double SEEK_STEP_SEC = 10.0;

    ReplaysView(IGameApp& app, std::filesystem::path demoDir, int kept, ReplayScene::Shared shared);
    ~ReplaysView() override;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    // Reads the folder again.
    void Refresh();
    // Starts watching a demo of the list; false (and a message shown) when it cannot be played.
    bool Watch(const std::filesystem::path& demo);
    void StopWatching();
    bool IsWatching() const { return scene_ != nullptr; }
    ReplayScene* Scene() { return scene_.get(); }
    // Per app frame while shown: the playback's keys and pointer, then its frames.
    void Update(double deltaSec);
    // The watched round's world and HUD (before the UI is drawn over it).
    void Render(Renderer& renderer);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& RowText(int i) const { return rows_[static_cast<std::size_t>(i)].text; }

private:
    struct Row {
        std::filesystem::path path;
        std::string text;
        bool marked = false;
        Node* node = nullptr;
        Button* keep = nullptr;
    };
    void BuildRows();
    void UpdateStatus();
    std::string Describe(const std::filesystem::path& path, const Demo& demo) const;

    IGameApp& app_;
    DemoLibrary library_;
    ReplayScene::Shared shared_;
    std::unique_ptr<ReplayScene> scene_;
    std::vector<Row> rows_;
    Node* listNode_ = nullptr;
    Node* rowsNode_ = nullptr;
    Label* emptyText_ = nullptr;
    Label* messageText_ = nullptr;
    Node* playbackNode_ = nullptr;
    Label* statusText_ = nullptr;
    Node* barNode_ = nullptr;
    Image* barFill_ = nullptr;
    bool dragging_ = false;
    bool dragMoved_ = false;
    Vector2 dragLast_{};
};

}  // namespace zq
