// The render list the engine builds from the scene, and the camera's conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace hueleaf {
namespace {

// Keeps a copy of the list it is handed.
class CapturingRenderer : public NullRenderer {
  public:
    // The copy lets a test read the frame after Step returns, even though the engine rewrites its
    // own list in place on the next one. The base class's answer is passed on unchanged, so the
    // engine sees the same result as with a plain NullRenderer.
    bool Render(const RenderList& list) override {
        last = list;
        return NullRenderer::Render(list);
    }
    RenderList last;
};

// A unit square centred on the origin, so a world transform's translation is also the centre of
// what is drawn. The name is how most tests here recognise a draw in the captured list.
std::shared_ptr<Sprite> Quad(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->bounds = {-0.5f, -0.5f, 1, 1};
    return s;
}

TEST(EngineRender, SpritesSortByOrderThenDepthThenCreationAndSkipHiddenOnes) {
    CapturingRenderer renderer;
    EngineSettings settings;
    settings.headlessWidth = 800;
    settings.headlessHeight = 600;
    // With a null window the frame takes its size from the headless settings, which is why the
    // list is expected to report 800 by 600.
    Engine engine(settings, nullptr, &renderer);
    // The renderer is returned so that a caller can still change it or its object, as the last
    // three sprites do, each to be skipped for a different reason: component disabled, object
    // inactive, sprite null.
    auto sprite = [](const char* name, int order, float z) {
        GameObject* o = GameObject::Create(name);
        o->transform().localPosition = {0, 0, z};
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = Quad(name);
        r->sortingOrder = order;
        return r;
    };
    sprite("order2", 2, 0);
    // Near is created before far yet must be listed after it, so depth outranks creation here: z 5
    // lies farther from the camera at z -10 than z -1 and is drawn first. The later sprite ties
    // with this one on both order and depth, so only creation order separates them.
    sprite("order1-near", 1, -1);
    sprite("order1-far", 1, 5);
    sprite("order1-near-later", 1, -1);
    sprite("order-1", -1, 0);
    sprite("disabled", 0, 0)->SetEnabled(false);
    sprite("inactive", 0, 0)->gameObject().SetActive(false);
    sprite("no sprite", 0, 0)->sprite = nullptr;
    GameObject* cam = GameObject::Create("camera");
    cam->transform().localPosition = {3, 4, -10};
    cam->AddComponent<Camera>()->orthographicSize = 7;

    GameObject* maskObject = GameObject::Create("mask");
    auto* mask = maskObject->AddComponent<SpriteMask>();
    mask->sprite = Quad("mask");
    mask->isCustomRangeActive = true;
    // The two ends of the range differ, so swapping them on the way into the list would fail the
    // checks below.
    mask->frontSortingOrder = 4;
    mask->backSortingOrder = 3;
    mask->shape = MaskShape::Disc;

    engine.Step(0.02f);
    const RenderList& list = renderer.last;
    EXPECT_EQ(list.width, 800);
    EXPECT_EQ(list.height, 600);
    std::vector<std::string> names;
    for (const SpriteDraw& d : list.sprites) names.push_back(d.sprite->name);
    EXPECT_EQ(names, (std::vector<std::string>{"order-1", "order1-far", "order1-near", "order1-near-later",
                                               "order2"}));
    // The list's camera position is two-dimensional: the -10 in z is dropped.
    EXPECT_EQ(list.camera.position, (Vector2{3, 4}));
    EXPECT_EQ(list.camera.orthographicSize, 7.0f);
    ASSERT_EQ(list.masks.size(), 1u);
    EXPECT_TRUE(list.masks[0].customRange);
    EXPECT_EQ(list.masks[0].frontSortingOrder, 4);
    EXPECT_EQ(list.masks[0].backSortingOrder, 3);
    EXPECT_EQ(list.masks[0].shape, MaskShape::Disc);
    EXPECT_EQ(&engine.renderList(), &engine.renderList());
    EXPECT_EQ(engine.renderList().sprites.size(), 5u);
}

// The list is rewritten in place every frame, in one pass while the renderers come in order and
// after a sort once one does not: frames switching between the two keep every entry right.
TEST(EngineRender, ListStaysSortedAsOrdersChangeBetweenFrames) {
    CapturingRenderer renderer;
    Engine engine({}, nullptr, &renderer);
    std::vector<SpriteRenderer*> r;
    for (const char* name : {"a", "b", "c", "d"}) {
        r.push_back(GameObject::Create(name)->AddComponent<SpriteRenderer>());
        r.back()->sprite = Quad(name);
    }
    // Each call steps the engine by one frame before reading, so the calls are successive frames
    // and their order matters. The result joins name and order for each draw, such as "a0b0" for
    // two sprites at order 0.
    auto names = [&] {
        engine.Step(0.02f);
        std::string out;
        for (const SpriteDraw& d : renderer.last.sprites)
            out += d.sprite->name + std::to_string(d.sortingOrder);
        return out;
    };
    EXPECT_EQ(names(), "a0b0c0d0");
    r[2]->sortingOrder = -1;  // out of order midway through the renderers
    EXPECT_EQ(names(), "c-1a0b0d0");
    // The list shrinks from four entries to three here, so nothing from the longer previous frame
    // may remain at its end.
    r[0]->SetEnabled(false);
    r[2]->sortingOrder = 0;  // in order again, one fewer
    EXPECT_EQ(names(), "b0c0d0");
    // Now c leaves its place between b and d and goes last, while b and d tie at 0 and keep
    // creation order.
    r[2]->sortingOrder = 3;
    EXPECT_EQ(names(), "b0d0c3");
}

// Renderers whose orders come in runs (a picture's parts, then the copies of their reveals) or all
// over the place: each frame's list is in drawing order, also in the frame after a sorted one
// and once the renderers are back in order.
TEST(EngineRender, ListIsInDrawingOrderWhateverRunsTheOrdersComeIn) {
    CapturingRenderer renderer;
    Engine engine({}, nullptr, &renderer);
    // All sixty renderers share this sprite, so names cannot tell them apart and the checks below
    // use renderId instead.
    auto sprite = Quad("q");
    std::vector<SpriteRenderer*> r;
    for (int i = 0; i < 60; ++i) {
        r.push_back(GameObject::Create("r" + std::to_string(i))->AddComponent<SpriteRenderer>());
        r.back()->sprite = sprite;
    }
    // Each order function maps a creation index to a sorting order. The copies case gives 0, 3,
    // ... 87 and then 1, 4, ... 88, two rising runs that interleave without ties. The three runs
    // merge into exactly 0 to 59. In the five-run case each order from 0 to 5 is held by ten
    // renderers, order 0 by indices 0, 1, 12, 13 and so on.
    struct Case {
        const char* what;
        int (*order)(int i);
    } cases[] = {
        {"one run", [](int i) { return i; }},
        {"parts, then their copies", [](int i) { return i < 30 ? 3 * i : 3 * (i - 30) + 1; }},
        {"three runs", [](int i) { return (i % 20) * 3 + i / 20; }},
        {"five runs, ties kept in creation order", [](int i) { return (i % 12) / 2; }},
        {"descending: a run each", [](int i) { return -i; }},
        {"back to one run", [](int i) { return i; }},
    };
    // The cases share one engine and one set of renderers, so each starts from the list the
    // previous case left. Reordering them changes which transitions are covered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, int>> expected;  // order, creation index
        for (int i = 0; i < 60; ++i) {
            r[static_cast<size_t>(i)]->sortingOrder = c.order(i);
            expected.emplace_back(c.order(i), i);
        }
        // Pairs compare by order first and creation index second, so a plain sort yields the tie
        // rule the engine must follow.
        std::sort(expected.begin(), expected.end());
        // The first frame follows a change of orders, the second repeats it with nothing changed;
        // both must give the same list.
        for (int frame = 0; frame < 2; ++frame) {
            engine.Step(0.02f);
            // An assertion that stops the test, because the loop below indexes the list by the
            // expected size.
            ASSERT_EQ(renderer.last.sprites.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) {
                const SpriteDraw& d = renderer.last.sprites[k];
                EXPECT_EQ(d.sortingOrder, expected[k].first) << k;
                EXPECT_EQ(d.objectId, r[static_cast<size_t>(expected[k].second)]->renderId()) << k;
            }
        }
    }
}

