// The UI model driven by scripted pointer input: clicks, blocking, toggles, layout, scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"

namespace hueleaf {
namespace {

// A 1080 x 1920 screen with a canvas of the same reference resolution (scale 1).
class EngineUi : public ::testing::Test {
  protected:
    EngineUi() : engine_({}, &window_) {
        canvas_ = GameObject::CreateUI("canvas");
        canvas_->AddComponent<Canvas>();
    }

    // A control with an image, centred at `centre` (screen pixels).
    template <class T = Button>
    T* Control(const char* name, Vector2 centre, Vector2 size = {200, 100}, Transform* parent = nullptr) {
        GameObject* o = GameObject::CreateUI(name, parent ? parent : &canvas_->transform());
        RectTransform* r = o->rectTransform();
        r->sizeDelta = size;
        r->SetPosition({centre.x, centre.y, 0});
        o->AddComponent<Image>();
        return o->AddComponent<T>();
    }
    void Click(Vector2 down, Vector2 up) {
        window_.PointerDown(down);
        engine_.Step(0.02f);
        window_.PointerMove(up);
        window_.PointerUp(up);
        engine_.Step(0.02f);
    }

    ScriptedWindow window_;
    Engine engine_;
    GameObject* canvas_;
};

TEST_F(EngineUi, APressTimerFiresOnceAPressHeldLongEnoughAndStartsOverAfterARelease) {
    Button* b = Control("button", {540, 960});
    PressTimer timer(0.09f);
    std::vector<bool> fired;
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            engine_.Step(0.02f);
            fired.push_back(timer.Step(b, 0.02f));
        }
    };
    window_.PointerDown({540, 960});
    frames(7);  // held 0.14 s: fires in the fifth frame held (past 0.09 s), once
    EXPECT_EQ(fired, (std::vector<bool>{false, false, false, false, true, false, false}));
    EXPECT_TRUE(timer.Reached());
    window_.PointerUp({540, 960});
    fired.clear();
    frames(1);
    EXPECT_FALSE(timer.Reached());
    // A short press after it does not add up with the last.
    window_.PointerDown({540, 960});
    frames(3);
    window_.PointerUp({540, 960});
    frames(1);
    window_.PointerDown({540, 960});
    frames(3);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), true), 0);
    EXPECT_FALSE(timer.Step(nullptr, 1.0f));
}

TEST_F(EngineUi, ReleaseOverTheControlThatGotThePressClicksIt) {
    int clicks = 0;
    Button* b = Control("button", {540, 960});
    b->onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(b->gameObject().rectTransform()->ScreenRect(), (Rect{440, 910, 200, 100}));

    struct Case {
        Vector2 down, up;
        int clicks;
    };
    const Case cases[] = {
        {{540, 960}, {600, 1000}, 1},  // inside, moved but still inside
        {{540, 960}, {900, 960}, 0},   // released outside
        {{900, 960}, {540, 960}, 0},   // pressed outside
        {{440, 910}, {640, 1010}, 1},  // the edges belong to the control
    };
    for (const Case& c : cases) {
        clicks = 0;
        Click(c.down, c.up);
        EXPECT_EQ(clicks, c.clicks) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
    }

    // The first finger works like the mouse.
    clicks = 0;
    window_.TouchDown(1, {540, 960});
    engine_.Step(0.02f);
    EXPECT_TRUE(b->isPressed());
    window_.TouchUp(1, {540, 960});
    engine_.Step(0.02f);
    EXPECT_EQ(clicks, 1);

    clicks = 0;
    b->interactable = false;
    Click({540, 960}, {540, 960});
    EXPECT_EQ(clicks, 0);
}

