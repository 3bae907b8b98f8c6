// Scene objects: GameObject, Transform/RectTransform and the Component base with its lifecycle.
//
// Index
//   Transform       local position/scale/z rotation, parent and children, world conversions
//   RectTransform   the UI transform: anchors, pivot, anchored position, size
//   Component       the hooks the engine calls, in the engine's order (see Engine)
//   GameObject      name, active flags, components, "kept across scene loads"
//   Template        a recipe that builds an object; Instantiate spawns it
//   Free functions  Destroy, Instantiate, DontDestroyOnLoad, FindObjectOfType
//
// Objects are owned by the running Engine; pointers to them stay valid until the end of the frame
// in which they are destroyed. Anything kept longer than a frame should be a Handle<T>.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/coroutine.h"
#include "engine/handle.h"
#include "platform/render.h"
#include "platform/types.h"

namespace hueleaf {

class GameObject;
class Component;
class RectTransform;
class World;
std::vector<Component*> FindAllComponents(bool (*match)(const Component*));
void DontDestroyOnLoad(GameObject* object);

// ---------------------------------------------------------------------------------------------
// Transform

class Transform : public Object {
  public:
    Vector3 localPosition;  // relative to the parent, world units
    Vector3 localScale = Vector3::One();
    float localRotation = 0.0f;  // degrees about z, counter-clockwise

    GameObject& gameObject() const { return *gameObject_; }

    // World position: the parent chain applied to localPosition. z adds up along the chain
    // (scaled by the parents' z scale).
    Vector3 position() const;
    virtual void SetPosition(Vector3 world);
    // The world z alone (cheaper than position()).
    float WorldZ() const;
    // World rotation in degrees about z.
    float rotation() const;
    void SetRotation(float worldDegrees);
    // The product of the scales along the chain.
    Vector3 lossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // Local units -> world units (for rendering); the parent chain composed with LocalAffine().
    Affine2D WorldAffine() const;
    // Local units -> parent units (a rect transform's from its anchors). Not virtual: every walk
    // up a chain asks each transform for it.
    Affine2D LocalAffine() const;

    Transform* parent() const { return parent_; }
    // Moves this transform under `parent` (null: a root), as the last child. With
    // worldPositionStays the world position, rotation and scale are kept; otherwise the local ones.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const detail::PooledVector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // The first direct child with this name, or null.
    Transform* Find(std::string_view childName) const;
    bool IsChildOf(const Transform* ancestor) const;

    RectTransform* AsRect();
    bool isRect() const { return rect_; }

    virtual ~Transform();

  protected:
    friend class GameObject;
    friend class World;
    explicit Transform(GameObject* owner, bool rect = false) : gameObject_(owner), rect_(rect) {}
    // Adjusts local values so that the world ones stay when the parent changes (SetPosition is
    // virtual, so a rect transform keeps its screen position this way too).
    void KeepWorldAcross(Transform* newParent);
    // WorldAffine(), the world z and the z of lossyScale() in one walk up the chain.
    void WorldChain(Affine2D& world, float& z, float& scaleZ) const;

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    detail::PooledVector<Transform*> children_;
    const bool rect_;  // a RectTransform
};

// ---------------------------------------------------------------------------------------------
// RectTransform: positions in the parent's rectangle, in canvas units (reference pixels).
//
// The rectangle of the parent (the whole canvas for a canvas root) is P. The anchors select the
// sub-rectangle A = [P.min + anchorMin * P.size, P.min + anchorMax * P.size]. The own size is
// A.size + sizeDelta and the pivot sits at lerp(A.min, A.max, pivot) + anchoredPosition. The own
// rectangle in local units is (-pivot * size, size). localScale and localRotation apply about
// the pivot. localPosition is not used by a RectTransform (its z still is).
class RectTransform : public Transform {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};

    // The own rectangle in local units (relative to the pivot).
    Rect rect() const;
    // The rectangle on screen, in pixels with the origin bottom-left (axis-aligned bounds when
    // rotated).
    Rect ScreenRect() const;
    // World position of a UI object = the pivot in screen pixels; setting it moves
    // anchoredPosition.
    void SetPosition(Vector3 screen) override;
    // The parent's rectangle in its local units (the canvas rectangle for a root).
    Rect ParentRect() const;
    // rect() and LocalAffine() of a transform under a rect parent whose own rect() is
    // `parentRect`: a walk down from a canvas computes each level once instead of walking up
    // from every node.
    Rect RectIn(const Rect& parentRect) const;
    Affine2D LocalAffineIn(const Rect& parentRect) const;
    // Sets the size along one axis (0 = x, 1 = y) through sizeDelta, as the anchors allow.
    void SetSizeWithCurrentAnchors(int axis, float size);

  protected:
    friend class GameObject;
    friend class Transform;
    explicit RectTransform(GameObject* owner) : Transform(owner, true) {}
    // LocalAffine() of a rect transform.
    Affine2D RectAffine() const;
};

