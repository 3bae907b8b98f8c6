/*
 * Works out where UI elements lie on screen and turns pointer input into presses and scrolls.
 * Drawing and hit testing share one walk, `World::VisitUi`, which goes down from the root canvases
 * in draw order and hands out screen rects and clips: `BuildUiList` records what it visits, and
 * `RaycastTopmost` keeps the last match. `EventSystem::Process` lays out the grids before it
 * hit-tests, then keeps the pressed control and scroll area in the world's pointer state from
 * press to release. Sizes and offsets of controls are in local units, pointer positions and scroll
 * deltas in screen pixels, so the layout and scrolling code converts between them.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "platform/affine.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Whether two rectangles share some area.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// How many screen pixels one local unit of `t` spans along x and y.
Vector2 ScreenScale(const Transform& t) {
    // Each pair of matrix entries is where one unit along an axis lands, so its length is the
    // scale whatever the rotation: a quarter turn at scale 2 has (0, 2) for x and still gives 2.
    const Affine2D m = t.WorldAffine();
    return {std::hypot(m.m[0], m.m[1]), std::hypot(m.m[2], m.m[3])};
}

// The first live component of type T at or above `t`.
template <class T>
T* LiveInParents(Transform* t) {
    // A disabled match is passed over and the search goes on upwards, so the result may belong to
    // an ancestor further away.
    for (; t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (auto* found = dynamic_cast<T*>(c.get()); found && found->isActiveAndEnabled()) return found;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas and graphics

float Canvas::scaleFactor() const {
    // Blends the width and height ratios as logarithms, so that doubling one and halving the other
    // cancel out. With a 1000x1000 reference, a 2000x500 frame and match 0.5, logW = 1 and logH =
    // -1 give 2^0 = 1, where a plain average of the ratios would give 1.25. The early returns keep
    // zero or negative sizes out of the division and the logarithm.
    const World* w = World::Current();
    if (!w || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float width = static_cast<float>(w->FrameWidth()), height = static_cast<float>(w->FrameHeight());
    if (width <= 0.0f || height <= 0.0f) return 1.0f;
    const float logW = std::log2(width / referenceResolution.x);
    const float logH = std::log2(height / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, logW + (logH - logW) * match);
}

// The frame measured in canvas units: with a 1000x1000 reference, match 0 and a 2000x500 frame the
// scale is 2 and the size 1000x250.
Vector2 Canvas::size() const {
    const World* w = World::Current();
    if (!w) return {};
    const float s = scaleFactor();
    return {static_cast<float>(w->FrameWidth()) / s, static_cast<float>(w->FrameHeight()) / s};
}

Component* Canvas::CloneInto(GameObject& target) const {
    return target.AddComponent<Canvas>(*this);
}

// Dereferenced without a check: a graphic must sit on an object that has a rect transform.
RectTransform& Graphic::rectTransform() const {
    return *gameObject().rectTransform();
}

Canvas* Graphic::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

Component* Image::CloneInto(GameObject& target) const {
    return target.AddComponent<Image>(*this);
}
Component* Text::CloneInto(GameObject& target) const {
    return target.AddComponent<Text>(*this);
}
Component* RectMask2D::CloneInto(GameObject& target) const {
    return target.AddComponent<RectMask2D>(*this);
}

// ---------------------------------------------------------------------------------------------
// Controls

void Button::Press() {
    // Checked here as well as in `EventSystem::Process`, because code can call this directly.
    if (!interactable || !isActiveAndEnabled()) return;
    if (World* w = World::Current()) w->SafeCall(this, "onClick", [this] { onClick.Invoke(); });
}

Component* Button::CloneInto(GameObject& target) const {
    Button* copy = target.AddComponent<Button>(*this);
    return copy;
}

void Toggle::SetIsOn(bool value) {
    Apply(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
    Apply(value, false);
}

void Toggle::Apply(bool value, bool notify) {
    // An unchanged value stops here: no callback runs and the graphic is left alone.
    if (value == isOn_) return;
    // Stored before any callback runs, so handlers that read the toggle see its new state.
    isOn_ = value;
    if (Graphic* g = graphic.get()) g->SetEnabled(value);
    if (value) {
        if (ToggleGroup* g = group.get()) {
            // The others go off before this one reports. With A on, turning B on calls A's handler
            // with false, then B's with true. The nested calls pass false, so they don't enter
            // this group branch again.
            for (Toggle* other : g->Toggles())
                if (other != this && other->isOn_) other->Apply(false, notify);
        }
    }
    if (notify) {
        if (World* w = World::Current())
            w->SafeCall(this, "onValueChanged", [this, value] { onValueChanged.Invoke(value); });
    }
}

void Toggle::OnEnable() {
    // `Apply` returns early on an unchanged value, so the graphic is matched to the starting state
    // here.
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::Press() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Keeps a press from leaving such a group with nothing on. It binds presses alone:
    // `SetIsOn(false)` from code still switches the toggle off.
    if (isOn_ && group && !group->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

Component* Toggle::CloneInto(GameObject& target) const {
    return target.AddComponent<Toggle>(*this);
}

// Scans the world's components on each call and returns a fresh list. Disabled toggles are
// included, so they are switched off with the rest of the group.
std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    World* w = World::Current();
    if (!w) return out;
    for (Component* c : w->components())
        if (auto* t = dynamic_cast<Toggle*>(c); t && t->group.get() == this) out.push_back(t);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

float GridLayoutGroup::PreferredHeight() const {
    // A `cellCount` of zero or more is taken as given, so the height can cover cells that have no
    // child. A negative one counts the same children that `Layout` places.
    int count = cellCount;
    if (count < 0) {
        count = 0;
        for (const Transform* child : transform().children())
            if (child->gameObject().activeSelf() && child->isRect()) ++count;
    }
    const int cols = std::max(1, constraintCount);
    // Rounds up, so a part-filled row counts whole: 7 cells in 3 columns give (7 + 2) / 3 = 3
    // rows, with two gaps between them.
    const int rows = (count + cols - 1) / cols;
    return paddingTop + paddingBottom + static_cast<float>(rows) * cellSize.y +
           static_cast<float>(std::max(0, rows - 1)) * spacing.y;
}

void GridLayoutGroup::Layout() {
    RectTransform* self = gameObject().rectTransform();
    if (!self) return;
    if (fitHeightToContent) self->SetSizeWithCurrentAnchors(1, PreferredHeight());
    const int cols = std::max(1, constraintCount);
    // The first child takes slot `firstCell`, so a few children can stand for a stretch of a
    // longer list: with 3 columns and `firstCell` 6 they begin at row 2, column 0.
    int i = std::max(0, firstCell);
    for (Transform* child : self->children()) {
        RectTransform* r = child->AsRect();
        if (!r || !child->gameObject().activeSelf()) continue;
        const int col = i % cols, row = i / cols;
        // Both anchors go to the parent's top left corner, which the offsets below are measured
        // from.
        r->anchorMin = {0.0f, 1.0f};
        r->anchorMax = {0.0f, 1.0f};
        r->sizeDelta = cellSize;
        // The position is that of the child's pivot, and y is negative going down. With 100x100
        // cells, spacing 10, no padding, a centred pivot and 3 columns, slot 4 is column 1, row 1:
        // x = 110 + 50 = 160, y = -110 - 50 = -160.
        r->anchoredPosition = {
            paddingLeft + static_cast<float>(col) * (cellSize.x + spacing.x) + r->pivot.x * cellSize.x,
            -(paddingTop + static_cast<float>(row) * (cellSize.y + spacing.y)) -
                (1.0f - r->pivot.y) * cellSize.y};
        ++i;
    }
}

Component* GridLayoutGroup::CloneInto(GameObject& target) const {
    return target.AddComponent<GridLayoutGroup>(*this);
}

RectTransform& ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.get()) return *v;
    return *gameObject().rectTransform();
}

// In screen pixels, and negative when the content is shorter than the view; callers must allow for
// that.
float ScrollRect::ScrollRange() const {
    const RectTransform* c = content.get();
    if (!c || !gameObject().rectTransform()) return 0.0f;
    return c->ScreenRect().height - ViewRect().ScreenRect().height;
}

void ScrollRect::Scroll(Vector2 screenDelta) {
    RectTransform* c = content.get();
    if (!c || !gameObject().rectTransform()) return;
    const Rect cr = c->ScreenRect();
    const Rect vr = ViewRect().ScreenRect();
    const Vector2 scale = c->parent() ? ScreenScale(*c->parent()) : Vector2{1.0f, 1.0f};
    if (vertical && scale.y > 0.0f) {
        // Content that fits is lined up with the view's top whatever the delta. Taller content may
        // move until its top or bottom edge meets the view's: a view of 0..100 and content of
        // -150..100 allow 0 to 150. The height test also keeps the clamp's lower bound from
        // exceeding its upper one.
        float d = screenDelta.y;
        if (cr.height <= vr.height)
            d = vr.yMax() - cr.yMax();
        else
            d = std::clamp(d, vr.yMax() - cr.yMax(), vr.yMin() - cr.yMin());
        // The delta is in pixels but the anchored position is in the parent's units, hence the
        // division by the parent's scale.
        c->anchoredPosition.y += d / scale.y;
    }
    if (horizontal && scale.x > 0.0f) {
        // The same rule sideways, with content that fits lined up on the left: a view of 0..100
        // and content of 0..250 allow -150 to 0.
        float d = screenDelta.x;
        if (cr.width <= vr.width)
            d = vr.xMin() - cr.xMin();
        else
            d = std::clamp(d, vr.xMax() - cr.xMax(), vr.xMin() - cr.xMin());
        c->anchoredPosition.x += d / scale.x;
    }
}

// 1 is the top and 0 the bottom. With a range of 150 and the content's top 30 pixels above the
// view's, the result is 1 - 30 / 150 = 0.8. Content that fits counts as being at the top.
float ScrollRect::verticalNormalizedPosition() const {
    const RectTransform* c = content.get();
    const float range = ScrollRange();
    if (!c || range <= 0.0f) return 1.0f;
    const float above = c->ScreenRect().yMax() - ViewRect().ScreenRect().yMax();
    return std::clamp(1.0f - above / range, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    RectTransform* c = content.get();
    const float range = ScrollRange();
    if (!c) return;
    const Vector2 scale = c->parent() ? ScreenScale(*c->parent()) : Vector2{1.0f, 1.0f};
    if (scale.y <= 0.0f) return;
    // The inverse of the getter: 0.8 with a range of 150 puts the content's top 30 pixels above
    // the view's. A negative range counts as zero, which lines short content up with the top.
    const float top =
        ViewRect().ScreenRect().yMax() + (1.0f - std::clamp(value, 0.0f, 1.0f)) * std::max(0.0f, range);
    c->anchoredPosition.y += (top - c->ScreenRect().yMax()) / scale.y;
}

// ---------------------------------------------------------------------------------------------
// Walking the UI

namespace {

// A rect transform's placement, handed down the walk: its rect in local units and its matrix to
// the screen.
struct UiLevel {
    Rect rect;
    Affine2D world;
    float rotation = 0.0f;
};

using UiVisit = std::function<void(Graphic&, const Rect*, const World::UiPlace&)>;

// The clip a walk is under, and whether that mask lets it skip what lies outside (cullMargin).
struct UiClip {
    // Null when no mask lies above.
    const Rect* rect = nullptr;
    // Negative turns skipping off; the clip itself still applies.
    float cullMargin = -1.0f;
};

// Visits an object's own graphics before its children, and children in order, so what is visited
// later lies on top. An object that is inactive, being destroyed or without a rect transform ends
// its whole branch.
void WalkUi(GameObject& o, const UiLevel* parent, UiClip clip, const UiVisit& visit) {
    if (!o.activeSelf() || o.isMarkedForDestruction() || !o.transform().isRect()) return;
    const RectTransform& rt = *o.rectTransform();
    UiLevel level;
    // Builds on the parent's level instead of climbing to the root again for each object.
    if (parent) {
        level.rect = rt.RectIn(parent->rect);
        level.world = Compose(parent->world, rt.LocalAffineIn(parent->rect));
        level.rotation = parent->rotation + rt.localRotation;
    } else {
        level.rect = rt.rect();
        level.world = rt.WorldAffine();
        level.rotation = rt.rotation();
    }
    if (clip.rect && clip.cullMargin >= 0.0f) {
        // Skipping drops the children too, so they must not reach further than the margin beyond
        // this rect. The margin is in local units, added before mapping: 20 around a 100x100 rect
        // tests 140x140.
        const float m = clip.cullMargin;
        const Rect grown{level.rect.x - m, level.rect.y - m, level.rect.width + 2 * m,
                         level.rect.height + 2 * m};
        if (!Overlaps(level.world.MapRect(grown), *clip.rect)) return;
    }
    const World::UiPlace place{
        level.world.MapRect(level.rect),
        level.rotation,
        {std::hypot(level.world.m[0], level.world.m[1]), std::hypot(level.world.m[2], level.world.m[3])}};
    const RectMask2D* mask = nullptr;
    for (const auto& c : o.components()) {
        Component* component = c.get();
        if (!component->isActiveAndEnabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(component))
            visit(*g, clip.rect, place);
        else if (auto* m = dynamic_cast<RectMask2D*>(component))
            mask = m;
    }
    // Lives in this call's frame while `clip` points to it, which holds because the children are
    // walked before the call returns.
    Rect own;
    if (mask) {
        // Set after the visits above, so a mask clips the children and not the graphics on its own
        // object. Intersecting with the outer clip means a nested mask can narrow the visible area
        // but not widen it.
        own = place.screen;
        if (clip.rect) own = Intersect(own, *clip.rect);
        clip = {&own, mask->cullMargin};
    }
    // By index: a visit must not change the tree, but stay safe if it does.
    const auto& children = o.transform().children();
    for (size_t i = 0; i < children.size(); ++i) WalkUi(children[i]->gameObject(), &level, clip, visit);
}

}  // namespace

void World::VisitUi(const UiVisit& visit) {
    // The list still holds the canvases of the previous walk.
    canvasScratch_.clear();
    for (Canvas* c : canvases) {
        if (!c->isActiveAndEnabled()) continue;
        // Nested canvases are drawn as part of their root canvas.
        const Transform* parent = c->transform().parent();
        if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;
        canvasScratch_.push_back(c);
    }
    // A stable insertion sort by sorting order: few canvases, and no temporary buffer.
    for (size_t i = 1; i < canvasScratch_.size(); ++i)
        for (size_t k = i; k > 0 && canvasScratch_[k - 1]->sortingOrder > canvasScratch_[k]->sortingOrder;
             --k)
            std::swap(canvasScratch_[k - 1], canvasScratch_[k]);
    // Moved out while walking (no copy, no allocation), in case a visit walks the UI again.
    std::vector<Canvas*> roots = std::move(canvasScratch_);
    for (Canvas* c : roots) WalkUi(c->gameObject(), nullptr, {}, visit);
    // Hands the storage back so that the next walk can reuse its capacity.
    canvasScratch_ = std::move(roots);
}

void World::LayoutUi() {
    for (size_t i = 0; i < grids.size(); ++i)
        if (grids[i]->isActiveAndEnabled()) grids[i]->Layout();
}

void World::BuildUiList(RenderList& list) {
    // Entries from the previous build are overwritten in place and the surplus is cut off at the
    // end, so their strings and sprites can be kept. An entry may change kind between builds,
    // leaving old values in the fields of the other kind.
    size_t count = 0;
    VisitUi([&](Graphic& g, const Rect* clip, const UiPlace& place) {
        auto* image = dynamic_cast<Image*>(&g);
        auto* text = image ? nullptr : dynamic_cast<Text*>(&g);
        if (!image && !text) return;
        // An image clipped away whole (in a long scrolled list) would draw nothing.
        if (image && clip && !Overlaps(place.screen, *clip)) return;
        if (list.ui.size() <= count) list.ui.emplace_back();
        UiDraw& d = list.ui[count++];
        d.clipped = clip != nullptr;
        d.clipRect = clip ? *clip : Rect{};
        if (image) {
            d.kind = UiDraw::Kind::Image;
            d.image.rect = place.screen;
            if (d.image.sprite != image->sprite) d.image.sprite = image->sprite;
            d.image.color = image->color;
            d.image.radialFill = image->type == ImageType::Filled;
            d.image.fillAmount = d.image.radialFill ? std::clamp(image->fillAmount, 0.0f, 1.0f) : 1.0f;
            d.image.preserveAspect = image->preserveAspect;
            d.image.rotationDegrees = place.rotation;
        } else {
            d.kind = UiDraw::Kind::Text;
            d.text.rect = place.screen;
            if (d.text.text != text->text) d.text.text = text->text;
            // Font size follows the vertical scale: 20 at a scale of 1.5 becomes 30 pixels.
            d.text.fontSize = text->fontSize * place.scale.y;
            d.text.color = text->color;
            d.text.align = text->alignment;
            d.text.bold = text->bold;
        }
    });
    list.ui.resize(count);
}

// ---------------------------------------------------------------------------------------------
// EventSystem

Graphic* EventSystem::RaycastTopmost(Vector2 screen) {
    World* w = World::Current();
    if (!w) return nullptr;
    // The walk runs in draw order, so each later match replaces the earlier one and the last is on
    // top. Graphics that aren't raycast targets let the point through to what lies beneath.
    Graphic* top = nullptr;
    w->VisitUi([&](Graphic& g, const Rect* clip, const World::UiPlace& place) {
        if (!g.raycastTarget) return;
        if (clip && !clip->Contains(screen)) return;
        if (place.screen.Contains(screen)) top = &g;
    });
    return top;
}

// Returns true once per hold, on the step that reaches the limit: with 0.5 seconds and steps of
// 0.2 that is the third, at 0.6. Letting go starts it afresh, and so does a drag that turns into
// scrolling, since `Process` then clears the control's pressed flag.
bool PressTimer::Step(const Selectable* control, float deltaTime) {
    if (!control || !control->isPressed()) {
        Reset();
        return false;
    }
    held_ += deltaTime;
    if (reached_ || held_ < seconds_) return false;
    reached_ = true;
    return true;
}

void PressTimer::Reset() {
    held_ = 0.0f;
    reached_ = false;
}

bool EventSystem::IsPointerOverUI(Vector2 screen) {
    return RaycastTopmost(screen) != nullptr;
}

bool EventSystem::IsPointerOverGameObject() {
    return IsPointerOverUI(detail::Input().pointer);
}

void EventSystem::Process() {
    World* w = World::Current();
    if (!w) return;
    const detail::InputState& in = detail::Input();
    World::PointerState& ps = w->pointer;
    const Vector2 p = in.pointer;
    const bool needsHits = in.down || in.up || in.wheel.y != 0.0f;
    // Hit tests read the rects as they stand, so the grids must be placed first. Frames that
    // merely hold or move the pointer need no hit test and skip this.
    if (needsHits) w->LayoutUi();

    if (in.down) {
        // Clears a control still marked from an earlier press whose release never got here.
        if (Selectable* old = ps.pressed.get()) old->pressed_ = false;
        Graphic* hit = RaycastTopmost(p);
        // Only the topmost graphic counts: if no control lies at or above it, the press does not
        // fall through to one beneath.
        Selectable* target = hit ? LiveInParents<Selectable>(&hit->transform()) : nullptr;
        ps = World::PointerState{};
        if (target && target->interactable) {
            ps.pressed = target;
            target->pressed_ = true;
        }
        // Remembered even when a control is pressed, so a drag that begins on a button can still
        // scroll the list around it.
        ps.scroll = hit ? LiveInParents<ScrollRect>(&hit->transform()) : nullptr;
        ps.pressPosition = p;
        ps.lastPosition = p;
    }

    // The release frame is included so that its last movement still scrolls, or still turns the
    // press into a drag.
    if (in.held || in.up) {
        if (ScrollRect* s = ps.scroll.get()) {
            // Past the threshold the press becomes a scroll and the control is let go, so the
            // release won't click it.
            if (!ps.dragging && Vector2::Distance(p, ps.pressPosition) > w->settings().dragThreshold) {
                ps.dragging = true;
                if (Selectable* pressed = ps.pressed.get()) pressed->pressed_ = false;
                ps.pressed = nullptr;
            }
            // Moves by this frame's step, not by the whole way from the press: with a threshold of
            // 10 and two steps of 6, the drag starts at 12 and scrolls 6.
            if (ps.dragging) s->Scroll(p - ps.lastPosition);
        }
        ps.lastPosition = p;
    }

    if (in.up) {
        if (Selectable* pressed = ps.pressed.get()) {
            pressed->pressed_ = false;
            // A click needs the release to land on the control that was pressed, so sliding off it
            // cancels. A press and release in the same frame still click, as both blocks run.
            Graphic* hit = RaycastTopmost(p);
            Selectable* under = hit ? LiveInParents<Selectable>(&hit->transform()) : nullptr;
            if (under == pressed && pressed->interactable && pressed->isActiveAndEnabled()) {
                // Found before `Press` runs the handlers; `pressed` isn't used after them. The
                // signal below is sent even when a toggle's group refused the change.
                const bool control = dynamic_cast<Button*>(pressed) || dynamic_cast<Toggle*>(pressed);
                if (auto* b = dynamic_cast<Button*>(pressed))
                    b->Press();
                else if (auto* t = dynamic_cast<Toggle*>(pressed))
                    t->Press();
                if (control)
                    if (World* w = World::Current()) w->controlTapped.Emit();
            }
        }
        ps = World::PointerState{};
    }

    if (in.wheel.y != 0.0f) {
        Graphic* hit = RaycastTopmost(p);
        if (ScrollRect* s = hit ? LiveInParents<ScrollRect>(&hit->transform()) : nullptr) {
            const Vector2 scale = s->content ? ScreenScale(s->transform()) : Vector2{1.0f, 1.0f};
            // A positive wheel value moves the content down, towards its top. `Scroll` takes
            // pixels, so the step is scaled: wheel 1, sensitivity 20 and scale 2 give -40.
            s->Scroll({0.0f, -in.wheel.y * s->scrollSensitivity * scale.y});
        }
    }
}

}  // namespace hueleaf