TEST_F(EngineUi, TheTopmostGraphicTakesThePressAndBlocksThoseBelow) {
    int below = 0, above = 0;
    Control("below", {540, 960})->onClick.AddListener([&] { ++below; });
    Control("above", {600, 960})->onClick.AddListener([&] { ++above; });  // a later sibling: on top
    Click({600, 960}, {600, 960});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    Click({450, 960}, {450, 960});  // only the lower one is here
    EXPECT_EQ(below, 1);

    // A plain image on top blocks; inactive or not a raycast target, it blocks nothing.
    GameObject* cover = GameObject::CreateUI("cover", &canvas_->transform());
    cover->rectTransform()->anchorMin = {0, 0};
    cover->rectTransform()->anchorMax = {1, 1};
    cover->rectTransform()->sizeDelta = {0, 0};
    Image* coverImage = cover->AddComponent<Image>();
    EXPECT_TRUE(EventSystem::IsPointerOverUI({10, 10}));
    Click({450, 960}, {450, 960});
    EXPECT_EQ(below, 1);
    coverImage->raycastTarget = false;
    Click({450, 960}, {450, 960});
    EXPECT_EQ(below, 2);
    coverImage->raycastTarget = true;
    cover->SetActive(false);
    Click({450, 960}, {450, 960});
    EXPECT_EQ(below, 3);
    EXPECT_FALSE(EventSystem::IsPointerOverUI({10, 10}));

    // A canvas with a higher sorting order is on top of this one, whatever the creation order.
    GameObject* popup = GameObject::CreateUI("popup");
    popup->AddComponent<Canvas>()->sortingOrder = 5;
    int popupClicks = 0;
    Control("popup button", {450, 960}, {50, 50}, &popup->transform())->onClick.AddListener([&] {
        ++popupClicks;
    });
    GameObject* late = GameObject::CreateUI("late");
    late->AddComponent<Canvas>();
    Control("late button", {450, 960}, {50, 50}, &late->transform());
    Click({450, 960}, {450, 960});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(below, 3);
}

TEST_F(EngineUi, TogglesNotifyOnChangeOnlyAndGroupsKeepOneOn) {
    std::vector<bool> heard;
    Toggle* a = Control<Toggle>("a", {300, 960});
    Toggle* b = Control<Toggle>("b", {800, 960});
    a->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_TRUE(a->isOn());
    a->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(heard.empty());
    a->SetIsOn(false);  // no change, no notification
    EXPECT_TRUE(heard.empty());
    Click({300, 960}, {300, 960});
    EXPECT_TRUE(a->isOn());
    EXPECT_EQ(heard, std::vector<bool>{true});

    // Its graphic shows the state.
    Image* check = GameObject::CreateUI("check", &a->transform())->AddComponent<Image>();
    a->graphic = check;
    a->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(check->enabled());
    a->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->enabled());

    ToggleGroup* group = canvas_->AddComponent<ToggleGroup>();
    a->group = group;
    b->group = group;
    b->SetIsOnWithoutNotify(false);
    Click({800, 960}, {800, 960});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    Click({800, 960}, {800, 960});  // the group does not let the last one switch off
    EXPECT_TRUE(b->isOn());
}