inline Affine2D Transform::LocalAffine() const {
    if (rect_) return static_cast<const RectTransform*>(this)->RectAffine();
    return Affine2D::TRS(localPosition.XY(), localRotation, localScale.XY());
}

// ---------------------------------------------------------------------------------------------
// Component

class Component : public Object {
  public:
    Component() = default;
    // Copies a component's settings (for clone hooks); the copy is a fresh, unattached component.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Lifecycle hooks, in the engine's order. Awake runs once, when the object is first active;
    // OnEnable/OnDisable whenever the component becomes enabled-and-active or stops being so;
    // Start once, at the frame's start step before the first Update; OnDestroy once, when
    // destroyed (only if Awake ran).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Application events, delivered to every live component (awoken, not destroyed, on an
    // active object): going to the background (true) and back (false); quitting.
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Clone hook used by Instantiate(const GameObject&): adds a copy of this component to
    // `target` and returns it. The default returns null: the component is not copied.
    virtual Component* CloneInto(GameObject& /*target*/) const { return nullptr; }

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const { return *transform_; }

    // The enabled flag. Changing it on an active object runs OnEnable/OnDisable.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an active object, created and not destroyed.
    bool isActiveAndEnabled() const { return live_; }

    // Timed sequences owned by this component (see coroutine.h).
    CoroutineId StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    // Delayed calls by name. A name is registered once with the method it runs; Invoke schedules
    // it `delaySeconds` from now (it runs at step 8 of the first frame at or after that time, never
    // in the current frame). Delayed calls run even while the object is inactive, but never after
    // the component is destroyed.
    void RegisterInvokable(std::string name, std::function<void()> method);
    void Invoke(std::string_view name, float delaySeconds);
    // Schedules `method` under `name` (it need not be registered).
    void Invoke(std::string_view name, float delaySeconds, std::function<void()> method);
    // Runs after `delaySeconds`, then every `repeatSeconds` until cancelled.
    void InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Shortcuts to the object's lookups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

  private:
    friend class GameObject;
    friend class World;
    friend std::vector<Component*> FindAllComponents(bool (*match)(const Component*));

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, which it keeps for life (one load less per call)
    bool enabled_ = true;
    bool awoken_ = false;     // Awake ran
    bool live_ = false;       // OnEnable ran and OnDisable has not since
    bool started_ = false;    // Start ran (or was given up)
    bool destroyed_ = false;  // destruction begun: no further hooks
    bool marked_ = false;     // Destroy()ed: goes at the end of this frame
    int runningSequences_ = 0;
    int pendingInvokes_ = 0;
    uint64_t order_ = 0;  // creation order
    std::vector<std::pair<std::string, std::function<void()>>> invokables_;
};

namespace detail {

// dynamic_cast<T*>(c), remembering for each T the last component class that was a T and the last
// that was not: lookups ask the same classes for the same types again and again, and a failing
// dynamic_cast walks the class's bases comparing their names. (A class is known by its type_info;
// one seen through two addresses is merely cast again.)
template <class T>
T* ComponentCast(Component* c) {
    struct Seen {
        const std::type_info* is = nullptr;
        const std::type_info* isNot = nullptr;
    };
    thread_local Seen seen;
    const std::type_info* type = &typeid(*c);
    if (type == seen.is) return static_cast<T*>(c);
    if (type == seen.isNot) return nullptr;
    T* t = dynamic_cast<T*>(c);
    (t ? seen.is : seen.isNot) = type;
    return t;
}

// Which per-frame hooks a component class has of its own, so that the update passes visit only
// the components that do something there (most sprite renderers, colliders and UI graphics have
// neither). Read from the class at compile time: `&T::Update` names the Update that T's own
// lookup finds, a member of Component exactly when no class from T up declares one. An Update the
// class keeps private or protected, or overloads, cannot be named here and counts as its own.
struct ComponentHooks {
    bool update = true;
    bool fixedUpdate = true;
};

template <class T>
constexpr ComponentHooks HooksOf() {
    ComponentHooks hooks;
    if constexpr (requires { &T::Update; })
        hooks.update = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    if constexpr (requires { &T::FixedUpdate; })
        hooks.fixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    return hooks;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// GameObject

class GameObject : public Object {
  public:
    std::string name;

    // Makes a new active object with a plain transform (or a rect transform for UI) under
    // `parent` (null: a root of the current scene). Components added to an active object are
    // created (Awake, OnEnable) at once, unless a scene or a template is being built, in which
    // case they are created when the build ends.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    static GameObject* CreateUI(std::string name, Transform* parent = nullptr);

    Transform& transform() const { return *transform_; }
    // The rect transform of a UI object, null otherwise.
    RectTransform* rectTransform() const;

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent too (kept as they change: asked for at every hook).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs Awake (first time) and OnEnable on its and its children's enabled
    // components, in hierarchy order; deactivating runs OnDisable and stops their sequences.
    // Setting the current value does nothing.
    void SetActive(bool value);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), detail::HooksOf<T>());
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first in child order; inactive objects are skipped
    // unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Self first, then the parents.
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_.get(); t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const detail::PooledVector<std::unique_ptr<Component>>& components() const { return components_; }

