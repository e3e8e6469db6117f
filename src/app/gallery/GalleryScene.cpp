/*
 * Builds the gallery screen as a tree of nodes under the canvas root and reports what the user
 * does in a status line. The constructor does nearly all the work: it draws two white textures,
 * hangs a safe-area node on the root and fills six panels laid out as a 3 x 2 grid. Panel and
 * AddLabel supply the common parts, while Row and BottomRow place strips inside a panel. Widget
 * listeners capture the scene and end in SetStatus, so the scene must stay at its address while
 * widgets can fire. ShowcaseStates uses node pointers saved during construction.
 */
#include "GalleryScene.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Dropdown.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/ScrollRect.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/TextInput.h"
#include "shell/SafeAreaFitter.h"
#include "shell/Toggle.h"
#include "shell/Tweener.h"

namespace zq {

namespace {

// White shapes with soft edges; images tint them.
std::shared_ptr<Texture> RoundedRectTexture(int size, float radius) {
    // Each pixel centre is clamped into the rectangle left after cutting `radius` off every side,
    // and its distance to that point decides the alpha. With size 48 and radius 14, the corner
    // pixel lies about 19.1 from (14, 14) and gets alpha 0, while a pixel halfway along an edge
    // lies 13.5 away and gets 1. The radius must not exceed half the size, or std::clamp would
    // receive a lower bound above its upper one.
    auto t = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float cx = std::clamp(px, radius, static_cast<float>(size) - radius);
            float cy = std::clamp(py, radius, static_cast<float>(size) - radius);
            float d = std::hypot(px - cx, py - cy);
            // The half-pixel shift puts the one-pixel alpha ramp across the outline: a distance
            // equal to the radius gives 0.5, half a pixel further in gives 1, and half a pixel
            // further out gives 0.
            float a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            t->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255.0f)});
        }
    }
    t->Apply();
    return t;
}

// A strip across the panel's width (less `inset` on each side), `top` units below its top edge.
void Row(Node* n, float top, float height, float inset = 20.0f) {
    // Both anchors sit on the top edge, so the width follows the parent and sizeDelta.x is a
    // correction to it: a 400-unit panel with inset 20 gives a strip 360 wide. The y axis points
    // up, hence the minus before `top`.
    RectTransform& r = n->Rect();
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.sizeDelta = {-2 * inset, height};
    r.anchoredPosition = {0, -top};
}

// The same along the bottom edge.
void BottomRow(Node* n, float bottom, float height, float inset = 20.0f) {
    // Here the pivot is the strip's own lower edge, so `bottom` stays positive and counts upwards
    // to that edge.
    RectTransform& r = n->Rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.pivot = {0.5f, 0};
    r.sizeDelta = {-2 * inset, height};
    r.anchoredPosition = {0, bottom};
}

Color Hex(std::uint32_t rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

}  // namespace

