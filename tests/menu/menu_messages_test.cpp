// What the menu tells the player when the catalog cannot be shown or the preferences cannot be
// kept, on the real menu scene built headless: one indicator at a time, whatever order the catalog
// manager asks in, no two texts or controls of the screen on top of each other from a small phone
// to a wide desktop window, and the storage window once a run over a full disk.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/text_renderer.h"
#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/save_manager.h"
#include "engine/ui.h"
#include "full_disk_vfs.h"
#include "menu/window_storage.h"
#include "menu/window_terms.h"
#include "menu_scene.h"
#include "session/scene_id.h"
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

// The data folder's own preference file opened on a full disk: the store runs in memory, so the
// terms are asked again, and the storage window says why over them, once a run.
TEST_F(MenuScene, AFullDiskIsToldOnceARunOverTheTerms) {
    test::RegisterFullDisk();
    std::shared_ptr<IPreferenceStore> full =
        SqlitePreferenceStore::OpenInFolderOrMemory(dataFolder.string(), test::kFullDisk);
    ASSERT_EQ(full->Fallback(), PreferenceFallback::DiskFull);
    storage->SetStore(full);
    AddItem("a", "Все");
    OpenMenu();
    WindowStorage& notice = *Menu().windowStorage;
    ASSERT_TRUE(notice.gameObject().activeSelf());
    EXPECT_TRUE(Menu().windowTerms->gameObject().activeSelf()) << "the accepted terms were not kept";
    EXPECT_EQ(notice.titleText->text, "Диск заполнен");
    EXPECT_EQ(notice.bodyText->text, WindowStorage::Body(PreferenceFallback::DiskFull));
    EXPECT_GT(notice.transform().GetSiblingIndex(), Menu().windowTerms->transform().GetSiblingIndex())
        << "drawn over the terms";
    TextRenderer font;
    if (font.Available()) {
        // Both texts fit, and the other reason's too.
        for (const PreferenceFallback why : {PreferenceFallback::Unusable, PreferenceFallback::DiskFull}) {
            notice.Open(why);
            std::vector<std::string> overflows;
            testing::AddTextOverflows(notice.transform(), font, overflows);
            EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
        }
    }

    // "Понятно" closes it and leaves the terms to answer.
    Frames(10);  // the pop-in
    Button* close = nullptr;
    for (Button* b : FindObjectsOfType<Button>())
        if (b->gameObject().name == "Close" && IsAncestor(&notice.transform(), &b->transform())) close = b;
    ASSERT_NE(close, nullptr);
    TapOn(*close);
    EXPECT_FALSE(notice.gameObject().activeSelf());
    EXPECT_TRUE(Menu().windowTerms->gameObject().activeSelf());

    // Not again in this run, the next menu included; again in the next run.
    LoadScene(SceneId::Menu);
    MenuShown();
    EXPECT_FALSE(Menu().windowStorage->gameObject().activeSelf());
    Restart();
    OpenMenu();
    EXPECT_TRUE(Menu().windowStorage->gameObject().activeSelf());

    // A store that keeps what it is given never opens it.
    storage->SetStore(SqlitePreferenceStore::OpenInFolderOrMemory(dataFolder.string()));
    Restart();
    OpenMenu();
    EXPECT_FALSE(Menu().windowStorage->gameObject().activeSelf());
}

}  // namespace
}  // namespace hueleaf::menu_test
