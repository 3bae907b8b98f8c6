/*
 * Places scene objects, lays out UI rectangles, tracks which objects are active, and passes hooks,
 * timers, creation and destruction on to the current World. Transforms store local values only;
 * world values are worked out by walking up the parent chain at each call, so a changed parent
 * shows at once. The active state is the opposite: each object caches it, and SetActive and
 * SetParent must refresh the subtree before the World is told. Spawning and cloning build a whole
 * tree under a DeferredCreation, so Awake and OnEnable wait until the tree is complete.
 */
#include "engine/object.h"

#include <algorithm>

#include "engine/ui.h"
#include "engine/world.h"
#include "platform/affine.h"
#include "platform/log.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// Transform

namespace {

// `p` mapped back through `world`; the origin when `world` flattens the plane (a zero scale).
Vector2 Unmap(const Affine2D& world, Vector2 p) {
    return world.Inverse().value_or(Affine2D::Zero()).Apply(p);
}

}  // namespace

Transform::~Transform() = default;

Affine2D Transform::WorldAffine() const {
    Affine2D m = LocalAffine();
    // The parent goes on the left: a point passes through the local transform first and then
    // outward, one ancestor at a time.
    for (const Transform* p = parent_; p; p = p->parent_) m = Compose(p->LocalAffine(), m);
    return m;
}

float Transform::WorldZ() const {
    float z = localPosition.z;
    // Each parent scales the z gathered so far, then adds its own. A local z of 2 under a parent
    // with z 10 and z scale 3 gives 10 + 3 * 2 = 16.
    for (const Transform* p = parent_; p; p = p->parent_) z = p->localPosition.z + p->localScale.z * z;
    return z;
}

Vector3 Transform::position() const {
    // The origin taken through each transform up the chain: the same arithmetic as applying
    // WorldAffine() to it, without composing the matrices.
    Vector2 p = LocalAffine().Apply({0.0f, 0.0f});
    for (const Transform* t = parent_; t; t = t->parent_) p = t->LocalAffine().Apply(p);
    return Vector3(p, WorldZ());
}

// All three outputs are overwritten at the start, so callers may pass uninitialized variables, as
// SetPosition does.
void Transform::WorldChain(Affine2D& world, float& z, float& scaleZ) const {
    // One walk for WorldAffine(), WorldZ() and lossyScale().z, in their own arithmetic order.
    world = LocalAffine();
    z = localPosition.z;
    scaleZ = localScale.z;
    for (const Transform* p = parent_; p; p = p->parent_) {
        world = Compose(p->LocalAffine(), world);
        z = p->localPosition.z + p->localScale.z * z;
        scaleZ = scaleZ * p->localScale.z;
    }
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Affine2D parentWorld;
    float parentZ, scaleZ;
    parent_->WorldChain(parentWorld, parentZ, scaleZ);
    const Vector2 local = Unmap(parentWorld, world.XY());
    // Undoes WorldZ: with the parent at z 10 and a chain z scale of 2, world z 16 becomes (16 -
    // 10) / 2 = 3. A zero scale has no inverse, so the local z becomes 0 instead of a division by
    // zero; Unmap does the same for x and y.
    localPosition = {local.x, local.y, scaleZ != 0.0f ? (world.z - parentZ) / scaleZ : 0.0f};
}

// A plain sum of degrees that is not wrapped: 300 under a parent at 100 reads 400. Scales do not
// enter, not even negative ones.
float Transform::rotation() const {
    float r = localRotation;
    for (const Transform* p = parent_; p; p = p->parent_) r += p->localRotation;
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    localRotation = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation, so under a rotated parent with unequal x and y
// scales it only approximates the real stretch.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (const Transform* p = parent_; p; p = p->parent_)
        s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 origin = position();
    // x and y go through the full matrix, while z is handled apart because Affine2D covers the
    // plane only: the world z of this transform plus the scaled local z.
    return Vector3(WorldAffine().Apply(local.XY()), origin.z + lossyScale().z * local.z);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const float sz = lossyScale().z;
    return Vector3(Unmap(WorldAffine(), world.XY()), sz != 0.0f ? (world.z - position().z) / sz : 0.0f);
}