TEST(EngineRender, WorldTransformsComposeParentsAndRendererSettingsCarryOver) {
    CapturingRenderer renderer;
    Engine engine({}, nullptr, &renderer);
    GameObject* parent = GameObject::Create("parent");
    parent->transform().localPosition = {10, 0, 0};
    parent->transform().localScale = {2, 2, 1};
    parent->transform().localRotation = 90;
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->transform().localPosition = {1, 0, 0};
    auto* r = child->AddComponent<SpriteRenderer>();
    r->sprite = Quad("child");
    r->color = Color(0.5f, 0.5f, 0.5f, 1);
    r->material.mode = MaterialMode::SolidTint;
    r->material.tint = Color(1, 0, 0, 1);
    r->maskInteraction = MaskInteraction::VisibleInsideMask;
    engine.Step(0.02f);
    ASSERT_EQ(renderer.last.sprites.size(), 1u);
    const SpriteDraw& d = renderer.last.sprites[0];
    // The child's local (1, 0) goes through the parent's turn and scale to (10, 2).
    const Vector2 origin = d.world.Apply({0, 0});
    EXPECT_NEAR(origin.x, 10.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-5f);
    // The child's (1, 0) becomes (2, 0) in the parent, (4, 0) after scaling, (0, 4) after the
    // quarter turn and (10, 4) after the move. It is 2 away from the origin, the parent's scale.
    const Vector2 unitX = d.world.Apply({1, 0});
    EXPECT_NEAR(unitX.x, 10.0f, 1e-5f);
    EXPECT_NEAR(unitX.y, 4.0f, 1e-5f);
    EXPECT_EQ(child->transform().position().x, origin.x);
    EXPECT_EQ(d.material.mode, MaterialMode::SolidTint);
    EXPECT_TRUE(d.material.tint.ExactlyEquals(Color(1, 0, 0, 1)));
    EXPECT_TRUE(d.color.ExactlyEquals(Color(0.5f, 0.5f, 0.5f, 1)));
    EXPECT_EQ(d.maskInteraction, MaskInteraction::VisibleInsideMask);
    EXPECT_EQ(d.objectId, r->renderId());
    // World <-> local conversion round trips.
    const Vector3 local = child->transform().InverseTransformPoint({7, 3, 0});
    const Vector3 back = child->transform().TransformPoint(local);
    EXPECT_NEAR(back.x, 7.0f, 1e-4f);
    EXPECT_NEAR(back.y, 3.0f, 1e-4f);
    // The unit quad doubled by the parent's scale is 2 wide, and a quarter turn of a square leaves
    // its bounding box that size, centred on the child's origin.
    const Rect bounds = r->WorldBounds();
    EXPECT_NEAR(bounds.width, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.center().y, 2.0f, 1e-5f);
}

