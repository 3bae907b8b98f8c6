#include "coloring/mask_object.h"

#include <algorithm>

#include "coloring/image_part.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "platform/log.h"

namespace hueleaf {

void MaskObject::Awake() {
    spriteMask = GetComponent<SpriteMask>();
}

void MaskObject::Update() {
    transform().localScale =
        transform().localScale + Vector3::One() * (Time::deltaTime * maxSize * kGrowthPerSecond);
}

void MaskObject::Init(Vector3 pos, SpriteRenderer& originalImage) {
    const int order = originalImage.sortingOrder;
    GameObject& part = originalImage.gameObject();

    // The copy: the part's own object without its children (this mask, other reveals), drawn only
    // inside a mask; it keeps the part's name, as a copied object does. Its collider and part
    // component make taps on it count as coloured. A part whose collider is off (its colour is not
    // the selected one) gives its copy neither: the copy's collider would stay off for the copy's
    // whole life, so taps could never reach it, and an auto-fill of the whole picture starts
    // thousands of reveals in one frame.
    GameObject* copy = GameObject::Create(part.name, &part.transform());
    copy->transform().localPosition = {0.0f, 0.0f, -0.0001f};
    auto* over = copy->AddComponent<SpriteRenderer>();
    over->sprite = originalImage.sprite;
    over->color = originalImage.color;
    over->maskInteraction = MaskInteraction::VisibleInsideMask;
    over->material = normalMaterial;
    over->sortingOrder = order + 1;
    if (auto* partComponent = part.GetComponent<ImagePart>()) {
        if (BoxCollider2D* box = partComponent->Collider(); box && box->enabled()) {
            auto* copyBox = copy->AddComponent<BoxCollider2D>();
            copyBox->size = box->size;
            copyBox->offset = box->offset;
            copy->AddComponent<ImagePart>()->MarkAsRevealCopy(*partComponent);
        }
    }
    overVector_ = copy;

    // In the part's plane at the tap point.
    transform().SetPosition(pos);
    Vector3 local = transform().localPosition;
    local.z = 0.0f;
    transform().localPosition = local;

    if (SpriteMask* mask = spriteMask.get()) {
        mask->isCustomRangeActive = true;
        mask->frontSortingOrder = order + 2;
        mask->backSortingOrder = order + 1;
    } else {
        Log::Error("MaskObject: the mask template has no sprite mask");
    }

    const Rect bounds = originalImage.sprite ? originalImage.sprite->bounds : Rect{};
    maxSize = std::max(bounds.width, bounds.height);

    StartCoroutine(Process(&originalImage, normalMaterial, copy));
}

Coroutine MaskObject::Process(Handle<SpriteRenderer> originalImage, Material newMaterial,
                              Handle<GameObject> overVector) {
    co_await Wait(kRevealSeconds);
    if (SpriteRenderer* image = originalImage.get()) image->material = newMaterial;
    if (GameObject* copy = overVector.get()) Destroy(copy);
    Destroy(&gameObject());
}

}  // namespace hueleaf