void Transform::KeepWorldAcross(Transform* newParent) {
    // The world values must be read while the old chain is still linked; after the relink the same
    // calls would answer for the new parent.
    const Vector3 world = position();
    const float rot = rotation();
    const Vector3 scale = lossyScale();
    // Relink first so the setters below see the new chain.
    parent_ = newParent;
    SetPosition(world);
    SetRotation(rot);
    const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::One();
    // A parent scale of 0 cannot be divided out, so that axis gets local scale 0. Otherwise a
    // world scale of 6 under a parent scale of 2 becomes a local 3.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    // Asking for the current parent changes nothing, not even the place among the siblings.
    if (newParent == parent_) return;
    // Walks up from the new parent looking for this transform, which would close a loop and make
    // each later walk up the chain endless. Passing the transform itself is caught on the first
    // step.
    for (Transform* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("Transform.SetParent: '" + gameObject_->name +
                       "' cannot become a child of its own descendant");
            return;
        }
    }
    const bool wasActive = gameObject_->activeInHierarchy();
    // Has to come before the relink, while parent_ still names the list that holds this transform.
    if (parent_) std::erase(parent_->children_, this);
    if (worldPositionStays) {
        KeepWorldAcross(newParent);
    } else {
        parent_ = newParent;
    }
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    // The new parent may be active where the old one was not, or the reverse. The cached flags are
    // refreshed first, and the World hears of it only when this object's effective state really
    // changed.
    gameObject_->RefreshActiveInHierarchy();
    const bool nowActive = gameObject_->activeInHierarchy();
    if (wasActive != nowActive) {
        if (World* w = World::Current()) w->PropagateActive(*gameObject_, nowActive);
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform.GetChild: index " + std::to_string(index) + " out of range on '" +
                   gameObject_->name + "'");
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    // A root also reads 0, so the result alone does not tell a root from a first child.
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    std::erase(siblings, this);
    // The index counts places after the removal, and out-of-range values go to the nearest end. In
    // A B C D, moving B to 2 first leaves A C D and then gives A C B D.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // The size still counts this transform, so it is one too high once the transform is removed;
    // the clamp in SetSiblingIndex brings it back to the end.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject_->name == childName) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    // The walk starts at the transform itself, so it counts as its own child. A null ancestor
    // gives false.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

