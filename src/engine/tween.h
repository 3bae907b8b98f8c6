// Tweens: a value goes from its current reading to a target over a duration along an ease curve.
//
//     Tween::Scale(transform(), Vector3::One(), 0.3f).SetEase(Ease::OutExpo).OnComplete([] {...});
//     Tween::To<float>(this, [&] { return size; }, [&](float v) { size = v; }, 10.0f, 0.5f);
//
// The start value is read when the tween starts: in the frame it is made (at step 9), or when its
// delay is over. Tweens advance at step 9 of each frame by the frame's delta; the last one writes
// exactly the target value and then runs the completion callback. Each tween has a target object
// (a GameObject, a Transform or a Component): Tween::IsTweening(target) and
// Tween::KillTweens(target) act on its tweens, and a tween whose target is destroyed is dropped
// without writing again. The default ease is OutQuad.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/handle.h"
#include "platform/types.h"

namespace hueleaf {

class Transform;
class RectTransform;
class Camera;
class Image;
class Graphic;
class SpriteRenderer;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
};

// The curve at t in 0..1 (t is clamped); every curve gives 0 at 0 and 1 at 1.
float EvaluateEase(Ease ease, float t);

inline float TweenLerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) {
    return {TweenLerp(a.x, b.x, t), TweenLerp(a.y, b.y, t)};
}
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) {
    return {TweenLerp(a.x, b.x, t), TweenLerp(a.y, b.y, t), TweenLerp(a.z, b.z, t)};
}
inline Color TweenLerp(Color a, Color b, float t) {
    return {TweenLerp(a.r, b.r, t), TweenLerp(a.g, b.g, t), TweenLerp(a.b, b.b, t), TweenLerp(a.a, b.a, t)};
}

// A reference to one tween, for setting its options right after making it. Options set after
// the tween has ended do nothing.
class TweenRef {
  public:
    TweenRef() = default;
    explicit TweenRef(uint64_t id) : id_(id) {}

    TweenRef& SetEase(Ease ease);
    TweenRef& OnComplete(std::function<void()> callback);
    // Waits this long before reading the start value and moving.
    TweenRef& SetDelay(float seconds);
    // Running (or waiting for its delay).
    bool IsActive() const;
    // Stops it; with `complete`, first writes the target value and runs the callback.
    void Kill(bool complete = false);
    uint64_t id() const { return id_; }

  private:
    uint64_t id_ = 0;
};

class Tween {
  public:
    // The type-erased parts of a tween: read the start, write the value for an eased t, write the end.
    struct Channel {
        std::function<void()> start;
        std::function<void(float eased)> apply;
        std::function<void()> finish;
    };

    static TweenRef Make(Object* target, Channel channel, float duration);

    // Any value with TweenLerp, through a getter and a setter.
    template <class V>
    static TweenRef To(Object* target, std::function<V()> getter, std::function<void(V)> setter, V endValue,
                       float duration) {
        auto from = std::make_shared<V>();
        Channel ch;
        ch.start = [from, getter] { *from = getter(); };
        ch.apply = [from, setter, endValue](float t) { setter(TweenLerp(*from, endValue, t)); };
        ch.finish = [setter, endValue] { setter(endValue); };
        return Make(target, std::move(ch), duration);
    }

    // Helpers. Targets: the transform (or rect transform), camera, image or renderer itself.
    static TweenRef Move(Transform& t, Vector3 worldTo, float duration);
    static TweenRef MoveX(Transform& t, float worldX, float duration);
    static TweenRef MoveY(Transform& t, float worldY, float duration);
    static TweenRef LocalMove(Transform& t, Vector3 localTo, float duration);
    static TweenRef Scale(Transform& t, Vector3 to, float duration);
    static TweenRef Scale(Transform& t, float to, float duration) {
        return Scale(t, Vector3{to, to, to}, duration);
    }
    static TweenRef Rotate(Transform& t, float localDegrees, float duration);
    static TweenRef AnchorPos(RectTransform& t, Vector2 to, float duration);
    static TweenRef AnchorPosX(RectTransform& t, float to, float duration);
    static TweenRef AnchorPosY(RectTransform& t, float to, float duration);
    static TweenRef SizeDelta(RectTransform& t, Vector2 to, float duration);
    static TweenRef OrthoSize(Camera& camera, float to, float duration);
    static TweenRef ColorTo(Graphic& graphic, Color to, float duration);
    static TweenRef ColorTo(SpriteRenderer& renderer, Color to, float duration);
    static TweenRef Fade(Graphic& graphic, float alpha, float duration);
    static TweenRef FillAmount(Image& image, float to, float duration);

    // Whether a tween of this target is running (or waiting for its delay).
    static bool IsTweening(const Object* target);
    // Kills the target's tweens (with `complete`, each first ends on its target value and runs its
    // callback). Returns how many.
    static int KillTweens(const Object* target, bool complete = false);
    static int KillAll();
    static int ActiveCount();
};

}  // namespace hueleaf
