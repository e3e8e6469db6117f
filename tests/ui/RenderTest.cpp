// One tiny UI drawn headless: placement with y up, group alpha, masks, text, and the text cache.
#include <gtest/gtest.h>

#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/ui/Canvas.h"
#include "runtime/Input.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/TextInput.h"

namespace zq {
namespace {

Node* Box(Node* parent, const char* name, Rect r, Color c) {
    Node* n = parent->CreateChild(name);
    n->Rect().SetFixed({0, 0}, r.size(), r.min(), {0, 0});
    n->AddComponent<Image>()->color = c;
    return n;
}

TEST(UiRender, TinySceneLandsOnTheRightPixels) {
    SoftwareRenderer renderer(64, 48);
    FontLibrary fonts;
    // Reference half the output: every UI unit is two pixels.
    Canvas canvas({32, 24}, 0.5f);
    canvas.fonts = &fonts;
    Node& root = canvas.Root();
    Box(&root, "bg", {0, 0, 32, 24}, {1, 1, 1, 1});
    Box(&root, "red", {0, 0, 8, 8}, {1, 0, 0, 1});  // bottom-left in UI space
    Node* faded = Box(&root, "blue", {24, 16, 8, 8}, {0, 0, 1, 1});
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Node* mask = Box(&root, "mask", {12, 0, 4, 4}, {0, 1, 0, 1});
    mask->AddComponent<RectMask>();
    Box(mask, "spill", {0, 0, 12, 12}, {0, 0, 0, 1});  // clipped to the mask's 4 x 4
    Node* text = root.CreateChild("text");
    text->Rect().SetFixed({0, 0}, {20, 10}, {2, 10}, {0, 0});
    auto* label = text->AddComponent<Label>();
    label->text = "Жx";
    label->fontSize = 8;
    label->color = {0, 0, 0, 1};

    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0.0f);
    renderer.Present();
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f);

    auto px = [&](int x, int y) { return renderer.PresentedPixel(x, y); };
    EXPECT_EQ(px(2, 45), (Color32{255, 0, 0, 255}));      // red at the bottom-left of the picture
    EXPECT_EQ(px(20, 45), (Color32{255, 255, 255, 255}));  // white beside it
    Color32 blue = px(60, 2);                               // top-right: half blue over white
    EXPECT_NEAR(blue.r, 128, 2);
    EXPECT_NEAR(blue.b, 255, 1);
    EXPECT_EQ(px(28, 44), (Color32{0, 0, 0, 255}));        // inside the mask: the black child
    EXPECT_EQ(px(28, 30), (Color32{255, 255, 255, 255}));  // above it: clipped away
    int dark = 0;  // some glyph pixels inside the label's box (pixels 4..44 x 8..28)
    for (int y = 8; y < 28; ++y)
        for (int x = 4; x < 44; ++x) dark += px(x, y).r < 128 ? 1 : 0;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(label->LineCount(), 1);

    // The text is rasterised once: a colour change is only a tint, new text renders again.
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0.1f);
    const auto uploads = renderer.UploadCount();
    label->color = {1, 0, 0, 1};
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0.2f);
    EXPECT_EQ(renderer.UploadCount(), uploads);
    label->text = "Жy";
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0.3f);
    EXPECT_EQ(renderer.UploadCount(), uploads + 1);
}

