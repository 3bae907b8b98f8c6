/*
 * Turns the picture controller's calls into the look, sound and size of one palette button, and
 * passes taps and holds on as signals. Awake has to run before Init, which copies the rectangle
 * found there, and Init before the first Refresh, which grows the button back to the sizes Init
 * measured. Refresh works by comparison: the new fraction against the previous one decides on a
 * sound, and the current width decides whether to grow back.
 */
#include "coloring/color_selection_button.h"

#include <string>

#include "engine/time.h"
#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {

void ColorSelectionButton::Update() {
    if (!button_) button_ = GetComponent<Button>();
    if (longPress_.Step(button_.get(), Time::deltaTime)) LongPressed.Emit(targetColor);
}

void ColorSelectionButton::Awake() {
    button_ = GetComponent<Button>();
    image = GetComponent<Image>();
    rectTransform = gameObject().rectTransform();
    // Makes the method callable by name, which the delayed Invoke in Refresh relies on.
    RegisterInvokable("SetDisable", [this] { SetDisable(); });
}

void ColorSelectionButton::Init(Color newTargetColor) {
    targetColor = newTargetColor;
    if (Image* face = image.get()) face->color = targetColor;
    if (Image* fill = fillImage.get()) fill->color = targetColor;
    thisRect = rectTransform;
    // Measured while the button has its full size: a width of 0 taken here would also become the
    // size to grow back to.
    if (RectTransform* rect = thisRect.get()) startSizeThis = rect->rect().width;
    if (Image* ring = circleImage.get()) startSizeCircle = ring->rectTransform().rect().width;
}

void ColorSelectionButton::ShowNumber(int number) {
    Text* text = numberText.get();
    if (!text) return;
    text->text = std::to_string(number);
    // Relative luminance of the face (sRGB weights on the stored values: enough to pick a side).
    const float luminance = 0.2126f * targetColor.r + 0.7152f * targetColor.g + 0.0722f * targetColor.b;
    // Pure green gives 0.7152 and gets dark digits; pure red gives 0.2126 and gets white ones.
    text->color = luminance > 0.5f ? Color{0.12f, 0.12f, 0.12f, 1.0f} : Color::White();
}

void ColorSelectionButton::ShowPartsLeft(int left) {
    if (Text* text = leftText.get()) text->text = std::to_string(left);
    if (GameObject* badge = leftBadge.get()) badge->SetActive(left > 0);
}

void ColorSelectionButton::SetButtonState(bool chosen) {
    if (Image* ring = circleImage.get()) ring->gameObject().SetActive(chosen);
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

void ColorSelectionButton::Refresh(float fraction, bool withSound) {
    const float p = fraction;

    if (Image* fill = fillImage.get()) fill->fillAmount = p;
    transform().localScale = p == 1.0f ? Vector3::One() * kCompleteScale : Vector3::One();

    Image* ring = circleImage.get();
    // The ring's active state is the only record of the selection, so SetButtonState must come
    // before a Refresh that should sound.
    const bool chosen = ring && ring->gameObject().activeSelf();
    // Only a rise is heard; a repeated refresh with the same fraction or a reset stays silent.
    if (withSound && chosen && p > currentPercentage && p > 0.0f) {
        GameSession* session = FindSession();
        if (SoundManager* sounds = session ? session->singletons.sounds.get() : nullptr) {
            // A fraction of 0.25 plays at pitch 1.25.
            if (p != 1.0f)
                sounds->PlayClip(colorSound, kSoundVolume, (1000.0f * p + 1000.0f) / 1000.0f);
            else
                sounds->PlayClip(coloredCircleSound, kSoundVolume, 1.0f);
        }
    }

    RectTransform* rect = thisRect.get();
    // A width of exactly 0 marks a finished shrink, so ordinary progress on a visible button
    // starts no tween.
    if (p < 1.0f && !SizeTweenRunning() && rect && rect->rect().width == 0.0f) {
        gameObject().SetActive(true);
        ResizeAll(startSizeThis, startSizeCircle);
    }
    // The running check keeps a second refresh at 1 from restarting a shrink halfway.
    if (p == 1.0f && !SizeTweenRunning()) {
        ResizeAll(0.0f, 0.0f);
        Invoke("SetDisable", kResizeSeconds);
    }

    // Stored last, because the sound test above needs the previous fraction.
    currentPercentage = p;
}

void ColorSelectionButton::SetDisable() {
    gameObject().SetActive(false);
}

void ColorSelectionButton::Click() {
    Chosen.Emit(targetColor);
}

}  // namespace hueleaf