    // Kept across scene loads (set by DontDestroyOnLoad on the root).
    bool keptAcrossLoads() const;
    // Destroy() was called and the end of the frame has not come yet.
    bool isMarkedForDestruction() const { return marked_; }

    ~GameObject() override;

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend void DontDestroyOnLoad(GameObject* object);
    GameObject(std::string&& n, bool ui);
    void Attach(std::unique_ptr<Component> component, detail::ComponentHooks hooks);
    // Calls visit(object) depth-first from this object while it returns true.
    bool VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    // Brings activeInHierarchy_ up to date here and below, after this object's own flag or its
    // parent changed.
    void RefreshActiveInHierarchy();

    std::unique_ptr<Transform> transform_;
    detail::PooledVector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool kept_ = false;
    bool marked_ = false;
    bool destroyed_ = false;
    int scene_ = -1;  // the scene index it was built in
    uint64_t order_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

// ---------------------------------------------------------------------------------------------
// Templates

// A recipe that builds an object: it receives a fresh root (already under the spawn parent) and
// adds components and children to it. While it runs, creation hooks are held back; when it
// returns, the root's active components get Awake then OnEnable, in creation order.
// Copies share one recipe (a template held by each of thousands of spawned objects costs no copy
// of what its recipe captured).
class Template {
  public:
    using Recipe = std::function<void(GameObject& root)>;

    Template() = default;
    Template(std::string name, Recipe recipe, bool ui = false)
        : name_(std::move(name)),
          recipe_(recipe ? std::make_shared<const Recipe>(std::move(recipe)) : nullptr),
          ui_(ui) {}

    explicit operator bool() const { return recipe_ != nullptr; }
    const std::string& name() const { return name_; }
    bool ui() const { return ui_; }
    const Recipe& recipe() const {
        static const Recipe none;
        return recipe_ ? *recipe_ : none;
    }

  private:
    std::string name_;
    std::shared_ptr<const Recipe> recipe_;
    bool ui_ = false;
};

// Holds back creation hooks while it lives, then runs them (Awake, OnEnable) for every component
// added meanwhile whose object is active, in creation order. Scene builds and templates use one;
// nested ones run the hooks when the outermost ends.
class DeferredCreation {
  public:
    DeferredCreation();
    ~DeferredCreation();
    DeferredCreation(const DeferredCreation&) = delete;
    DeferredCreation& operator=(const DeferredCreation&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Free functions, as game code calls them.

// Marks the object (with its children) for destruction at the end of this frame, or at the end
// of the first frame at or after `delaySeconds` from now. Once marked, its components get no
// further Start, FixedUpdate or Update (so a duplicate singleton that removes itself in Awake
// never starts); handles to it stay valid until the destruction itself.
void Destroy(GameObject* object, float delaySeconds = 0.0f);
// Removes one component the same way.
void Destroy(Component* component, float delaySeconds = 0.0f);

// Spawns a template under `parent` (null: a scene root); the root's local values are the
// recipe's. Returns the new root. An empty template logs an error and returns null.
GameObject* Instantiate(const Template& original, Transform* parent = nullptr);
// The same, then places the root at a world position and rotation (degrees).
GameObject* Instantiate(const Template& original, Vector3 position, float rotation,
                        Transform* parent = nullptr);
// Spawns and returns the root's component of type T (null when it has none).
template <class T>
T* Instantiate(const Template& original, Transform* parent = nullptr) {
    GameObject* o = Instantiate(original, parent);
    return o ? o->GetComponent<T>() : nullptr;
}
// Copies an existing object with its children under `parent`, keeping the original's local
// values: name, active flag, transform, and every component whose CloneInto makes a copy (the
// engine's own rendering, collider and UI components do). Hooks run as for a template.
// Fields are copied as they are: a handle, a button's listeners or a toggle's group still name
// what the original named. An object whose wiring must point into the copy is better built
// from a Template.
GameObject* Instantiate(const GameObject& original, Transform* parent);

// Keeps the object's root, with everything under it, across scene loads.
void DontDestroyOnLoad(GameObject* object);

// Every component of type T on live, active objects (not marked for destruction) of the loaded
// scene and the kept ones, in creation order.
std::vector<Component*> FindAllComponents(bool (*match)(const Component*));
template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (Component* c :
         FindAllComponents([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }))
        out.push_back(static_cast<T*>(c));
    return out;
}
// "The scene's one component of a type": the first of FindObjectsOfType, or null.
template <class T>
T* FindObjectOfType() {
    auto all = FindAllComponents([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    return all.empty() ? nullptr : static_cast<T*>(all.front());
}

}  // namespace hueleaf
