// The UI model: canvas, graphics (images, texts), controls (buttons, toggles), layout and scrolling.
//
// UI objects are made with GameObject::CreateUI (a RectTransform) under an object carrying a
// Canvas. Drawing order is canvas sortingOrder, then hierarchy order (a later sibling is drawn on
// top). The pointer (primary button or first finger) presses the topmost raycast-target graphic
// under it; the nearest Button/Toggle at or above that graphic gets the press, and a release over
// the same control clicks it if it is interactable. A graphic on top blocks those below even when
// it belongs to no control; inactive objects and disabled graphics block nothing. A press that
// moves more than the drag threshold inside a ScrollRect scrolls instead of clicking.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "platform/graphics.h"
#include "platform/render.h"

namespace hueleaf {

// Listeners called in the order they were added; removing during a call is safe.
template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;
    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.first == id) l.second = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.second = nullptr;
    }
    int listenerCount() const {
        int n = 0;
        for (const auto& l : listeners_) n += l.second ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        // A copy, so listeners may add or remove listeners while being called.
        auto snapshot = listeners_;
        for (auto& l : snapshot)
            if (l.second && IsStillListening(l.first)) l.second(args...);
        std::erase_if(listeners_, [](const auto& l) { return !l.second; });
    }

  private:
    bool IsStillListening(int id) const {
        for (const auto& l : listeners_)
            if (l.first == id) return static_cast<bool>(l.second);
        return false;
    }
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
};

// Scales a reference resolution to the screen. scaleFactor = 2^lerp(log2(W / refW), log2(H / refH),
// matchWidthOrHeight); the canvas rectangle is the screen divided by it.
class Canvas : public Component {
  public:
    Vector2 referenceResolution{1080.0f, 1920.0f};  // canvas units
    float matchWidthOrHeight = 0.0f;                // 0 = match width, 1 = match height
    int sortingOrder = 0;                           // canvases with higher order draw on top

    float scaleFactor() const;
    // The canvas rectangle in canvas units (origin bottom-left).
    Vector2 size() const;
    Component* CloneInto(GameObject& target) const override;
};

// Something drawn by the UI.
class Graphic : public Component {
  public:
    Color color = Color::White();
    bool raycastTarget = true;  // takes part in pointer hits (and blocks those below)

    RectTransform& rectTransform() const;
    Canvas* canvas() const;
};

enum class ImageType {
    Simple,  // the whole sprite
    Filled,  // radial fill: fillAmount of a full turn, clockwise from the top
};

class Image : public Graphic {
  public:
    std::shared_ptr<const Sprite> sprite;  // null: a plain rectangle of `color`
    ImageType type = ImageType::Simple;
    float fillAmount = 1.0f;  // 0..1, used by Filled
    bool preserveAspect = false;

    Component* CloneInto(GameObject& target) const override;
};

class Text : public Graphic {
  public:
    Text() { color = Color::Black(); }
    std::string text;        // UTF-8
    float fontSize = 24.0f;  // canvas units
    TextAlign alignment = TextAlign::Center;
    bool bold = false;

    Component* CloneInto(GameObject& target) const override;
};

// Clips the UI drawn under it (its own graphics and its descendants') to its screen rectangle.
class RectMask2D : public Component {
  public:
    // Negative: every descendant is walked and clipped. Otherwise the mask's descendants draw
    // within their own rectangle grown by this many of their local units on every side, so a
    // descendant whose grown rectangle lies wholly outside the mask is skipped with everything
    // under it (neither drawn nor hit): long scrolled lists cost only their visible items.
    float cullMargin = -1.0f;

    Component* CloneInto(GameObject& target) const override;
};

// A control the pointer can press.
class Selectable : public Component {
  public:
    bool interactable = true;
    // Whether the pointer is pressing it right now.
    bool isPressed() const { return pressed_; }

  private:
    friend class EventSystem;
    bool pressed_ = false;
};

// Times a press held on a control, for a long press: Step() once a frame says true in the one
// frame the press reaches `seconds`; a frame with the control not pressed starts it over.
class PressTimer {
  public:
    explicit PressTimer(float seconds) : seconds_(seconds) {}
    bool Step(const Selectable* control, float deltaTime);
    // Whether the current press (or the one whose release this frame brings) reached its time.
    bool Reached() const { return reached_; }
    void Reset();

  private:
    float seconds_;
    float held_ = 0.0f;
    bool reached_ = false;
};

class Button : public Selectable {
  public:
    Event<> onClick;
    // Clicks it as the pointer would (nothing when not interactable or not active and enabled).
    void Press();
    Component* CloneInto(GameObject& target) const override;
};

class ToggleGroup;

class Toggle : public Selectable {
  public:
    Event<bool> onValueChanged;
    Handle<Graphic> graphic;    // enabled while on, disabled while off
    Handle<ToggleGroup> group;  // at most one toggle of a group is on

    bool isOn() const { return isOn_; }
    // Changes the value; listeners hear about a change.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    // What a click does: turn it on (or off, unless its group forbids switching off).
    void Press();
    void OnEnable() override;
    Component* CloneInto(GameObject& target) const override;

  private:
    void Apply(bool value, bool notify);
    bool isOn_ = true;
};

class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;
    // Every toggle (live or not) that names this group, in creation order.
    std::vector<Toggle*> Toggles() const;
};

// Lays out the active children in a grid of fixed column count, from the top-left corner,
// row by row. Children get anchors and pivot at the top-left, the cell size and their position.
class GridLayoutGroup : public Component {
  public:
    Vector2 cellSize{100.0f, 100.0f};  // canvas units
    Vector2 spacing;                   // between cells, canvas units
    int constraintCount = 1;           // columns (at least 1)
    float paddingLeft = 0.0f, paddingRight = 0.0f, paddingTop = 0.0f, paddingBottom = 0.0f;
    // Sets the own height to the rows' (for a scroll view's content).
    bool fitHeightToContent = false;
    // A recycled grid, whose few children stand for a window of a longer list: the first active
    // child takes cell `firstCell` (counted from the top-left, row by row), and the rows' height
    // is that of `cellCount` cells when it is 0 or more (else of the active children).
    int firstCell = 0;
    int cellCount = -1;

    // Places the children now (the engine also does it before every render and before each
    // pointer hit test).
    void Layout();
    // The height the rows need, with padding.
    float PreferredHeight() const;
    Component* CloneInto(GameObject& target) const override;
};

// Scrolls `content` inside `viewport` (or its own rectangle) by dragging and by the wheel.
class ScrollRect : public Component {
  public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // null: this object's rectangle
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 40.0f;  // canvas units per wheel notch

    // 1 = top, 0 = bottom; 1 when the content fits.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    // Moves the content by a drag delta in screen pixels (clamped to its bounds).
    void Scroll(Vector2 screenDelta);

  private:
    RectTransform& ViewRect() const;
    float ScrollRange() const;
};

// Pointer hits against the UI.
class EventSystem {
  public:
    // Whether the pointer (primary button or first touch) is over a raycast-target graphic.
    static bool IsPointerOverGameObject();
    // Whether a screen point is over one.
    static bool IsPointerOverUI(Vector2 screen);
    // The topmost live raycast-target graphic under a screen point, or null.
    static Graphic* RaycastTopmost(Vector2 screen);

  private:
    friend class World;
    static void Process();
};

}  // namespace hueleaf
