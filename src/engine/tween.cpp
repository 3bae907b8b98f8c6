/*
 * Drives timed changes of object properties. The factories pair a getter and a setter for one
 * property into a channel, which is stored with its target, duration and ease as a record in the
 * current World. A handle keeps just the record's id and looks it up again on each use, so it goes
 * quiet once the tween has ended. RunTweens advances the records, eases their progress and passes
 * it to the channel, and FinishTween ends them. Killing or finishing only marks a record dead; the
 * records are erased at the end of RunTweens, so indexes hold while callbacks run.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/rendering.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace hueleaf {

// Progress outside 0..1 is clamped, but the result may leave that range: at t = 0.5 InBack gives
// about -0.088 and OutBack about 1.088, so setters must accept values beyond both ends.
float EvaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float kBack = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            // The halves meet at 0.5: the second formula gives -1 + 3 * 0.5 = 0.5 there, and 0.875
            // at t = 0.75.
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InExpo:
            // The power alone would give 2^-10, about 0.001, at t = 0, so the exact start is a
            // case of its own; OutExpo does the same for its end.
            return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo: {
            if (t == 0.0f || t == 1.0f) return t;
            if (t < 0.5f) return 0.5f * std::pow(2.0f, 20.0f * t - 10.0f);
            return 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        }
        case Ease::InBack:
            return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
        }
    }
    // Reached only by a value that matches no case, which then runs linearly.
    return t;
}

// ---------------------------------------------------------------------------------------------
// TweenRef

TweenRef& TweenRef::SetEase(Ease ease) {
    // With no world, or a tween that has ended, nothing changes, and the handle is still returned
    // so that calls can be chained.
    if (World* w = World::Current())
        if (auto* t = w->FindTween(id_)) t->ease = ease;
    return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> callback) {
    // Replaces any earlier callback. It also runs on Kill(true), but not on Kill(false) or when
    // the target is gone.
    if (World* w = World::Current())
        if (auto* t = w->FindTween(id_)) t->onComplete = std::move(callback);
    return *this;
}

TweenRef& TweenRef::SetDelay(float seconds) {
    // Ignored once the tween has started, because RunTweens checks the delay before the started
    // flag and a new delay would stall it midway.
    if (World* w = World::Current())
        if (auto* t = w->FindTween(id_); t && !t->started) t->delay = seconds;
    return *this;
}

bool TweenRef::IsActive() const {
    World* w = World::Current();
    const World::TweenRecord* t = w ? w->FindTween(id_) : nullptr;
    return t && t->target.get();
}

void TweenRef::Kill(bool complete) {
    World* w = World::Current();
    if (!w) return;
    World::TweenRecord* t = w->FindTween(id_);
    if (!t) return;
    if (complete) {
        // The records are contiguous, so the pointer difference is the index FinishTween expects.
        w->FinishTween(static_cast<size_t>(t - w->tweens().data()));
    } else {
        // The property stays at its last value and no completion callback runs.
        t->dead = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Tween

TweenRef Tween::Make(Object* target, Channel channel, float duration) {
    World* w = World::Require("Tween");
    if (!w || !target) return {};
    World::TweenRecord record;
    record.target = target;
    // The raw pointer serves only for comparing identity in IsTweening and KillTweens; `target`
    // tells whether the object still exists.
    record.targetPtr = target;
    record.channel = std::move(channel);
    record.duration = duration;
    return TweenRef(w->AddTween(std::move(record)));
}

namespace {

template <class Owner, class V, class Get, class Set>
TweenRef Via(Owner& owner, Get get, Set set, V to, float duration) {
    // The closures hold a plain pointer, so the owner is also passed as the tween's target:
    // RunTweens and FinishTween check that target before they turn to the channel.
    Owner* o = &owner;
    return Tween::To<V>(
        o, [o, get] { return get(*o); }, [o, set](V v) { set(*o, v); }, to, duration);
}

}  // namespace

TweenRef Tween::Move(Transform& t, Vector3 worldTo, float duration) {
    return Via(
        t, [](Transform& x) { return x.position(); }, [](Transform& x, Vector3 v) { x.SetPosition(v); },
        worldTo, duration);
}

namespace {

// One axis of a transform's world position; the other axes stay as they are at each step.
TweenRef MoveAxis(Transform& t, float Vector3::*axis, float to, float duration) {
    return Via(
        t, [axis](Transform& x) { return x.position().*axis; },
        [axis](Transform& x, float v) {
            // The position is read afresh at each step, so MoveX and MoveY can run together on one
            // transform.
            Vector3 p = x.position();
            p.*axis = v;
            x.SetPosition(p);
        },
        to, duration);
}

}  // namespace

TweenRef Tween::MoveX(Transform& t, float worldX, float duration) {
    return MoveAxis(t, &Vector3::x, worldX, duration);
}

TweenRef Tween::MoveY(Transform& t, float worldY, float duration) {
    return MoveAxis(t, &Vector3::y, worldY, duration);
}

TweenRef Tween::LocalMove(Transform& t, Vector3 localTo, float duration) {
    return Via(
        t, [](Transform& x) { return x.localPosition; }, [](Transform& x, Vector3 v) { x.localPosition = v; },
        localTo, duration);
}

TweenRef Tween::Scale(Transform& t, Vector3 to, float duration) {
    return Via(
        t, [](Transform& x) { return x.localScale; }, [](Transform& x, Vector3 v) { x.localScale = v; }, to,
        duration);
}

TweenRef Tween::Rotate(Transform& t, float localDegrees, float duration) {
    return Via(
        t, [](Transform& x) { return x.localRotation; }, [](Transform& x, float v) { x.localRotation = v; },
        localDegrees, duration);
}

TweenRef Tween::AnchorPos(RectTransform& t, Vector2 to, float duration) {
    return Via(
        t, [](RectTransform& x) { return x.anchoredPosition; },
        [](RectTransform& x, Vector2 v) { x.anchoredPosition = v; }, to, duration);
}

TweenRef Tween::AnchorPosX(RectTransform& t, float to, float duration) {
    return Via(
        t, [](RectTransform& x) { return x.anchoredPosition.x; },
        [](RectTransform& x, float v) { x.anchoredPosition.x = v; }, to, duration);
}

TweenRef Tween::AnchorPosY(RectTransform& t, float to, float duration) {
    return Via(
        t, [](RectTransform& x) { return x.anchoredPosition.y; },
        [](RectTransform& x, float v) { x.anchoredPosition.y = v; }, to, duration);
}

TweenRef Tween::SizeDelta(RectTransform& t, Vector2 to, float duration) {
    return Via(
        t, [](RectTransform& x) { return x.sizeDelta; }, [](RectTransform& x, Vector2 v) { x.sizeDelta = v; },
        to, duration);
}

TweenRef Tween::OrthoSize(Camera& camera, float to, float duration) {
    return Via(
        camera, [](Camera& c) { return c.orthographicSize; },
        [](Camera& c, float v) { c.orthographicSize = v; }, to, duration);
}

TweenRef Tween::ColorTo(Graphic& graphic, Color to, float duration) {
    return Via(
        graphic, [](Graphic& g) { return g.color; }, [](Graphic& g, Color v) { g.color = v; }, to, duration);
}

TweenRef Tween::ColorTo(SpriteRenderer& renderer, Color to, float duration) {
    return Via(
        renderer, [](SpriteRenderer& r) { return r.color; }, [](SpriteRenderer& r, Color v) { r.color = v; },
        to, duration);
}

TweenRef Tween::Fade(Graphic& graphic, float alpha, float duration) {
    // Only alpha is written, whereas ColorTo writes all four channels: with both on one graphic,
    // the tween created later has the last word on alpha each frame.
    return Via(
        graphic, [](Graphic& g) { return g.color.a; }, [](Graphic& g, float v) { g.color.a = v; }, alpha,
        duration);
}

TweenRef Tween::FillAmount(Image& image, float to, float duration) {
    return Via(
        image, [](Image& i) { return i.fillAmount; }, [](Image& i, float v) { i.fillAmount = v; }, to,
        duration);
}

bool Tween::IsTweening(const Object* target) {
    World* w = World::Current();
    if (!w || !target) return false;
    for (const auto& t : w->tweens())
        if (!t.dead && t.targetPtr == target && t.target.get()) return true;
    return false;
}

int Tween::KillTweens(const Object* target, bool complete) {
    World* w = World::Current();
    if (!w || !target) return 0;
    int killed = 0;
    // By index: completion callbacks may start new tweens.
    for (size_t i = 0; i < w->tweens().size(); ++i) {
        // Not to be used after FinishTween, whose callbacks may grow the list and move the
        // records. The size is read again each round, so tweens those callbacks start on the same
        // target are ended and counted too.
        auto& t = w->tweens()[i];
        if (t.dead || t.targetPtr != target) continue;
        ++killed;
        if (complete)
            w->FinishTween(i);
        else
            t.dead = true;
    }
    return killed;
}

int Tween::KillAll() {
    World* w = World::Current();
    if (!w) return 0;
    int killed = 0;
    for (auto& t : w->tweens()) {
        if (!t.dead) ++killed;
        // Marked rather than erased, since a callback inside RunTweens may call this. No
        // completion callbacks run.
        t.dead = true;
    }
    return killed;
}

int Tween::ActiveCount() {
    World* w = World::Current();
    if (!w) return 0;
    int n = 0;
    for (const auto& t : w->tweens()) n += (!t.dead && t.target.get()) ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Tweens

namespace {

template <class F>
void GuardTween(F&& f) {
    // An exception stops here, so one failing callback doesn't keep RunTweens from the remaining
    // tweens or from putting a moved-out setter back.
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween callback threw: ") + e.what());
    } catch (...) {
        Log::Error("Tween callback threw an unknown exception");
    }
}

}  // namespace

uint64_t World::AddTween(TweenRecord record) {
    // Ids rise and records are appended, which keeps the list sorted by id as FindTween's binary
    // search needs.
    record.id = nextTweenId_++;
    record.createdFrame = frame_;
    tweens_.push_back(std::move(record));
    return tweens_.back().id;
}

World::TweenRecord* World::FindTween(uint64_t id) {
    auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                               [](const TweenRecord& t, uint64_t v) { return t.id < v; });
    // A dead record counts as missing even before it is erased. The pointer returned holds only
    // until the list next grows or is erased from.
    if (it == tweens_.end() || it->id != id || it->dead) return nullptr;
    return &*it;
}

void World::FinishTween(size_t index) {
    TweenRecord& t = tweens_[index];
    if (t.dead) return;
    // Set before any callback runs, so a callback that kills or completes this same tween finds it
    // already ended.
    t.dead = true;
    const bool started = t.started;
    t.started = true;
    Tween::Channel channel = t.channel;  // callbacks may add tweens and move the list
    std::function<void()> onComplete = t.onComplete;
    if (!t.target.get()) return;
    // A tween completed while still waiting goes through its start first, then finish, then the
    // completion callback.
    if (!started && channel.start) GuardTween(channel.start);
    if (channel.finish) GuardTween(channel.finish);
    if (onComplete) GuardTween(onComplete);
}

void World::RunTweens(float dt) {
    // Fixed up front: tweens added by callbacks during this pass wait for the next one.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenRecord& t = tweens_[i];
        if (t.dead) continue;
        if (!t.target.get()) {
            t.dead = true;
            continue;
        }
        if (t.delay > 0.0f) {
            // The creation frame doesn't count towards the delay. With a delay of 0.05 and steps
            // of 0.02, the following frames leave 0.03, 0.01 and -0.01, so the tween starts on the
            // third.
            if (frame_ > t.createdFrame) t.delay -= dt;
            // The tolerance keeps a rounding remainder from costing one more frame.
            if (t.delay > 1e-6f) continue;
        }
        if (!t.started) {
            // The starting pass adds no time, so the first eased value comes on the next pass; a
            // duration of zero or less finishes at once and never reaches the division below.
            t.started = true;
            if (t.channel.start) GuardTween(t.channel.start);
            if (t.duration <= 0.0f) FinishTween(i);
            continue;
        }
        t.elapsed += dt;
        // The last step goes through the channel's finish instead of an eased value near 1, and
        // the epsilon lets a sum that rounding left just short still count as complete.
        if (t.elapsed + detail::kTimeEpsilon >= t.duration) {
            FinishTween(i);
        } else if (t.channel.apply) {
            const float eased = EvaluateEase(t.ease, static_cast<float>(t.elapsed / t.duration));
            // Moved out and back (no copy, no allocation): the setter might add tweens.
            auto apply = std::move(t.channel.apply);
            GuardTween([&] { apply(eased); });
            // Indexed again because the setter may have moved the list, leaving `t` dangling.
            tweens_[i].channel.apply = std::move(apply);
        }
    }
    // Erasing keeps the remaining records in order, so the list stays sorted by id.
    std::erase_if(tweens_, [](const TweenRecord& t) { return t.dead; });
}

}  // namespace hueleaf
