#include "coloring/color_selection_button.h"

#include "coloring/svg_controller.h"
#include "platform/log.h"
#include "services/sound_manager.h"

namespace hueleaf {

void ColorSelectionButton::Awake() {
    image = GetComponent<Image>();
    svgController = SVGController::Current();
    rectTransform = gameObject().rectTransform();
    RegisterInvokable("SetDisable", [this] { SetDisable(); });
}

void ColorSelectionButton::Init(Color newTargetColor) {
    targetColor = newTargetColor;
    if (Image* face = image.get()) face->color = targetColor;
    if (Image* fill = fillImage.get()) fill->color = targetColor;
    thisRect = rectTransform;
    if (RectTransform* rect = thisRect.get()) startSizeThis = rect->rect().width;
    if (Image* ring = circleImage.get()) startSizeCircle = ring->rectTransform().rect().width;
}

void ColorSelectionButton::SetButtonState(bool choosed) {
    if (Image* ring = circleImage.get()) ring->gameObject().SetActive(choosed);
}

bool ColorSelectionButton::SizeTweenRunning() const {
    for (const TweenRef& t : sizeTweens_)
        if (t.IsActive()) return true;
    return false;
}

void ColorSelectionButton::ResizeAll(float buttonSize, float circleSize) {
    sizeTweens_.clear();
    if (RectTransform* rect = thisRect.get())
        sizeTweens_.push_back(Tween::SizeDelta(*rect, {buttonSize, buttonSize}, kResizeSeconds));
    if (Image* ring = circleImage.get())
        sizeTweens_.push_back(
            Tween::SizeDelta(ring->rectTransform(), {circleSize, circleSize}, kResizeSeconds));
    if (Image* fill = fillImage.get())
        sizeTweens_.push_back(
            Tween::SizeDelta(fill->rectTransform(), {circleSize, circleSize}, kResizeSeconds));
}

void ColorSelectionButton::UpdateFillCircle(bool withSound) {
    SVGController* controller = svgController.get();
    if (!controller) {
        Log::Error("ColorSelectionButton: no picture controller in the scene");
        return;
    }
    const float p = controller->FilledColorPercentage(targetColor);

    if (Image* fill = fillImage.get()) fill->fillAmount = p;
    transform().localScale = p == 1.0f ? Vector3::One() * kCompleteScale : Vector3::One();

    Image* ring = circleImage.get();
    const bool chosen = ring && ring->gameObject().activeSelf();
    if (withSound && chosen && p > currentPercantage && p > 0.0f) {
        if (SoundManager* sounds = SoundManager::Instance.get()) {
            if (p != 1.0f)
                sounds->PlayClip(colorSound, kSoundVolume, (1000.0f * p + 1000.0f) / 1000.0f);
            else
                sounds->PlayClip(coloredCircleSound, kSoundVolume, 1.0f);
        }
    }

    RectTransform* rect = thisRect.get();
    if (p < 1.0f && !SizeTweenRunning() && rect && rect->rect().width == 0.0f) {
        gameObject().SetActive(true);
        ResizeAll(startSizeThis, startSizeCircle);
    }
    if (p == 1.0f && !SizeTweenRunning()) {
        ResizeAll(0.0f, 0.0f);
        Invoke("SetDisable", kResizeSeconds);
    }

    currentPercantage = p;
}

void ColorSelectionButton::SetDisable() {
    gameObject().SetActive(false);
}

void ColorSelectionButton::Click() {
    if (SVGController* controller = SVGController::Current()) controller->ChangeColorToPaint(targetColor);
}

}  // namespace hueleaf