// The canvas and tweener are kept by reference and must outlive the scene. The nodes hang on the
// canvas root, and the scene keeps plain pointers to a few of them, so removing one of those nodes
// elsewhere would leave a dangling pointer here.
GalleryScene::GalleryScene(Canvas& canvas, Tweener& tweener, const Screen& screen) : canvas_(canvas), tweener_(tweener) {
    // The 16-pixel borders enclose the 14-pixel corners, so slicing stretches only the straight
    // middle 16 pixels and the corners keep their shape at any panel size.
    rounded_ = Sprite::FromPixels(RoundedRectTexture(48, 14.0f), 0, 0, 48, 48, 16, 16, 16, 16);
    // A radius of half the size shrinks the inner rectangle to the centre point, which turns the
    // rounded square into a circle.
    circle_ = Sprite::FromTexture(RoundedRectTexture(64, 32.0f));

    // The background hangs on the canvas root instead of the safe-area node, so its colour also
    // fills the strips that the insets cut off.
    Node* bg = canvas_.Root().CreateChild("Background");
    bg->Rect().SetStretch();
    bg->AddComponent<Image>()->color = Hex(0x1b1e2b);
    // Everything else keeps inside the safe area (try --safe-area 120,0,0,0 for a notch).
    Node* safe = canvas_.Root().CreateChild("Safe area");
    safe->Rect().SetStretch();
    safe->AddComponent<SafeAreaFitter>(screen);
    Node& root = *safe;

    Node* title = root.CreateChild("Title");
    title->Rect().anchorMin = {0, 1};
    title->Rect().anchorMax = {1, 1};
    title->Rect().pivot = {0.5f, 1};
    title->Rect().sizeDelta = {-40, 50};
    // The title covers 8 to 58 units below the top edge. Panels of the upper row start at 62, so a
    // taller title also needs a new offset in Panel.
    title->Rect().anchoredPosition = {0, -8};
    auto* tl = title->AddComponent<Label>();
    tl->text = "<b>Zelquin UI gallery</b>  every widget of the toolkit";
    tl->fontSize = 28;
    tl->alignment = Label::Alignment::MIDDLE_LEFT;
    tl->color = Hex(0xf2f4ff);

    // ---- Labels
    Node* labels = Panel(&root, "Labels", 0, 0, "Labels");
    Label* plain = AddLabel(labels, "Plain", "Plain label, left aligned", 20);
    // The strips in this panel follow each other by hand-set numbers: 40 to 70, 70 to 120, 122 to
    // 188, 192 to 222 and 224 to 248. Making one taller means moving those after it.
    Row(&plain->node(), 40, 30);
    plain->alignment = Label::Alignment::MIDDLE_LEFT;
    Label* wrapped = AddLabel(labels, "Wrapped",
                              "A longer text wraps at the width of its rectangle and keeps its words whole.", 18);
    Row(&wrapped->node(), 70, 50);
    wrapped->alignment = Label::Alignment::UPPER_LEFT;
    Label* cyr = AddLabel(labels, "Cyrillic", "Съешь же ещё этих мягких французских булок, да выпей чаю. Ґанок, їжак.", 18);
    Row(&cyr->node(), 122, 66);
    cyr->alignment = Label::Alignment::UPPER_LEFT;
    cyr->color = Hex(0xffe27a);
    Label* rich = AddLabel(labels, "Rich", "Read the <u><link=\"rules\">terms of play</link></u> now, <b>bold</b> too.", 18);
    Row(&rich->node(), 192, 30);
    rich->alignment = Label::Alignment::MIDDLE_LEFT;
    // AddLabel switches pointer hits off; a label with a link needs them back on to receive the
    // tap.
    rich->raycastTarget = true;
    rich->onLinkClicked.AddListener([this](const std::string& a) { SetStatus("link tapped: " + a); });
    Label* right = AddLabel(labels, "Right", "right aligned", 16);
    Row(&right->node(), 224, 24);
    right->alignment = Label::Alignment::MIDDLE_RIGHT;
    right->color = Hex(0x9aa3c7);

    // ---- Buttons
    Node* buttons = Panel(&root, "Buttons", 1, 0, "Buttons");
    const char* names[3] = {"Play", "Pressed", "Disabled"};
    for (int i = 0; i < 3; ++i) {
        Node* b = buttons->CreateChild(std::string("Button ") + names[i]);
        // Tops at 48, 104 and 160 with a height of 48 leave gaps of 8 units.
        Row(b, 48 + 56.0f * static_cast<float>(i), 48, 50);
        auto* img = b->AddComponent<Image>();
        img->sprite = rounded_;
        img->type = Image::Type::Sliced;
        img->color = i == 2 ? Hex(0x6b7080) : Hex(0x3d7cf0);
        auto* btn = b->AddComponent<Button>();
        btn->targetGraphic = img;
        btn->interactable = i != 2;
        // The listener runs long after the constructor has returned, so it holds its own copy of
        // the name; a reference to this loop's variables would dangle.
        std::string n = names[i];
        btn->onClick.AddListener([this, n] { SetStatus("clicked: " + n); });
        Node* cap = b->CreateChild("Caption");
        cap->Rect().SetStretch();
        auto* l = cap->AddComponent<Label>();
        l->text = names[i];
        l->fontSize = 22;
        l->bold = true;
        // The caption covers the whole button. With hits off, a press goes to the image beneath it
        // and not to the text.
        l->raycastTarget = false;
        // Kept for PressedButton(), from which the application takes the point where it feeds a
        // held mouse press.
        if (i == 1) pressedButton_ = b;
    }
    Label* bnote = AddLabel(buttons, "Note", "normal · pressed tint · not interactable", 15);
    BottomRow(&bnote->node(), 12, 24);
    bnote->color = Hex(0x9aa3c7);

    // ---- Sliders and fills
    Node* sliders = Panel(&root, "Sliders", 2, 0, "Sliders and fills");
    // The first pass makes a draggable slider with a handle, the second a read-only progress bar
    // from the same parts without one. Captions sit at 46 and 112, their bars at 72 and 138, so
    // the 66-unit step must stay the same in both Row calls.
    for (int i = 0; i < 2; ++i) {
        Node* s = sliders->CreateChild(i == 0 ? "Slider" : "Experience");
        Row(s, 72 + 66.0f * static_cast<float>(i), 24, 30);
        auto* track = s->AddComponent<Image>();
        track->sprite = rounded_;
        track->type = Image::Type::Sliced;
        // Two unscaled 16-unit borders would need 32 units of height, more than the 24 of this
        // track. At 0.7 they take 22.4 together and fit.
        track->borderScale = 0.7f;
        track->color = Hex(0x2c3147);
        Node* fill = s->CreateChild("Fill");
        fill->Rect().anchorMin = {0, 0};
        fill->Rect().anchorMax = {0.5f, 1};
        // With a zero sizeDelta the fill's size comes from its anchors alone, as a share of the
        // track.
        fill->Rect().sizeDelta = {0, 0};
        auto* fi = fill->AddComponent<Image>();
        fi->sprite = rounded_;
        fi->type = Image::Type::Sliced;
        fi->borderScale = 0.7f;
        fi->color = i == 0 ? Hex(0x46c98b) : Hex(0xffb547);
        fi->raycastTarget = false;
        auto* sl = s->AddComponent<Slider>();
        sl->fillRect = &fill->Rect();
        if (i == 0) {
            Node* handle = s->CreateChild("Handle");
            handle->Rect().anchorMin = {0.5f, 0.5f};
            handle->Rect().anchorMax = {0.5f, 0.5f};
            handle->Rect().sizeDelta = {36, 36};
            auto* hi = handle->AddComponent<Image>();
            hi->sprite = circle_;
            hi->color = Hex(0xf2f4ff);
            sl->handleRect = &handle->Rect();
            sl->targetGraphic = hi;
            // The starting value is set before the listener is attached, so building the scene
            // reports no slider event.
            sl->SetValueWithoutNotify(0.35f);
            // std::to_string writes six decimals, and the first four characters keep two of them:
            // 0.35 becomes "0.350000" and is shown as "0.35".
            sl->onValueChanged.AddListener([this](float v) { SetStatus("slider: " + std::to_string(v).substr(0, 4)); });
        } else {
            sl->interactable = false;
            // The caption below states 70 / 100 as fixed text, so change the two together.
            sl->SetValueWithoutNotify(0.7f);
        }
        Label* cap = AddLabel(sliders, "Caption", i == 0 ? "Slider (drag it)" : "Experience 70 / 100 (not interactive)", 15);
        Row(&cap->node(), 46 + 66.0f * static_cast<float>(i), 20, 30);
        cap->alignment = Label::Alignment::MIDDLE_LEFT;
        cap->color = Hex(0x9aa3c7);
    }
    for (int i = 0; i < 2; ++i) {
        Node* f = sliders->CreateChild("Fill bar");
        // The bars stand 52 and 22 units above the panel's bottom edge and are 18 high, which
        // leaves 12 units between them.
        BottomRow(f, 52 - 30.0f * static_cast<float>(i), 18, 30);
        auto* back = f->AddComponent<Image>();
        back->color = Hex(0x2c3147);
        Node* bar = f->CreateChild("Bar");
        bar->Rect().SetStretch();
        auto* bi = bar->AddComponent<Image>();
        bi->type = Image::Type::Filled;
        bi->fillMethod = Image::FillMethod::Horizontal;
        bi->fillOrigin = i;
        bi->fillAmount = i == 0 ? 0.62f : 0.3f;
        bi->color = i == 0 ? Hex(0x7a5cff) : Hex(0xff5c8a);
    }

    // ---- Drop-down and text input
    Node* inputs = Panel(&root, "Inputs", 0, 1, "Drop-down and text input");
    Node* dd = inputs->CreateChild("Game mode");
    // The drop-down ends at 45% of the panel and the text fields begin at 47%. In a panel 400 wide
    // it runs from 20 to 180, and the fields run from 188 to 380.
    dd->Rect().anchorMin = {0, 1};
    dd->Rect().anchorMax = {0.45f, 1};
    dd->Rect().pivot = {0, 1};
    dd->Rect().sizeDelta = {-20, 48};
    dd->Rect().anchoredPosition = {20, -50};
    auto* ddi = dd->AddComponent<Image>();
    ddi->sprite = rounded_;
    ddi->type = Image::Type::Sliced;
    ddi->color = Hex(0x2c3147);
    Node* ddCap = dd->CreateChild("Caption");
    // The 40 units kept free on the right hold the 30-unit arrow, so a long option name does not
    // run under it.
    ddCap->Rect().SetStretch(16, 0, 40, 0);
    auto* ddl = ddCap->AddComponent<Label>();
    ddl->fontSize = 20;
    ddl->alignment = Label::Alignment::MIDDLE_LEFT;
    ddl->raycastTarget = false;
    ddl->wrap = false;
    Node* arrow = dd->CreateChild("Arrow");
    arrow->Rect().SetFixed({1, 0.5f}, {30, 30}, {-22, 0});
    auto* al = arrow->AddComponent<Label>();
    al->text = "▼";
    al->fontSize = 16;
    al->raycastTarget = false;
    auto* ddc = dd->AddComponent<Dropdown>();
    ddc->targetGraphic = ddi;
    ddc->captionText = ddl;
    ddc->AddOptions({"Arena", "Two teams", "Практика"});
    Label* hint = AddLabel(inputs, "Hint", "A press on the drop-down opens its list over everything; a press on a field focuses it for typing (IME too).", 15);
    BottomRow(&hint->node(), 12, 60);
    hint->alignment = Label::Alignment::LOWER_LEFT;
    hint->color = Hex(0x9aa3c7);
    ddc->onValueChanged.AddListener([this](int v) { SetStatus("drop-down: option " + std::to_string(v)); });
    // The node is stored, not the component; ShowcaseStates looks the Dropdown up again when it
    // needs it.
    dropdown_ = dd;

    for (int i = 0; i < 2; ++i) {
        Node* field = inputs->CreateChild(i == 0 ? "Nickname" : "Filled field");
        field->Rect().anchorMin = {0.47f, 1};
        field->Rect().anchorMax = {1, 1};
        field->Rect().pivot = {1, 1};
        field->Rect().sizeDelta = {-20, 48};
        // Fields start 50 and 112 units below the panel's top edge; at a height of 48 the gap is
        // 14.
        field->Rect().anchoredPosition = {-20, -50 - 62.0f * static_cast<float>(i)};
        auto* fi = field->AddComponent<Image>();
        fi->sprite = rounded_;
        fi->type = Image::Type::Sliced;
        fi->color = Hex(0x0f111a);
        // Clips the child labels to the field, so text longer than the box does not spill over its
        // neighbours.
        field->AddComponent<RectMask>();
        Node* ph = field->CreateChild("Placeholder");
        ph->Rect().SetStretch(16, 0, 16, 0);
        auto* phl = ph->AddComponent<Label>();
        phl->text = "Nickname";
        phl->fontSize = 20;
        phl->alignment = Label::Alignment::MIDDLE_LEFT;
        phl->color = Hex(0x6b7080);
        phl->raycastTarget = false;
        Node* tx = field->CreateChild("Text");
        // Same insets as the placeholder, so typed text begins exactly where the hint stood.
        tx->Rect().SetStretch(16, 0, 16, 0);
        auto* txl = tx->AddComponent<Label>();
        txl->fontSize = 20;
        txl->alignment = Label::Alignment::MIDDLE_LEFT;
        txl->raycastTarget = false;
        auto* ti = field->AddComponent<TextInput>();
        ti->textComponent = txl;
        ti->placeholder = phl;
        ti->targetGraphic = fi;
        ti->characterLimit = 24;
        if (i == 1) {
            // The preset has 14 characters, within the limit of 24 set above. It goes in before
            // the onEndEdit listener exists, and this filled field is the one ShowcaseStates
            // focuses.
            ti->SetTextWithoutNotify("Змейка Zelquin");
            focusField_ = field;
        }
        ti->onEndEdit.AddListener([this](const std::string& t) { SetStatus("text entered: " + t); });
    }

    // ---- Toggles
    Node* toggles = Panel(&root, "Toggles", 1, 1, "Toggles");
    const char* tnames[3] = {"Show player names", "Music", "Haptics"};
    for (int i = 0; i < 3; ++i) {
        Node* row = toggles->CreateChild(tnames[i]);
        Row(row, 52 + 66.0f * static_cast<float>(i), 48, 30);
        Label* l = AddLabel(row, "Caption", tnames[i], 20);
        // Leaves 140 units on the right: 120 for the toggle and a gap of 20.
        l->node().Rect().SetStretch(0, 0, 140, 0);
        l->alignment = Label::Alignment::MIDDLE_LEFT;
        Node* t = row->CreateChild("Toggle");
        t->Rect().SetFixed({1, 0.5f}, {120, 40}, {0, 0}, {1, 0.5f});
        auto* bgImg = t->AddComponent<Image>();
        bgImg->sprite = rounded_;
        bgImg->type = Image::Type::Sliced;
        bgImg->borderScale = 1.25f;
        Node* knob = t->CreateChild("Checkmark");
        knob->Rect().SetStretch();
        auto* ki = knob->AddComponent<Image>();
        ki->sprite = circle_;
        ki->raycastTarget = false;
        auto* tg = t->AddComponent<Toggle>();
        tg->background = bgImg;
        tg->checkmark = ki;
        tg->colorOn = Hex(0x46c98b);
        tg->colorOff = Hex(0x6b7080);
        tg->targetGraphic = bgImg;
        // Only the middle toggle, "Music", starts off. Images, colours and state are all in place
        // before Awake receives the tweener, and the listener comes last, so the starting state
        // does not appear in the status line.
        tg->SetState(i != 1);
        tg->Awake(&tweener_);
        std::string n = tnames[i];
        tg->onValueChanged.AddListener([this, n](bool on) { SetStatus(n + (on ? ": on" : ": off")); });
    }

    // ---- Groups, transforms, masks
    Node* groups = Panel(&root, "Groups", 2, 1, "Groups, transforms, scrolling");
    Node* faded = groups->CreateChild("Faded group");
    faded->Rect().SetFixed({0, 1}, {170, 90}, {20, -54}, {0, 1});
    // The caption inside repeats this number as text; keep the two equal.
    faded->AddComponent<CanvasGroup>()->alpha = 0.35f;
    auto* fimg = faded->AddComponent<Image>();
    fimg->sprite = rounded_;
    fimg->type = Image::Type::Sliced;
    fimg->color = Hex(0xff5c8a);
    Label* fl = AddLabel(faded, "Caption", "alpha 0.35", 18);
    fl->node().Rect().SetStretch();
    for (int i = 0; i < 2; ++i) {
        Node* r = groups->CreateChild(i == 0 ? "Rotated" : "Scaled");
        // The squares sit at x = 250 and 340, clear of the faded group, which ends at 190. The
        // 90-unit step leaves room for the turned one, whose outline widens from 60 to about 82
        // units.
        r->Rect().SetFixed({0, 1}, {60, 60}, {250.0f + 90.0f * static_cast<float>(i), -100});
        auto* ri = r->AddComponent<Image>();
        ri->sprite = rounded_;
        ri->type = Image::Type::Sliced;
        ri->borderScale = 0.6f;
        ri->color = i == 0 ? Hex(0x3d7cf0) : Hex(0xffb547);
        // The angle is in radians: pi / 6, or 30 degrees. The other square keeps its 60 x 60
        // rectangle but is drawn 78 x 42.
        if (i == 0) r->localRotation = 0.5235988f;
        else r->localScale = {1.3f, 0.7f, 1};
    }
    Node* list = groups->CreateChild("Clipped list");
    BottomRow(list, 16, 130);
    list->AddComponent<Image>()->color = Hex(0x0f111a);
    list->AddComponent<RectMask>();
    Node* content = list->CreateChild("Content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    // Twelve rows at a 40-unit pitch plus 8 make 488 units behind a 130-unit window, so 358 units
    // can be scrolled. The row count is repeated in the array and the loop below and must match in
    // all three.
    content->Rect().sizeDelta = {0, 12 * 40 + 8};
    // The first row lies 6 to 40 units below the content's top, so a shift of 18 leaves 22 of its
    // 34 units visible.
    content->Rect().anchoredPosition = {0, 18};  // scrolled a little: the first row is cut
    list->AddComponent<ScrollRect>()->content = &content->Rect();
    // Rows are cloned from this node, so it must be complete before the loop runs. It stays in the
    // content, inactive and therefore not shown as a thirteenth row.
    Node* rowTemplate = content->CreateChild("Row template");
    rowTemplate->SetActive(false);
    rowTemplate->Rect().anchorMin = {0, 1};
    rowTemplate->Rect().anchorMax = {1, 1};
    rowTemplate->Rect().pivot = {0.5f, 1};
    rowTemplate->Rect().sizeDelta = {-12, 34};
    rowTemplate->AddComponent<Image>()->color = Hex(0x2c3147);
    Label* rl = AddLabel(rowTemplate, "Text", "", 17);
    rl->node().Rect().SetStretch(12, 0, 12, 0);
    rl->alignment = Label::Alignment::MIDDLE_LEFT;
    const char* players[12] = {"1. Aurora  12 840", "2. Борис  9 120", "3. Kestrel  8 400", "4. Ольга  5 002",
                               "5. Quill  4 100",   "6. Zed  3 999",   "7. Марта  3 120",   "8. Pike  2 870",
                               "9. Öda  2 400",     "10. Ярослав  1 990", "11. Nim  1 200", "12. Lux  1 010"};
    for (int i = 0; i < 12; ++i) {
        Node* row = Node::Instantiate(*rowTemplate, content, "Row " + std::to_string(i));
        // The template is inactive, so each clone is switched on explicitly.
        row->SetActive(true);
        row->Rect().anchoredPosition = {0, -6 - 40.0f * static_cast<float>(i)};
        // The lookup goes by name and its result is used unchecked: renaming the template's "Text"
        // label without changing this line would dereference null.
        row->Find("Text")->GetComponent<Label>()->text = players[i];
    }

    // Built last. Until status_ is set, SetStatus does nothing, so an event raised during
    // construction would be dropped. The line is 22 units high and the lower panels start at 28,
    // which leaves 6 between them.
    Node* statusNode = root.CreateChild("Status");
    statusNode->Rect().anchorMin = {0, 0};
    statusNode->Rect().anchorMax = {1, 0};
    statusNode->Rect().pivot = {0.5f, 0};
    statusNode->Rect().sizeDelta = {-40, 22};
    statusNode->Rect().anchoredPosition = {0, 0};
    status_ = statusNode->AddComponent<Label>();
    status_->fontSize = 15;
    status_->alignment = Label::Alignment::MIDDLE_LEFT;
    status_->color = Hex(0x9aa3c7);
    status_->raycastTarget = false;
    SetStatus("ready");
}

Node* GalleryScene::Panel(Node* parent, const std::string& name, int col, int row, const std::string& title) {
    Node* p = parent->CreateChild(name);
    // A cell of a 3 x 2 grid that stretches with the screen, below the title, above the status.
    RectTransform& r = p->Rect();
    // Row 0 is the upper half. Panels keep 20 units from the outer sides and 10 from each inner
    // column line. In a 1280 x 720 safe area, column 0 spans about 20 to 416.7 and column 1 starts
    // at 436.7; the upper row is 290 high, the lower one 324.
    r.anchorMin = {static_cast<float>(col) / 3.0f, row == 0 ? 0.5f : 0.0f};
    r.anchorMax = {static_cast<float>(col + 1) / 3.0f, row == 0 ? 1.0f : 0.5f};
    r.SetOffsetMin({col == 0 ? 20.0f : 10.0f, row == 0 ? 8.0f : 28.0f});
    r.SetOffsetMax({col == 2 ? -20.0f : -10.0f, row == 0 ? -62.0f : -8.0f});
    auto* img = p->AddComponent<Image>();
    img->sprite = rounded_;
    img->type = Image::Type::Sliced;
    img->color = Hex(0x252a3d);
    // The backdrop ignores the pointer; widgets in a panel bring their own hit targets.
    img->raycastTarget = false;
    Label* t = AddLabel(p, "Title", title, 20);
    t->node().Rect().anchorMin = {0, 1};
    t->node().Rect().anchorMax = {1, 1};
    t->node().Rect().pivot = {0, 1};
    t->node().Rect().sizeDelta = {-40, 30};
    // The heading ends 40 units below the panel's top edge, so callers place their first strip at
    // 40 or lower.
    t->node().Rect().anchoredPosition = {20, -10};
    t->alignment = Label::Alignment::MIDDLE_LEFT;
    t->bold = true;
    t->color = Hex(0x8fb4ff);
    return p;
}

// Leaves the rectangle and the alignment at their defaults, so callers set these through the
// returned label and its node(). Pointer hits are off, which keeps captions from taking presses
// meant for the widget under them. The node belongs to the tree, so the returned pointer must not
// be deleted.
Label* GalleryScene::AddLabel(Node* parent, const std::string& name, const std::string& text, float size) {
    Node* n = parent->CreateChild(name);
    auto* l = n->AddComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->color = {0.95f, 0.96f, 1.0f, 1.0f};
    l->raycastTarget = false;
    return l;
}

void GalleryScene::SetStatus(const std::string& text) {
    // Each call replaces the previous text, so only the latest event is visible.
    if (status_) status_->text = "last event: " + text;
}

// The held button is not produced here: App::Showcase feeds that press and runs a frame before
// calling this. A missing node or component skips just its own step.
void GalleryScene::ShowcaseStates(EventSystem& events) {
    if (auto* dd = dropdown_ ? dropdown_->GetComponent<Dropdown>() : nullptr) dd->Show();
    if (auto* ti = focusField_ ? focusField_->GetComponent<TextInput>() : nullptr) events.SetFocus(ti);
}

}  // namespace zq
