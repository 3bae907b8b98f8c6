// What the menu tells the player when the catalog cannot be shown, on the real menu scene built
// headless: one indicator at a time, whatever order the catalog manager asks in, and no two texts
// or controls of the screen on top of each other, from a small phone to a wide desktop window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/sdl_gl/text_renderer.h"
#include "engine/ui.h"
#include "menu_scene.h"
#include "text_fit.h"

namespace hueleaf::menu_test {
namespace {

bool Shown(const Handle<GameObject>& o) {
    return o && o->activeInHierarchy();
}

bool IsAncestor(const Transform* ancestor, const Transform* t) {
    for (; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

bool Intersect(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// A visible text or control, as the screen shows it.
struct Box {
    std::string what;
    const Transform* transform;
    Rect rect;
};

// Every text with something to read and every control of the menu's canvas on the screen now
// (not the windows, which are hidden here).
std::vector<Box> VisibleBoxes() {
    std::vector<Box> boxes;
    for (Text* text : FindObjectsOfType<Text>()) {
        if (!text->enabled() || text->text.empty() || !text->gameObject().activeInHierarchy()) continue;
        boxes.push_back(
            {"text \"" + text->text + "\"", &text->transform(), text->rectTransform().ScreenRect()});
    }
    for (Button* button : FindObjectsOfType<Button>()) {
        if (!button->enabled() || !button->gameObject().activeInHierarchy()) continue;
        boxes.push_back({"button " + button->gameObject().name, &button->transform(),
                         button->gameObject().rectTransform()->ScreenRect()});
    }
    return boxes;
}

std::string Describe(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ") " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height));
}

// Each pair of boxes that overlaps (a label inside its own button does not count), and each box
// that leaves the screen.
std::vector<std::string> Clashes(const std::vector<Box>& boxes, float width, float height) {
    std::vector<std::string> clashes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        if (a.rect.xMin() < -0.5f || a.rect.yMin() < -0.5f || a.rect.xMax() > width + 0.5f ||
            a.rect.yMax() > height + 0.5f)
            clashes.push_back(a.what + " leaves the screen: " + Describe(a.rect));
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            if (IsAncestor(a.transform, b.transform) || IsAncestor(b.transform, a.transform)) continue;
            if (Intersect(a.rect, b.rect))
                clashes.push_back(a.what + " " + Describe(a.rect) + " over " + b.what + " " +
                                  Describe(b.rect));
        }
    }
    return clashes;
}

// The states the catalog manager can leave the grid in while it has no catalog to show.
enum class State { Loading, NoConnection, CatalogError };

void Enter(MenuController& menu, State state) {
    menu.StartConnection();
    if (state == State::Loading) return;
    menu.EndConnection();
    if (state == State::NoConnection) {
        menu.ConnectionError();
    } else {
        menu.JsonError();
    }
}

TEST_F(MenuScene, TheErrorIndicatorsShowOneAtATime) {
    OpenMenu();  // an empty catalog: the catalog's message
    EXPECT_TRUE(Shown(Menu().jsonError));
    EXPECT_FALSE(Shown(Menu().erorrObject));

    // Whatever the order of the calls, the last message asked for is the one shown.
    Menu().ConnectionError();
    EXPECT_TRUE(Shown(Menu().erorrObject));
    EXPECT_FALSE(Shown(Menu().jsonError));
    Menu().JsonError();
    EXPECT_TRUE(Shown(Menu().jsonError));
    EXPECT_FALSE(Shown(Menu().erorrObject));

    // A retry swaps the message for the loading ring, and an error shown over it takes its place.
    Menu().StartConnection();
    EXPECT_TRUE(Shown(Menu().loadingDataObject));
    EXPECT_FALSE(Shown(Menu().jsonError) || Shown(Menu().erorrObject));
    Menu().ConnectionError();
    EXPECT_FALSE(Shown(Menu().loadingDataObject));
    EXPECT_TRUE(Shown(Menu().erorrObject));
}

TEST_F(MenuScene, NoTwoTextsOrControlsOverlapInAnyStateOnAnyScreen) {
    TextRenderer font;
    const std::pair<int, int> screens[] = {{360, 640}, {720, 1280}, {1080, 1920}, {768, 1024}, {1024, 768},
                                           {800, 600}, {1280, 720}, {1366, 768},  {1920, 1080}};
    const std::pair<State, const char*> states[] = {
        {State::Loading, "Загрузка..."},
        {State::NoConnection, "Нет подключения к интернету"},
        {State::CatalogError, "Не удалось загрузить каталог"},
    };
    for (const auto& [width, height] : screens) {
        app.screenWidth = width;
        app.screenHeight = height;
        Restart();
        OpenMenu();
        for (const auto& [state, message] : states) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + message);
            Enter(Menu(), state);
            Frames(1);
            const std::vector<Box> boxes = VisibleBoxes();
            bool found = false;
            for (const Box& box : boxes) found = found || box.what == "text \"" + std::string(message) + "\"";
            EXPECT_TRUE(found) << "the message is on the screen";
            const std::vector<std::string> clashes =
                Clashes(boxes, static_cast<float>(width), static_cast<float>(height));
            EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
            if (font.Available()) {
                std::vector<std::string> overflows;
                for (const Handle<GameObject>* panel :
                     {&Menu().loadingDataObject, &Menu().erorrObject, &Menu().jsonError})
                    testing::AddTextOverflows((*panel)->transform(), font, overflows);
                EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
            }
        }
    }
}

}  // namespace
}  // namespace hueleaf::menu_test