TEST_F(EngineUi, CanvasScalesTheReferenceResolutionToTheScreen) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    const Case cases[] = {
        {1080, 1920, 0.0f, 1.0f},    {540, 960, 0.0f, 0.5f},    {1080, 1080, 0.0f, 1.0f},
        {1080, 1080, 1.0f, 0.5625f}, {1080, 1080, 0.5f, 0.75f},
    };
    Canvas* canvas = canvas_->GetComponent<Canvas>();
    for (const Case& c : cases) {
        window_.width = c.width;
        window_.height = c.height;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f)
            << c.width << "x" << c.height << " match " << c.match;
        const Rect screen = canvas_->rectTransform()->ScreenRect();
        EXPECT_NEAR(screen.width, static_cast<float>(c.width), 1e-3f);
        EXPECT_NEAR(screen.height, static_cast<float>(c.height), 1e-3f);
    }

    // At 540 x 960 (scale 0.5): a top-left anchored panel 10 units in, and a stretched bar in it.
    window_.width = 540;
    window_.height = 960;
    canvas->matchWidthOrHeight = 0;
    GameObject* panel = GameObject::CreateUI("panel", &canvas_->transform());
    RectTransform* p = panel->rectTransform();
    p->anchorMin = p->anchorMax = p->pivot = {0, 1};
    p->anchoredPosition = {10, -10};
    p->sizeDelta = {100, 50};
    EXPECT_EQ(p->ScreenRect(), (Rect{5, 960 - 5 - 25, 50, 25}));
    GameObject* bar = GameObject::CreateUI("bar", &panel->transform());
    RectTransform* r = bar->rectTransform();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 0};
    r->pivot = {0.5f, 0};
    r->sizeDelta = {-20, 10};
    EXPECT_EQ(r->rect().size(), (Vector2{80, 10}));
    EXPECT_EQ(r->ScreenRect(), (Rect{10, 930, 40, 5}));
    // Setting the screen position moves the anchored position (in canvas units).
    r->SetPosition({30, 940, 0});
    EXPECT_EQ(r->anchoredPosition, (Vector2{0, 20}));
}

TEST_F(EngineUi, GridPlacesActiveChildrenRowByRowFromTheTopLeft) {
    GameObject* gridObject = GameObject::CreateUI("grid", &canvas_->transform());
    RectTransform* g = gridObject->rectTransform();
    g->anchorMin = g->anchorMax = g->pivot = {0, 1};
    g->sizeDelta = {400, 0};
    auto* grid = gridObject->AddComponent<GridLayoutGroup>();
    grid->constraintCount = 3;
    grid->cellSize = {100, 50};
    grid->spacing = {10, 20};
    grid->paddingTop = 5;
    grid->fitHeightToContent = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 8; ++i) cells.push_back(GameObject::CreateUI("cell", g)->rectTransform());
    cells[1]->gameObject().SetActive(false);
    grid->Layout();
    // Active cells 0,2,3 | 4,5,6 | 7: three rows.
    EXPECT_EQ(g->rect().height, 5 + 3 * 50 + 2 * 20);
    auto topLeft = [&](int i) {
        const Rect r = cells[static_cast<size_t>(i)]->ScreenRect();
        return Vector2{r.xMin(), 1920 - r.yMax()};
    };
    EXPECT_EQ(topLeft(0), (Vector2{0, 5}));
    EXPECT_EQ(topLeft(2), (Vector2{110, 5}));
    EXPECT_EQ(topLeft(3), (Vector2{220, 5}));
    EXPECT_EQ(topLeft(4), (Vector2{0, 75}));
    EXPECT_EQ(topLeft(7), (Vector2{0, 145}));
    EXPECT_EQ(cells[7]->ScreenRect().size(), (Vector2{100, 50}));

    // A recycled grid: the children stand for cells 6 on of a list of 20 (seven rows).
    grid->firstCell = 6;
    grid->cellCount = 20;
    grid->Layout();
    EXPECT_EQ(g->rect().height, 5 + 7 * 50 + 6 * 20);
    EXPECT_EQ(topLeft(0), (Vector2{0, 145}));
    EXPECT_EQ(topLeft(3), (Vector2{220, 145}));
    EXPECT_EQ(topLeft(7), (Vector2{0, 285}));
}