// Sprites and masks under several parents that share a turned and scaled container (the masks and
// copies of reveals under their parts): each lands where its own transform puts it.
TEST(EngineRender, NestedSpritesAndMasksLandWhereTheirTransformsPutThem) {
    CapturingRenderer renderer;
    Engine engine({}, nullptr, &renderer);
    GameObject* container = GameObject::Create("container");
    container->transform().localPosition = {5, -3, 2};
    // The uneven x and y scale matters: a part turned inside it comes out sheared, so its world
    // mapping cannot be reduced to one position, angle and scale.
    container->transform().localScale = {2, 3, 0.5f};
    container->transform().localRotation = 30;
    std::vector<Transform*> placed;
    for (int i = 0; i < 3; ++i) {
        GameObject* part = GameObject::Create("part", &container->transform());
        part->transform().localPosition = {static_cast<float>(i), 1, -1};
        part->transform().localRotation = 10.0f * static_cast<float>(i);
        part->AddComponent<SpriteRenderer>()->sprite = Quad("part");
        for (int k = 0; k < 2; ++k) {
            GameObject* child = GameObject::Create("child", &part->transform());
            child->transform().localPosition = {0.5f * static_cast<float>(k), 2, -0.25f};
            child->transform().localScale = {4, 4, 1};
            if (k == 0)
                child->AddComponent<SpriteRenderer>()->sprite = Quad("copy");
            else
                child->AddComponent<SpriteMask>()->sprite = Quad("mask");
            // Each part adds its copy and then its mask, so the copy of part i sits at index 2i
            // and its mask at 2i + 1. The lookups below rely on this.
            placed.push_back(&child->transform());
        }
    }
    engine.Step(0.02f);
    // Where a world transform takes a few local points, against the transform's own mapping.
    auto expectAt = [](const Affine2D& world, const Transform& t) {
        // The origin and the two unit points fix an affine map completely, so agreement on these
        // three means agreement everywhere.
        for (const Vector2 p : {Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}}) {
            const Vector3 expected = t.TransformPoint({p.x, p.y, 0});
            EXPECT_NEAR(world.Apply(p).x, expected.x, 1e-4f);
            EXPECT_NEAR(world.Apply(p).y, expected.y, 1e-4f);
        }
    };
    size_t copies = 0;
    for (const SpriteDraw& d : renderer.last.sprites) {
        if (d.sprite->name != "copy") continue;
        SCOPED_TRACE("copy " + std::to_string(copies));
        // The copies have equal order and depth, so they are listed in creation order and a
        // running count finds each one's transform.
        const Transform& t = *placed[2 * copies++];
        expectAt(d.world, t);
        EXPECT_NEAR(d.depth, t.position().z, 1e-6f);
    }
    // Without this count, a list holding no copies would pass the loop unchecked.
    EXPECT_EQ(copies, 3u);
    ASSERT_EQ(renderer.last.masks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("mask " + std::to_string(i));
        expectAt(renderer.last.masks[i].world, *placed[2 * i + 1]);
    }
}