TEST(UiRender, SlicedSpritesKeepTheirCornersAndBorrowedTexturesDraw) {
    // A 4 x 4 texture: a red 1-pixel border around a green middle.
    Texture atlas(4, 4);
    atlas.Fill({255, 0, 0, 255});
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) atlas.SetPixel(x, y, {0, 255, 0, 255});
    atlas.SetBilinear(false);
    auto keep = std::make_shared<int>(7);
    auto sprite = Sprite::Borrow(&atlas, {0, 0, 1, 1}, keep);
    sprite->border[0] = sprite->border[1] = sprite->border[2] = sprite->border[3] = 1;
    EXPECT_EQ(keep.use_count(), 2);  // the sprite holds the texture's owner

    SoftwareRenderer renderer(40, 40);
    Canvas canvas({40, 40}, 0);
    Node* n = canvas.Root().CreateChild("sliced");
    n->Rect().SetFixed({0, 0}, {40, 40}, {0, 0}, {0, 0});
    auto* img = n->AddComponent<Image>();
    img->sprite = sprite;
    img->type = Image::Type::Sliced;
    img->borderScale = 4;  // the 1-pixel border shows 4 pixels wide
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0);
    renderer.Present();
    EXPECT_EQ(renderer.PresentedPixel(1, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(renderer.PresentedPixel(2, 20), (Color32{255, 0, 0, 255}));   // left edge strip
    EXPECT_EQ(renderer.PresentedPixel(20, 20), (Color32{0, 255, 0, 255}));  // stretched middle
    EXPECT_EQ(renderer.PresentedPixel(6, 6), (Color32{0, 255, 0, 255}));    // just inside the corner
}

TEST(UiRender, WrappingAndLinkBoxes) {
    SoftwareRenderer renderer(400, 200);
    FontLibrary fonts;
    Canvas canvas({400, 200}, 0);
    canvas.fonts = &fonts;
    Node* n = canvas.Root().CreateChild("label");
    n->Rect().SetFixed({0, 0}, {120, 200}, {0, 0}, {0, 0});
    auto* label = n->AddComponent<Label>();
    label->fontSize = 16;
    label->alignment = Label::Alignment::UPPER_LEFT;
    label->text = "Tap <link=\"first\">here</link> or on the much longer <link=\"second\">second link</link>";
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0);
    EXPECT_GT(label->LineCount(), 1);
    EXPECT_LE(label->RenderedSize().x, 120.0f);
    // The first word's line is at the top of the box; "here" follows "Tap ".
    float lineH = static_cast<float>(fonts.LineHeight(16));
    float tapW = fonts.Measure(16, false, "Tap ").x;
    auto at = label->LinkAt({tapW + 3, 200 - lineH * 0.5f});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, "first");
    EXPECT_FALSE(label->LinkAt({1, 200 - lineH * 0.5f}).has_value());  // on "Tap"
    // A tap on the link reaches the label through the event system; a tap beside it does not.
    Input input;
    EventSystem events(canvas, input);
    std::vector<std::string> followed;
    label->onLinkClicked.AddListener([&](const std::string& a) { followed.push_back(a); });
    for (Vector2 p : {Vector2{tapW + 3, 200 - lineH * 0.5f}, Vector2{1, 200 - lineH * 0.5f}}) {
        input.BeginFrame();
        input.FeedTouchDown(5, p);
        input.FeedTouchUp(5, p);
        events.Process(0, 0.016f);
    }
    EXPECT_EQ(followed, std::vector<std::string>{"first"});
    // A single word wider than the box is broken rather than spilling out.
    label->text = "Ааааааааааааааааааааааааааааааааа";
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0);
    EXPECT_GT(label->LineCount(), 1);
    EXPECT_LE(label->RenderedSize().x, 120.0f);
    // A text far taller than any texture is cut at the texture limit instead of failing.
    label->text = std::string(3000, '\n') + "end";
    renderer.BeginFrame({0, 0, 0, 1});
    canvas.Draw(renderer, 0);
    EXPECT_LE(label->RenderedSize().y, 16384.0f);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(UiRender, LongTextSlidesToKeepTheCaretInTheField) {
    SoftwareRenderer renderer(200, 50);
    FontLibrary fonts;
    Canvas canvas({200, 50}, 0);
    canvas.fonts = &fonts;
    Node* field = canvas.Root().CreateChild("field");
    field->Rect().SetFixed({0, 0}, {80, 30}, {10, 10}, {0, 0});
    field->AddComponent<RectMask>();
    Node* text = field->CreateChild("text");
    text->Rect().SetStretch(4, 0, 4, 0);
    auto* label = text->AddComponent<Label>();
    label->fontSize = 16;
    label->alignment = Label::Alignment::MIDDLE_LEFT;
    auto* ti = field->AddComponent<TextInput>();
    ti->textComponent = label;
    ti->SetTextWithoutNotify("a nickname far wider than the field");
    Input input;
    EventSystem events(canvas, input);
    auto frame = [&] {
        renderer.BeginFrame({0, 0, 0, 1});
        canvas.Draw(renderer, 0);
    };
    frame();
    const float base = text->Rect().anchoredPosition.x;
    events.SetFocus(ti);  // the caret goes to the end
    frame();
    frame();
    const float slid = text->Rect().anchoredPosition.x;
    EXPECT_LT(slid, base - 100.0f);
    // The caret's place on screen lies inside the field.
    Vector2 caret = text->LocalToWorld().Apply({label->CaretLocalX(ti->Text().size()), 0});
    EXPECT_GE(caret.x, 10.0f);
    EXPECT_LE(caret.x, 90.0f);
    events.SetFocus(nullptr);
    frame();
    EXPECT_EQ(text->Rect().anchoredPosition.x, base);  // the start shows again
}

}  // namespace
}  // namespace zq