TEST_F(EngineUi, ScrollViewDragsItsContentWithinBoundsAndADragDoesNotClick) {
    GameObject* view = GameObject::CreateUI("view", &canvas_->transform());
    RectTransform* v = view->rectTransform();
    v->sizeDelta = {1080, 500};  // centred: y 710..1210
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = GameObject::CreateUI("content", v);
    RectTransform* c = content->rectTransform();
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};
    c->pivot = {0.5f, 1};
    c->sizeDelta = {0, 1500};
    scroll->content = c;
    int clicks = 0;
    Control("item", {540, 1150}, {200, 100}, c)->onClick.AddListener([&] { ++clicks; });
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    Click({540, 1150}, {540, 1150});
    EXPECT_EQ(clicks, 1);

    // Drag up by 300 px: the content follows once the press has moved past the threshold.
    window_.PointerDown({540, 1150});
    engine_.Step(0.02f);
    window_.PointerMove({540, 1250});
    engine_.Step(0.02f);
    window_.PointerMove({540, 1450});
    engine_.Step(0.02f);
    window_.PointerUp({540, 1450});
    engine_.Step(0.02f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c->ScreenRect().yMax(), 1210 + 300);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.7f, 1e-5f);

    // Past the end it stops with the content's bottom on the view's.
    scroll->Scroll({0, 5000});
    EXPECT_EQ(c->ScreenRect().yMin(), 710);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    scroll->SetVerticalNormalizedPosition(1.0f);
    EXPECT_EQ(c->ScreenRect().yMax(), 1210);

    // Content outside the view is clipped away from hits.
    EXPECT_EQ(EventSystem::RaycastTopmost({540, 1300}), nullptr);

    // The wheel scrolls the view under the pointer (towards the player: content moves up).
    window_.PointerMove({540, 900});
    window_.Wheel(-1);
    engine_.Step(0.02f);
    EXPECT_EQ(c->ScreenRect().yMax(), 1210 + scroll->scrollSensitivity);
}

TEST_F(EngineUi, TheDrawnListPlacesImagesAsTheirRectsAndLeavesOutWhatIsClippedAway) {
    // A rotated, scaled panel holding a masked list of 40 rows, 100 px each, in a 500 px view.
    GameObject* panel = GameObject::CreateUI("panel", &canvas_->transform());
    RectTransform* p = panel->rectTransform();
    p->sizeDelta = {800, 1200};
    p->localScale = {0.9f, 0.8f, 1.0f};
    GameObject* view = GameObject::CreateUI("view", p);
    view->rectTransform()->sizeDelta = {600, 500};
    view->AddComponent<RectMask2D>();
    GameObject* content = GameObject::CreateUI("content", view->rectTransform());
    RectTransform* c = content->rectTransform();
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};
    c->pivot = {0.5f, 1};
    c->sizeDelta = {0, 4000};
    std::vector<Image*> rows;
    for (int i = 0; i < 40; ++i) {
        GameObject* row = GameObject::CreateUI("row", c);
        RectTransform* r = row->rectTransform();
        r->anchorMin = {0, 1};
        r->anchorMax = {1, 1};
        r->pivot = {0.5f, 1};
        r->anchoredPosition = {0, -100.0f * static_cast<float>(i)};
        r->sizeDelta = {-20, 90};
        rows.push_back(row->AddComponent<Image>());
    }
    GameObject* badge = GameObject::CreateUI("badge", &canvas_->transform());
    badge->rectTransform()->localRotation = 30.0f;
    Image* tilted = badge->AddComponent<Image>();
    engine_.Step(0.02f);

    const Rect clip = view->rectTransform()->ScreenRect();
    size_t drawnRows = 0;
    bool tiltedDrawn = false;
    for (const UiDraw& d : engine_.renderList().ui) {
        if (d.kind != UiDraw::Kind::Image) continue;
        const Rect expected = d.clipped ? Rect{} : tilted->rectTransform().ScreenRect();
        if (!d.clipped) {
            tiltedDrawn = true;
            EXPECT_NEAR(d.image.rect.x, expected.x, 1e-3f);
            EXPECT_NEAR(d.image.rect.width, expected.width, 1e-3f);
            EXPECT_NEAR(d.image.rotationDegrees, 30.0f, 1e-5f);
            continue;
        }
        EXPECT_EQ(d.clipRect, clip);
        ++drawnRows;
    }
    EXPECT_TRUE(tiltedDrawn);
    // Rows 0..4 overlap the 400 screen px (500 units at 0.8) of the view, and only those.
    size_t visible = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Rect r = rows[i]->rectTransform().ScreenRect();
        const bool overlaps = r.yMin() < clip.yMax() && clip.yMin() < r.yMax();
        if (!overlaps) continue;
        ++visible;
        bool found = false;
        for (const UiDraw& d : engine_.renderList().ui)
            found = found || (d.clipped && std::abs(d.image.rect.y - r.y) < 1e-3f &&
                              std::abs(d.image.rect.width - r.width) < 1e-3f);
        EXPECT_TRUE(found) << "row " << i;
    }
    EXPECT_EQ(visible, 5u);
    EXPECT_EQ(drawnRows, visible);

    // A culling mask skips whole rows outside it, but not one whose halo (reaching its margin
    // past the row) still shows inside: row 5 starts on the view's bottom edge.
    view->GetComponent<RectMask2D>()->cullMargin = 10.0f;
    for (Image* row : rows) {
        GameObject* halo = GameObject::CreateUI("halo", &row->rectTransform());
        RectTransform* h = halo->rectTransform();
        h->anchorMin = {0, 0};
        h->anchorMax = {1, 1};
        h->sizeDelta = {20, 20};
        halo->AddComponent<Image>()->color = Color::Black();
    }
    engine_.Step(0.02f);
    size_t halos = 0, clippedRows = 0;
    for (const UiDraw& d : engine_.renderList().ui) {
        if (d.kind != UiDraw::Kind::Image || !d.clipped) continue;
        (d.image.color == Color::Black() ? halos : clippedRows) += 1;
    }
    EXPECT_EQ(clippedRows, 5u);
    EXPECT_EQ(halos, 6u);
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