TEST(EngineRender, UiComesInHierarchyOrderWithClipsAndScaledText) {
    CapturingRenderer renderer;
    EngineSettings settings;
    settings.headlessWidth = 540;
    settings.headlessHeight = 960;
    Engine engine(settings, nullptr, &renderer);
    GameObject* canvas = GameObject::CreateUI("canvas");
    canvas->AddComponent<Canvas>();  // 1080 x 1920 reference: scale 0.5
    GameObject* panel = GameObject::CreateUI("panel", &canvas->transform());
    panel->rectTransform()->sizeDelta = {400, 400};
    auto* panelImage = panel->AddComponent<Image>();
    panelImage->type = ImageType::Filled;
    panelImage->fillAmount = 0.25f;
    panel->AddComponent<RectMask2D>();
    GameObject* label = GameObject::CreateUI("label", &panel->transform());
    auto* text = label->AddComponent<Text>();
    text->text = "Привет";
    text->fontSize = 40;
    GameObject* hidden = GameObject::CreateUI("hidden", &canvas->transform());
    hidden->AddComponent<Image>();
    hidden->SetActive(false);
    engine.Step(0.02f);

    const auto& ui = renderer.last.ui;
    ASSERT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[0].kind, UiDraw::Kind::Image);
    // The 400 by 400 panel halves to 200 by 200 pixels and is centred on the screen: (540 - 200) /
    // 2 = 170 and (960 - 200) / 2 = 380.
    EXPECT_EQ(ui[0].image.rect, (Rect{170, 380, 200, 200}));
    EXPECT_TRUE(ui[0].image.radialFill);
    EXPECT_EQ(ui[0].image.fillAmount, 0.25f);
    // The mask clips what lies under the panel, not the panel's own image; the label below carries
    // the panel's rectangle as its clip.
    EXPECT_FALSE(ui[0].clipped);
    EXPECT_EQ(ui[1].kind, UiDraw::Kind::Text);
    EXPECT_EQ(ui[1].text.text, "Привет");
    EXPECT_EQ(ui[1].text.fontSize, 20.0f);
    EXPECT_TRUE(ui[1].clipped);
    EXPECT_EQ(ui[1].clipRect, (Rect{170, 380, 200, 200}));
}