RectTransform* Transform::AsRect() {
    // The flag is set by the RectTransform constructor, which makes the static_cast valid without
    // a dynamic_cast.
    return isRect() ? static_cast<RectTransform*>(this) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// RectTransform

namespace {

// The canvas whose root this is, when this rect transform is a canvas root.
Canvas* CanvasRootOf(const RectTransform& t) {
    // A canvas below another rect transform is laid out like an ordinary rect. One at the top, or
    // under a plain transform, is a canvas root.
    if (t.parent() && t.parent()->isRect()) return nullptr;
    return t.gameObject().GetComponent<Canvas>();
}

Vector2 ScreenSize() {
    if (World* w = World::Current())
        return {static_cast<float>(w->FrameWidth()), static_cast<float>(w->FrameHeight())};
    return {0.0f, 0.0f};
}

}  // namespace

Rect RectTransform::ParentRect() const {
    // Goes up recursively, parent by parent, until it meets a canvas root or a parent that is not
    // a rect. In the latter case the screen itself, in pixels, serves as the parent rectangle.
    if (parent_ && parent_->isRect()) return static_cast<const RectTransform*>(parent_)->rect();
    const Vector2 screen = ScreenSize();
    return {0.0f, 0.0f, screen.x, screen.y};
}

Rect RectTransform::rect() const {
    // A canvas root takes its size from the canvas; its anchors and sizeDelta play no part.
    if (const Canvas* canvas = CanvasRootOf(*this)) {
        const Vector2 size = canvas->size();
        return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    }
    return RectIn(ParentRect());
}

Rect RectTransform::RectIn(const Rect& p) const {
    // With anchors at 0 and 1, a parent 800 wide and sizeDelta -20, the width is 800 - 20 = 780,
    // and a pivot of 0.5 puts the left edge at -390. When both anchors are equal the parent's size
    // drops out and sizeDelta is the size.
    const Vector2 size{(anchorMax.x - anchorMin.x) * p.width + sizeDelta.x,
                       (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

namespace {

// Where the anchors put the pivot before anchoredPosition, in the parent's local units.
Vector2 AnchorReference(const RectTransform& t, const Rect& p) {
    // The pivot picks a point between the two anchors, which is then scaled into the parent.
    // Anchors 0 and 1 with pivot 0.25 in a parent starting at -400 and 800 wide give -400 + 0.25 *
    // 800 = -200.
    const Vector2 a{TweenLerp(t.anchorMin.x, t.anchorMax.x, t.pivot.x),
                    TweenLerp(t.anchorMin.y, t.anchorMax.y, t.pivot.y)};
    return {p.x + a.x * p.width, p.y + a.y * p.height};
}

}  // namespace

Affine2D RectTransform::RectAffine() const {
    // This is the step from canvas units to pixels, on which the world values of everything below
    // depend. On a screen 1600 wide with scale factor 2 and pivot 0.5, local x 100 lands at 800 +
    // 2 * 100 = 1000. The root's own rotation, scale and anchored position are ignored.
    if (const Canvas* canvas = CanvasRootOf(*this)) {
        const Vector2 screen = ScreenSize();
        const float s = canvas->scaleFactor();
        return Affine2D::TRS({pivot.x * screen.x, pivot.y * screen.y}, 0.0f, {s, s});
    }
    return LocalAffineIn(ParentRect());
}

Affine2D RectTransform::LocalAffineIn(const Rect& parentRect) const {
    return Affine2D::TRS(AnchorReference(*this, parentRect) + anchoredPosition, localRotation,
                         localScale.XY());
}

Rect RectTransform::ScreenRect() const {
    return WorldAffine().MapRect(rect());
}

void RectTransform::SetPosition(Vector3 screen) {
    // A canvas root is placed by the screen size and its pivot, so there is nothing to move.
    if (CanvasRootOf(*this)) return;
    const Vector2 local = parent_ ? Unmap(parent_->WorldAffine(), screen.XY()) : screen.XY();
    // Takes off what LocalAffineIn will add again: if the anchors put the pivot at 100 and the
    // target is 130 in the parent's units, anchoredPosition becomes 30.
    anchoredPosition = local - AnchorReference(*this, ParentRect());
    localPosition.z = screen.z;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    const Rect p = ParentRect();
    if (axis == 0)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * p.width;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * p.height;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    World* w = World::Current();
    // Before Awake, or once destruction has begun, only the flag is stored and no hook runs.
    if (!w || !gameObject_ || destroyed_ || !awoken_) return;
    // Enabling on an inactive object also stops at the flag, since OnEnable needs the object to be
    // active as well.
    if (value && gameObject_->activeInHierarchy())
        w->Enable(this);
    else if (!value)
        w->Disable(this);
}

CoroutineId Component::StartCoroutine(Coroutine routine) {
    World* w = World::Require("StartCoroutine");
    if (!w) return {};
    return w->StartSequence(this, std::move(routine));
}

void Component::StopCoroutine(CoroutineId id) {
    if (World* w = World::Current()) w->StopSequence(this, id);
}

void Component::StopAllCoroutines() {
    if (World* w = World::Current()) w->StopSequences(this);
}

void Component::RegisterInvokable(std::string name, std::function<void()> method) {
    // Registering a name again replaces its method, so names stay unique in the list.
    for (auto& entry : invokables_) {
        if (entry.first == name) {
            entry.second = std::move(method);
            return;
        }
    }
    invokables_.emplace_back(std::move(name), std::move(method));
}

namespace {

const std::function<void()>* FindInvokable(
    const std::vector<std::pair<std::string, std::function<void()>>>& list, std::string_view name) {
    // The returned pointer goes into the list itself, so registering another name may invalidate
    // it; InvokeRepeating uses it right away.
    for (const auto& entry : list)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

}  // namespace

void Component::Invoke(std::string_view name, float delaySeconds) {
    // A repeat time of 0 stands for a single call.
    InvokeRepeating(name, delaySeconds, 0.0f);
}

void Component::Invoke(std::string_view name, float delaySeconds, std::function<void()> method) {
    // The method comes with the call, so the registered names are not consulted and an unknown
    // name raises no warning.
    if (World* w = World::Require("Invoke"))
        w->ScheduleCall(this, name, delaySeconds, 0.0f, std::move(method));
}

void Component::InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds) {
    const std::function<void()>* method = FindInvokable(invokables_, name);
    if (!method) {
        Log::Warning("Trying to Invoke method: " + TypeName(*this) + "." + std::string(name) +
                     " couldn't be called.");
        return;
    }
    if (World* w = World::Require("Invoke"))
        w->ScheduleCall(this, name, delaySeconds, repeatSeconds, *method);
}

void Component::CancelInvoke(std::string_view name) {
    // The World takes the name by pointer: a name limits the request to calls under it, and null,
    // as in the overload below, means every call of this component. IsInvoking follows the same
    // convention.
    if (World* w = World::Current()) w->CancelCalls(this, &name);
}

void Component::CancelInvoke() {
    if (World* w = World::Current()) w->CancelCalls(this, nullptr);
}

bool Component::IsInvoking(std::string_view name) const {
    const World* w = World::Current();
    return w && w->HasCalls(this, &name);
}

bool Component::IsInvoking() const {
    const World* w = World::Current();
    return w && w->HasCalls(this, nullptr);
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string&& n, bool ui) : name(std::move(n)) {
    // Uses new because the transform constructors are protected and open to GameObject as a
    // friend; std::make_unique could not reach them.
    if (ui)
        transform_.reset(new RectTransform(this));
    else
        transform_.reset(new Transform(this));
}

GameObject::~GameObject() {
    // Components first: their destructors may still look at the object.
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World* w = World::Require("GameObject::Create");
    return w ? w->CreateObject(std::move(name), parent, false) : nullptr;
}

GameObject* GameObject::CreateUI(std::string name, Transform* parent) {
    World* w = World::Require("GameObject::CreateUI");
    return w ? w->CreateObject(std::move(name), parent, true) : nullptr;
}

RectTransform* GameObject::rectTransform() const {
    return transform_->AsRect();
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_->parent();
    // Reads the parent's cached flag, so the parent must be up to date first. That is why the
    // recursion below sets this object's flag before it visits the children.
    const bool value = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // The children's flags follow from this one: unchanged, they are up to date already.
    if (value == activeInHierarchy_) return;
    activeInHierarchy_ = value;
    for (const Transform* child : transform_->children()) child->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Under an inactive parent the object is inactive before and after the change, so only its own
    // flag is stored and no hooks are due.
    const bool parentActive = !transform_->parent() || transform_->parent()->gameObject().activeInHierarchy();
    activeSelf_ = value;
    // The whole subtree gets its new flags before the World is told, so anything it runs sees the
    // final state.
    RefreshActiveInHierarchy();
    if (!parentActive || destroyed_) return;
    if (World* w = World::Current()) w->PropagateActive(*this, value);
}

void GameObject::Attach(std::unique_ptr<Component> component, detail::ComponentHooks hooks) {
    Component* c = component.get();
    // Both links are set before registration, so Awake can use gameObject() and transform(). The
    // component's constructor ran earlier and cannot.
    c->gameObject_ = this;
    c->transform_ = transform_.get();
    // Most objects carry a few components: room for them at once.
    if (components_.capacity() == 0) components_.reserve(4);
    components_.push_back(std::move(component));
    World* w = World::Current();
    if (!w) return;
    w->Register(c, hooks);
    // During a deferred build, or on an inactive object, the component is only registered here and
    // its Awake comes later.
    if (!w->deferring() && !destroyed_ && activeInHierarchy()) w->AwakeAndEnable(c);
}

bool GameObject::keptAcrossLoads() const {
    // Only the root's flag counts, so moving an object under another root can change the answer.
    const Transform* t = transform_.get();
    while (t->parent()) t = t->parent();
    return t->gameObject().kept_;
}

bool GameObject::VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    // Returns true because skipping an inactive object is not a request to stop; false is kept for
    // a visitor that has finished, and it ends the whole walk.
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (const Transform* child : transform_->children()) {
        const GameObject& o = child->gameObject();
        // This object is already known to be active here, so the child's own flag settles whether
        // the child is.
        if (!includeInactive && !o.activeSelf_) continue;
        if (!o.VisitTree(includeInactive, visit)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deferred creation, destruction and spawning

DeferredCreation::DeferredCreation() {
    if (World* w = World::Require("DeferredCreation")) w->BeginDeferred();
}

DeferredCreation::~DeferredCreation() {
    if (World* w = World::Current()) w->EndDeferred();
}

void Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (World* w = World::Require("Destroy")) w->MarkForDestruction(object, delaySeconds);
}

void Destroy(Component* component, float delaySeconds) {
    if (!component) return;
    if (World* w = World::Require("Destroy")) w->MarkForDestruction(component, delaySeconds);
}

namespace {

GameObject* Spawn(const Template& original, Transform* parent, const Vector3* position, float rotation) {
    if (!original) {
        Log::Error("Instantiate: the template '" + original.name() + "' is empty");
        return nullptr;
    }
    World* w = World::Require("Instantiate");
    if (!w) return nullptr;
    // Must exist before the root is created. It ends on return, after the position is set below,
    // so Awake already sees the object in its final place.
    DeferredCreation deferred;
    GameObject* root = w->CreateObject(std::string(original.name()), parent, original.ui());
    try {
        original.recipe()(*root);
    } catch (const std::exception& e) {
        Log::Error("Instantiate: the template '" + original.name() + "' failed: " + e.what());
        // Switched off before the deferral ends, so the components of a half-built object do not
        // get their Awake; the object is then removed at the end of the frame.
        root->SetActive(false);
        w->MarkForDestruction(root, 0.0f);
        return nullptr;
    }
    if (position) {
        // SetPosition is virtual: for a UI template the position is in screen pixels, and a canvas
        // root ignores it.
        root->transform().SetPosition(*position);
        root->transform().SetRotation(rotation);
    }
    return root;
}

GameObject* CloneTree(World& w, const GameObject& original, Transform* parent) {
    const bool ui = original.transform().isRect();
    // Taken first: copying under the original's own transform adds the copy to this list.
    const auto children = original.transform().children();
    GameObject* copy = w.CreateObject(std::string(original.name), parent, ui);
    const Transform& from = original.transform();
    Transform& to = copy->transform();
    // Local values are copied field by field rather than through the world setters, so the copy
    // sits relative to its new parent as the original does to its own.
    to.localPosition = from.localPosition;
    to.localScale = from.localScale;
    to.localRotation = from.localRotation;
    if (ui) {
        // The casts hold because the copy was created with the same ui flag as the original.
        const auto& fromRect = static_cast<const RectTransform&>(from);
        auto& toRect = static_cast<RectTransform&>(to);
        toRect.anchorMin = fromRect.anchorMin;
        toRect.anchorMax = fromRect.anchorMax;
        toRect.pivot = fromRect.pivot;
        toRect.anchoredPosition = fromRect.anchoredPosition;
        toRect.sizeDelta = fromRect.sizeDelta;
    }
    copy->SetActive(original.activeSelf());
    // Runs after the transform and active flag are set, and before the children, so a parent's
    // components are added ahead of those of its children.
    for (const auto& c : original.components()) c->CloneInto(*copy);
    for (const Transform* child : children) CloneTree(w, child->gameObject(), &to);
    return copy;
}

}  // namespace

GameObject* Instantiate(const Template& original, Transform* parent) {
    // A null position tells Spawn to leave the root where the recipe put it.
    return Spawn(original, parent, nullptr, 0.0f);
}

GameObject* Instantiate(const Template& original, Vector3 position, float rotation, Transform* parent) {
    return Spawn(original, parent, &position, rotation);
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    World* w = World::Require("Instantiate");
    if (!w) return nullptr;
    // Covers the entire recursion, so no hook runs while part of the tree is still uncopied.
    DeferredCreation deferred;
    return CloneTree(*w, original, parent);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* root = object->transform().root();
    if (&root->gameObject() != object)
        Log::Warning("DontDestroyOnLoad: '" + object->name + "' is not a root object; keeping its root '" +
                     root->gameObject().name + "'");
    // Set on the root because keptAcrossLoads looks only there.
    root->gameObject().kept_ = true;
}

std::vector<Component*> FindAllComponents(bool (*match)(const Component*)) {
    std::vector<Component*> out;
    World* w = World::Current();
    if (!w) return out;
    for (Component* c : w->components()) {
        // The state flags are tested first, so match sees only components that are neither
        // destroyed nor marked. The enabled flag is not tested: a disabled component on an active
        // object is found too.
        if (c->destroyed_ || c->marked_ || !match(c)) continue;
        const GameObject& o = c->gameObject();
        if (o.isMarkedForDestruction() || !o.activeInHierarchy()) continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace hueleaf
