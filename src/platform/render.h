// What the engine hands the renderer each frame: a flat, sorted list of plain data.
//
// The engine walks the scene (sprite renderers, sprite masks, the camera, the UI canvas) and fills
// a RenderList; a renderer backend draws it. Headless runs use a renderer that draws nothing,
// render tests use the GPU backend offscreen and read the frame back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/affine.h"
#include "platform/graphics.h"

namespace hueleaf {

enum class MaskInteraction {
    None,               // drawn everywhere
    VisibleInsideMask,  // drawn only where a mask acting on its sorting order covers it
};

// One sprite renderer in world space.
struct SpriteDraw {
    std::shared_ptr<const Sprite> sprite;
    Affine2D world;      // sprite units -> world units
    float depth = 0.0f;  // world z; nearer the camera (smaller z) draws later at equal order
    int sortingOrder = 0;
    Material material;             // how the sprite is coloured
    Color color = Color::White();  // the renderer's colour, multiplied in
    MaskInteraction maskInteraction = MaskInteraction::None;
    uint64_t objectId = 0;  // stable per renderer, for caching
};

// What a sprite mask covers.
enum class MaskShape {
    Sprite,  // where the mask sprite's mesh has triangles
    Disc,    // the circle inscribed in the mask sprite's bounds (an ellipse when they are not square)
};

// One sprite mask in world space. A mask with a custom range acts on sprites whose sorting order
// lies in backSortingOrder..frontSortingOrder, both included (a reveal's mask with back s + 1 and
// front s + 2 acts on its copy at s + 1); without one it acts on every masked sprite.
struct MaskDraw {
    std::shared_ptr<const Sprite> sprite;  // the mask's mesh (and with MaskShape::Disc its bounds)
    Affine2D world;
    bool customRange = false;
    int frontSortingOrder = 0;
    int backSortingOrder = 0;
    // A disc lets a renderer clip to the circle itself rather than draw the mesh into a stencil.
    MaskShape shape = MaskShape::Sprite;
};

struct CameraView {
    Vector2 position;            // world position the view is centred on
    float orthographicSize = 5;  // half the view's height in world units
    Color background{0.95f, 0.95f, 0.95f, 1.0f};
};

enum class TextAlign { Left, Center, Right };

// User-interface items in screen pixels, origin bottom-left, drawn in list order after the world.
struct UiImageDraw {
    Rect rect;                             // screen pixels
    std::shared_ptr<const Sprite> sprite;  // null: a plain rectangle of `color`
    Color color = Color::White();
    // Radial fill: 1 draws the whole image; below 1 only that fraction of a full turn,
    // clockwise from the top, is drawn.
    float fillAmount = 1.0f;
    bool radialFill = false;
    bool preserveAspect = false;
    float rotationDegrees = 0.0f;  // counter-clockwise, about the rect's centre
};

struct UiTextDraw {
    Rect rect;            // screen pixels
    std::string text;     // UTF-8
    float fontSize = 24;  // pixels
    Color color = Color::Black();
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

struct UiDraw {
    enum class Kind { Image, Text } kind = Kind::Image;
    UiImageDraw image;
    UiTextDraw text;
    bool clipped = false;  // drawn only inside clipRect (e.g. a scroll view's viewport)
    Rect clipRect;         // screen pixels, origin bottom-left
};

struct RenderList {
    int width = 0;  // the frame's size in pixels
    int height = 0;
    CameraView camera;
    std::vector<SpriteDraw> sprites;  // sorted: sorting order, then depth (far first), then list order
    std::vector<MaskDraw> masks;
    std::vector<UiDraw> ui;
};

// A frame read back from the renderer: RGBA8, rows top to bottom.
using Frame = Texture;

// What a renderer holds on the GPU now (meshes, textures, texts drawn into textures).
struct GpuObjectCounts {
    size_t meshes = 0;
    size_t textures = 0;
    size_t texts = 0;
};

class IRenderer {
  public:
    virtual ~IRenderer() = default;
    // Nothing held, for a renderer that keeps nothing on a GPU.
    virtual GpuObjectCounts GpuObjects() const { return {}; }
    // Draws the list; true when a new frame was drawn for the window to show. A renderer may keep
    // its last frame and answer false when the list would draw exactly what it drew last.
    virtual bool Render(const RenderList& list) = 0;
    // The next Render draws anew even if nothing changed (the window's contents were lost).
    virtual void Invalidate() {}
    // The GPU context was lost (a browser's WebGL context, an Android app paused, a device reset):
    // every GPU object the renderer held is gone, and it must not touch any. Render draws nothing
    // until ContextRestored.
    virtual void ContextLost() {}
    // A new context is current: the renderer builds what it needs again, from what it keeps and
    // what the lists bring, so the next frame shows what the last one before the loss showed.
    // False (logged) when it cannot draw in the new context.
    virtual bool ContextRestored() { return true; }
    // The last frame drawn, as the player saw it; an empty texture when nothing is drawn.
    virtual Frame ReadFrame() = 0;
    // Measures a text as Render would draw it, in pixels (width, height).
    virtual Vector2 MeasureText(const std::string& text, float fontSize, bool bold) = 0;
};

}  // namespace hueleaf