struct Counter : Component {
    static inline Handle<Counter> Instance;
    int starts = 0;
    void Awake() override {
        if (Instance) {
            Destroy(&gameObject());
            return;
        }
        Instance = this;
        DontDestroyOnLoad(&gameObject());
    }
};
struct Page : Component {
    void Start() override {
        if (Counter::Instance) ++Counter::Instance->starts;
    }
};

// Two scenes built by code, driven by scripted touches: a tap on the menu's button loads scene 1
// at the frame after the click; the kept counter object survives and counts both scenes' starts.
TEST(EngineScenes, ATappedButtonLoadsTheOtherSceneAtTheNextFrame) {
    auto build = [](int next) {
        GameObject::Create("counter")->AddComponent<Counter>();
        GameObject::Create("page")->AddComponent<Page>();
        GameObject* canvas = GameObject::CreateUI("canvas");
        canvas->AddComponent<Canvas>();
        GameObject* button = GameObject::CreateUI("button", &canvas->transform());
        button->rectTransform()->sizeDelta = {400, 200};
        button->AddComponent<Image>();
        button->AddComponent<Button>()->onClick.AddListener([next] { SceneManager::LoadScene(next); });
    };
    SceneManager::Register(0, [&] { build(1); });
    SceneManager::Register(1, [&] { build(0); });
    Counter::Instance = nullptr;
    {
        ScriptedWindow window;
        Engine engine({}, &window);
        SceneManager::LoadScene(0);
        engine.Step(0.02f);
        ASSERT_TRUE(Counter::Instance);
        EXPECT_EQ(Counter::Instance->starts, 1);

        window.TouchDown(3, {540, 960});
        engine.Step(0.02f);
        window.TouchUp(3, {545, 955});
        engine.Step(0.02f);  // the click asks for scene 1
        EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
        engine.Step(0.02f);  // built here
        EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
        EXPECT_EQ(Counter::Instance->starts, 2);
        EXPECT_EQ(FindObjectsOfType<Counter>().size(), 1u);
        engine.Step(0.02f);
        EXPECT_EQ(FindObjectsOfType<Button>().size(), 1u);  // the old scene's button is gone
    }
    EXPECT_FALSE(Counter::Instance);
}

}  // namespace
}  // namespace hueleaf
