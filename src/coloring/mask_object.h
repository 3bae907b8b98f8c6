// MaskObject: the reveal of a part that has just been coloured.
//
// A mask grows from the tap point (or the part's centre for hints) and shows, inside it, a copy
// of the part drawn in its coloured look; after 0.9 s the part itself takes that look and the
// copy and the mask go. With s the part's sorting order (parts are 3 apart):
//
//   the part s,  its copy s + 1,  the mask's range back s + 1 to front s + 2, both included
//
// so a mask acts on its own part's copy and on nothing of any other part.
#pragma once

#include "engine/object.h"
#include "engine/rendering.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace hueleaf {

class MaskObject : public Component {
  public:
    static constexpr float kRevealSeconds = 0.9f;    // from ColorMe to the part's coloured look
    static constexpr float kGrowthPerSecond = 3.0f;  // scale growth per second, in units of maxSize

    Material normalMaterial;        // set in the template: the coloured look, for the copy and the part
    float maxSize = 0.0f;           // the larger side of the part sprite's bounds
    Handle<SpriteMask> spriteMask;  // the mask on this object, looked up when created

    void Awake() override;
    void Update() override;

    // Sets up the copy and the mask for the part drawn by `originalImage` and starts Process.
    // The mask object has been spawned as a child of the part; Init places it at `pos`.
    void Init(Vector3 pos, SpriteRenderer& originalImage);

    // The copy of the part shown inside the mask (gone once the reveal ends).
    GameObject* overVector() const { return overVector_.get(); }

  private:
    Coroutine Process(Handle<SpriteRenderer> originalImage, Material newMaterial,
                      Handle<GameObject> overVector);

    Handle<GameObject> overVector_;
};

}  // namespace hueleaf