TEST(EngineCamera, ScreenAndWorldPointsConvertBothWays) {
    EngineSettings settings;
    settings.headlessWidth = 1000;
    settings.headlessHeight = 500;
    Engine engine(settings);
    GameObject* o = GameObject::Create("camera");
    o->transform().localPosition = {100, 50, -10};
    Camera* cam = o->AddComponent<Camera>();
    // orthographicSize is half the visible height, so 250 covers 500 units over 500 pixels. Screen
    // (0, 0) is then 500 left of and 250 below the camera at (100, 50), which gives (-400, -200).
    // Screen z is the distance in front of the camera.
    cam->orthographicSize = 250;  // one world unit per pixel
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_EQ(cam->pixelWidth(), 1000);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    struct Case {
        Vector3 screen;
        Vector3 world;
    };
    const Case cases[] = {
        {{500, 250, 10}, {100, 50, 0}},  // the centre, 10 in front of the camera
        {{0, 0, 0}, {-400, -200, -10}},
        {{1000, 500, 0}, {600, 300, -10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cam->ScreenToWorldPoint(c.screen), c.world);
        EXPECT_EQ(cam->WorldToScreenPoint(c.world), c.screen);
    }
    cam->orthographicSize = 500;  // zoomed out: two units per pixel
    // At two units per pixel the corner lies 1000 left and 500 below: 100 - 1000 = -900 and 50 -
    // 500 = -450.
    EXPECT_EQ(cam->ScreenToWorldPoint({0, 0, 0}), (Vector3{-900, -450, -10}));
    o->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

// Answers as a renderer that keeps its last frame would: nothing new unless told to redraw.
class KeepingRenderer : public NullRenderer {
  public:
    // The base call comes first so that every frame is counted, drawn or not. The return value
    // reports whether there is something new, and clearing the flag makes the next call answer
    // false until Invalidate is called.
    bool Render(const RenderList& list) override {
        NullRenderer::Render(list);
        const bool drawn = invalidated;
        invalidated = false;
        return drawn;
    }
    void Invalidate() override { invalidated = true; }
    // Starts true so that the very first frame counts as new.
    bool invalidated = true;
};

TEST(EngineRender, OnlyNewFramesArePresentedAndAResizedOrRestoredWindowGetsOne) {
    KeepingRenderer renderer;
    ScriptedWindow window;
    Engine engine({}, &window, &renderer);
    engine.StepFrames(5, 0.02f);
    EXPECT_EQ(renderer.frames, 5);
    // All five frames reach the renderer, but only the first returned true, so the window is
    // presented once.
    EXPECT_EQ(window.presented, 1);

    for (InputEvent::Type type : {InputEvent::Type::Resized, InputEvent::Type::Foreground}) {
        InputEvent e;
        e.type = type;
        // The event carries the window's current size, so a redraw is expected even though the
        // dimensions do not change.
        e.width = window.width;
        e.height = window.height;
        window.Push(e);
        engine.StepFrames(3, 0.02f);
    }
    // One present from the start plus one for each event; the other two frames after each event
    // add none.
    EXPECT_EQ(window.presented, 3);
}

}  // namespace
}  // namespace hueleaf
