/*
 * Turns the screen's safe area into the anchors of a UI panel. Awake finds the rectangle, then
 * Refresh, run once there and again on each update, compares the current area, screen size and
 * orientation with the Last... fields and calls ApplySafeArea on a difference. GetSafeArea
 * supplies pixels, either from the platform or from a simulated phone.
 */
#include "services/new_safe_area.h"

#include <sstream>

#include "platform/log.h"

namespace hueleaf {

void NewSafeArea::Awake() {
    RectTransform* panel = gameObject().rectTransform();
    if (panel == nullptr) {
        Log::Error("NewSafeArea: the safe area cannot be applied, the object has no UI rectangle: " +
                   gameObject().name);
        Destroy(&gameObject());
        return;
    }
    // Set before Refresh, because ApplySafeArea reaches the rectangle through this handle and sets
    // no anchors when it is empty.
    Panel = panel;
    Refresh();
}

void NewSafeArea::Update() {
    Refresh();
}

void NewSafeArea::Refresh() {
    const Rect sa = GetSafeArea();
    const int32_t width = Screen::Width();
    const int32_t height = Screen::Height();
    const ScreenOrientation orientation = Screen::Orientation();
    const bool areaChanged = sa.x != LastSafeArea.x || sa.y != LastSafeArea.y ||
                             sa.width != LastSafeArea.width || sa.height != LastSafeArea.height;
    // An empty LastOrientation equals no orientation, so the first call passes this check whatever
    // the other values are.
    if (!areaChanged && width == LastScreenSize.first && height == LastScreenSize.second &&
        LastOrientation == orientation)
        return;
    LastScreenSize = {width, height};
    LastOrientation = orientation;
    ApplySafeArea(sa);
}

Rect NewSafeArea::GetSafeArea() const {
    if (!Application::IsEditor() || Sim == SimDevice::None) return Screen::SafeArea();
    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    const std::array<Rect, 2>* device = &NSA_iPhoneX;
    switch (Sim) {
        case SimDevice::iPhoneXsMax:
            device = &NSA_iPhoneXsMax;
            break;
        case SimDevice::Pixel3XL_LSL:
            device = &NSA_Pixel3XL_LSL;
            break;
        case SimDevice::Pixel3XL_LSR:
            device = &NSA_Pixel3XL_LSR;
            break;
        // iPhoneX has no case of its own: it is the starting value of `device`.
        default:
            break;
    }
    // A square screen counts as landscape. For iPhoneX at 1125 x 2436 the portrait entry gives y =
    // 102 and height 2202, leaving 132 pixels at the top.
    const Rect& n = (*device)[height > width ? 0 : 1];
    return {n.x * width, n.y * height, n.width * width, n.height * height};
}

void NewSafeArea::ApplySafeArea(Rect r) {
    // Stored before the conform adjustments, since Refresh compares it with the unadjusted area.
    // Storing the adjusted one could make them differ on each update and apply the area again
    // every time.
    LastSafeArea = r;
    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    if (!ConformX) {
        r.x = 0.0f;
        r.width = width;
    }
    if (!ConformY) {
        r.y = 0.0f;
        r.height = height;
    }
    // Guards the divisions below; with a zero-sized screen the anchors stay as they were until a
    // later change is applied.
    if (width > 0.0f && height > 0.0f) {
        const Vector2 anchorMin{r.x / width, r.y / height};
        const Vector2 anchorMax{(r.x + r.width) / width, (r.y + r.height) / height};
        RectTransform* panel = Panel.get();
        if (panel && anchorMin.x >= 0.0f && anchorMin.y >= 0.0f && anchorMax.x >= 0.0f &&
            anchorMax.y >= 0.0f) {
            panel->anchorMin = anchorMin;
            panel->anchorMax = anchorMax;
        }
    }
    if (Logging) {
        std::ostringstream line;
        line << "New safe area applied to " << gameObject().name << ": x=" << r.x << ", y=" << r.y
             << ", w=" << r.width << ", h=" << r.height << " on full extents w=" << width << ", h=" << height;
        Log::Info(line.str());
    }
}

GameObject* CreateSafeAreaPanel(Transform& parent, std::string name, SimDevice sim) {
    GameObject* panel = GameObject::CreateUI(std::move(name), &parent);
    RectTransform& rect = *panel->rectTransform();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {0.0f, 0.0f};
    rect.sizeDelta = {0.0f, 0.0f};
    // The device is in place before the component fits the panel for the first time.
    {
        // Awake fits the panel straight away, so creation is held back until `Sim` is set; the
        // inner braces end the hold before the panel is returned.
        DeferredCreation held;
        panel->AddComponent<NewSafeArea>()->Sim = sim;
    }
    return panel;
}

}  // namespace hueleaf
