#pragma once
// UiKit: the look shared by every screen: the palette, soft rounded shapes, and builders for
// the few element kinds the screens are made of (panels, labels, buttons, text fields). Screens
// build their layouts once at start-up with these, so they all look like one game.
#include <memory>
#include <string>

#include "runtime/Color.h"
#include "runtime/Vector2.h"
#include "runtime/ui/Label.h"

namespace zq {

class Button;
class Image;
class Node;
class TextInput;
struct Sprite;

class UiKit {
public:
    // Palette.
    static Color Hex(std::uint32_t rgb, float alpha = 1.0f);
    static Color PanelColor() { return Hex(0x1f2438, 0.94f); }
    static Color AccentColor() { return Hex(0x3d7cf0); }
    static Color PlayColor() { return Hex(0x2fbf71); }
    static Color WarnColor() { return Hex(0xff6b5c); }
    static Color TextColor() { return Hex(0xf2f4ff); }
    static Color DimTextColor() { return Hex(0x9aa3c7); }

    // White shapes with soft edges, tinted by the images that show them (shared, built once).
    static std::shared_ptr<Sprite> RoundedSprite();
    static std::shared_ptr<Sprite> CircleSprite();
    // A disc that fades out towards its rim (clouds, glows).
    static std::shared_ptr<Sprite> SoftCircleSprite();

    // A rounded panel stretched over its parent with insets (left, bottom, right, top).
    static Image* Panel(Node* parent, const std::string& name, Color color);
    static Label* Text(Node* parent, const std::string& name, const std::string& text, float size,
                       Label::Alignment alignment = Label::Alignment::MIDDLE_CENTER, Color color = TextColor());
    // A rounded button with a caption label named "Caption"; the caller places it.
    static Button* MakeButton(Node* parent, const std::string& name, const std::string& caption, Color color,
                              float fontSize = 26.0f);
    static Label* CaptionOf(Button* button);
    // A single-line field with a placeholder.
    static TextInput* Field(Node* parent, const std::string& name, const std::string& placeholder, float fontSize = 24.0f);

    // Placing: a fixed size at an anchor point (pivot at the same point unless given).
    static void Place(Node* node, Vector2 anchor, Vector2 size, Vector2 position = {});
    static void Place(Node* node, Vector2 anchor, Vector2 size, Vector2 position, Vector2 pivot);
};

}  // namespace zq
