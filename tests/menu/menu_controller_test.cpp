// The menu controller and its buttons on the real menu scene, headless: the bonus offer, the
// column rule, the tabs, the marks of the picture buttons and what their taps open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "coloring/main_controller.h"
#include "menu/window_bonus.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "menu_scene.h"
#include "platform/files.h"
#include "session/scene_id.h"

namespace hueleaf::menu_test {
namespace {

bool Shown(const Handle<GameObject>& o) {
    return o && o->activeSelf();
}

// Whether a button shows the picture on the grid (a locked bonus picture gets none).
bool OnGrid(const ImageButton* b) {
    return b && b->gameObject().activeSelf();
}

TEST_F(MenuScene, TheBonusOfferIsMadeWhenEnoughPicturesWereFinishedAndALockedBonusIsLeft) {
    struct Case {
        int countToBonus, coloredCounter;
        bool lockedBonus;
        int counterAfter;
        bool opened;
    };
    const Case cases[] = {
        {3, 3, true, 0, true},    // due, with a picture to offer
        {3, 3, false, 0, false},  // due, nothing to offer: the counter is reset all the same
        {3, 2, true, 2, false},   // not yet due
        {0, 5, true, 5, false},   // offers off: the counter is left alone
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        Restart();
        catalog.clear();
        const std::string id = "bonus" + std::to_string(++run);
        AddItem("plain" + std::to_string(run), "Все");
        AddItem(id, "Все", {}, false, true);
        if (!c.lockedBonus) SaveManager::UnlockImage(*storage, id);
        Session().tuning.countToBonus = c.countToBonus;
        SaveManager::SetColoredCounter(*storage, c.coloredCounter);
        OpenMenu();
        EXPECT_EQ(SaveManager::GetColoredCounter(*storage), c.counterAfter);
        EXPECT_EQ(Menu().windowBonus->gameObject().activeSelf(), c.opened);
    }
}

TEST_F(MenuScene, AWideCanvasGetsThreeColumnsAndANarrowOneKeepsTheScenesCount) {
    AddItem("a", "Все");
    struct Case {
        int width, height;
        float dpi;
        int columns;
    };
    // A desktop window gets as many columns as keep its cards within 320 points: a high-DPI
    // screen, with twice the pixels of its points, as many as the same window on any other.
    for (const Case c : {Case{720, 1000, 96, 3}, Case{710, 1000, 96, 2}, Case{412, 915, 96, 2},
                         Case{1280, 720, 96, 4}, Case{1366, 768, 96, 5}, Case{1920, 1080, 96, 6},
                         Case{3840, 2160, 192, 6}, Case{2560, 1440, 192, 4}}) {
        const auto [width, height, dpi, columns] = c;
        SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(dpi));
        app.screenWidth = width;
        app.screenHeight = height;
        app.dpi = dpi;
        Restart();
        OpenMenu();
        EXPECT_EQ(Menu().gridLayoutGroup->constraintCount, columns);
        // The cells fill the grid's width whatever the count.
        const float cell = Menu().gridLayoutGroup->cellSize.x;
        const float width_ = Menu().gridLayoutGroup->gameObject().rectTransform()->rect().width;
        EXPECT_NEAR(cell * columns + 24.0f * (columns - 1) + 2 * 28.0f, width_, 0.5f);
    }
}

TEST_F(MenuScene, TheTermsAreAskedUntilAccepted) {
    SaveManager::SetPpAccepted(*storage, false);
    AddItem("a", "Все");
    OpenMenu();
    EXPECT_TRUE(Menu().windowTerms->gameObject().activeSelf());
    SaveManager::SetPpAccepted(*storage, true);
    LoadScene(SceneId::Menu);
    Frames(2);
    EXPECT_FALSE(Menu().windowTerms->gameObject().activeSelf());
}

TEST_F(MenuScene, TabsSwitchTheGridAndTheChosenCategoryIsShownAgainAfterColouring) {
    AddItem("leaf", "Природа");
    AddItem("owl", "Животные");
    AddItem("house", "Дома|Природа");
    AddItem("cat", "Животные");
    OpenMenu();
    ASSERT_EQ(Tabs().size(), 3u);
    EXPECT_EQ(Tabs()[0]->categoryName, "Природа");
    EXPECT_EQ(*Session().menu.currentCategory, "Природа") << "the first category to begin with";
    auto ids = [&] {
        std::vector<std::string> out;
        for (ImageButton* b : PictureButtons()) out.push_back(b->itemId);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"leaf", "house"}));

    TapOn(*Tabs()[1]);
    EXPECT_EQ(*Session().menu.currentCategory, "Животные");
    EXPECT_EQ(ids(), (std::vector<std::string>{"owl", "cat"}));
    // The selected tab in the enabled colours, the others in the disabled ones.
    for (CategoryButton* tab : Tabs()) {
        const bool selected = tab->categoryName == "Животные";
        EXPECT_TRUE(tab->buttonImage->color.ExactlyEquals(selected ? tab->colorButtonEnabled
                                                                   : tab->colorButtonDisabled));
        EXPECT_TRUE(tab->categoryNameText->color.ExactlyEquals(selected ? tab->colorTextEnabled
                                                                        : tab->colorTextDisabled));
    }

    TapOn(*ButtonOf("cat"));
    Frames(2);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_EQ(Session().picture.currentColoringItem, catalog[3]);
    EXPECT_EQ(Session().singletons.Menu(), nullptr) << "the catalog manager finds no menu while colouring";

    FindObjectOfType<MainController>()->BackToMenu(false);
    MenuShown();
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_EQ(*Session().menu.currentCategory, "Животные");
    EXPECT_EQ(ids(), (std::vector<std::string>{"owl", "cat"}));
    for (CategoryButton* tab : Tabs()) {
        if (tab->categoryName == "Животные") {
            EXPECT_TRUE(tab->buttonImage->color.ExactlyEquals(tab->colorButtonEnabled));
        }
    }
}

// "Мои работы" follows the catalog's tabs while a picture is finished and lists the finished
// pictures, each opening on its finished page; once none is left the tab goes, and a menu shown
// on it falls back to the first tab.
TEST_F(MenuScene, TheGalleryTabListsTheFinishedPicturesWhileThereAreAny) {
    AddItem("leaf", "Природа");
    AddItem("owl", "Животные");
    AddItem("house", "Дома|Природа");
    WriteProgress({false, false, false}, "owl");
    OpenMenu();
    ASSERT_EQ(Tabs().size(), 3u) << "no finished picture, no gallery (nor one begun)";
    MenuShown();

    WriteProgress({true, true, true}, "house");
    WriteProgress({true, true, true}, "leaf");
    OpenMenu();
    ASSERT_EQ(Tabs().size(), 4u);
    EXPECT_EQ(Tabs()[3]->categoryName, "Мои работы");
    TapOn(*Tabs()[3]);
    std::vector<std::string> ids;
    for (ImageButton* b : PictureButtons()) ids.push_back(b->itemId);
    EXPECT_EQ(ids, (std::vector<std::string>{"leaf", "house"})) << "in catalog order, once each";

    TapOn(*ButtonOf("house"));
    Frames(3);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_TRUE(Session().picture.isDone) << "opened on its finished page";
    FileManager::DeleteStateData(*storage, "leaf");
    FindObjectOfType<MainController>()->_ColorAgain();
    Frames(3);
    FindObjectOfType<MainController>()->BackToMenu(false);
    MenuShown();
    ASSERT_EQ(Tabs().size(), 3u);
    EXPECT_EQ(*Session().menu.currentCategory, "Природа");
    EXPECT_FALSE(PictureButtons().empty());
}

// "Продолжить", the first tab while a picture is begun and not finished, lists those pictures,
// the last played first; the menu still opens on the catalog's first tab. A picture opened from it
// opens where it was left, and the tab goes once nothing is left to continue.
TEST_F(MenuScene, TheTabToContinueListsTheBegunPicturesAndOpensEachWhereItWasLeft) {
    AddItem("leaf", "Природа");
    AddItem("owl", "Животные");
    AddItem("house", "Дома|Природа");
    AddItem("cat", "Животные");
    AddItem("opened", "Животные");
    OpenMenu();
    ASSERT_EQ(Tabs().size(), 3u) << "nothing begun, nothing to continue";
    EXPECT_EQ(Tabs()[0]->categoryName, "Природа");

    WriteProgress({true, true, false}, "house");
    WriteProgress({true, false, true}, "owl");
    WriteProgress({true, true, true}, "leaf");  // finished: the gallery's
    WriteProgress({true, false, false}, "opened");
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {}, "opened"));  // only opened: nothing coloured
    // The owl played last.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(FileManager::PathState(*storage) + "house", now - std::chrono::hours(2));
    std::filesystem::last_write_time(FileManager::PathState(*storage) + "owl", now - std::chrono::hours(1));
    LoadScene(SceneId::Menu);
    MenuShown();
    std::vector<std::string> tabs;
    for (CategoryButton* tab : Tabs()) tabs.push_back(tab->categoryName);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Продолжить", "Природа", "Животные", "Дома", "Мои работы"}));
    EXPECT_EQ(*Session().menu.currentCategory, "Природа") << "the catalog's first tab to begin with";

    TapOn(*Tabs()[0]);
    std::vector<std::string> ids;
    for (ImageButton* b : PictureButtons()) ids.push_back(b->itemId);
    EXPECT_EQ(ids, (std::vector<std::string>{"owl", "house"}));
    for (ImageButton* b : PictureButtons()) EXPECT_TRUE(Shown(b->progressImage)) << b->itemId;

    TapOn(*ButtonOf("house"));
    Frames(3);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_EQ(Session().picture.currentColoringItem->data.id, "house");
    // Where it was left: the red square coloured, the blue one not (the white ground is no colour).
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, false}));
    FindObjectOfType<MainController>()->BackToMenu(false);
    MenuShown();
    EXPECT_EQ(*Session().menu.currentCategory, "Продолжить") << "back on the tab it came from";

    // Both finished meanwhile: the tab goes, and the menu shows the catalog's first tab.
    WriteProgress({true, true, true}, "house");
    WriteProgress({true, true, true}, "owl");
    LoadScene(SceneId::Menu);
    MenuShown();
    tabs.clear();
    for (CategoryButton* tab : Tabs()) tabs.push_back(tab->categoryName);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Природа", "Животные", "Дома", "Мои работы"}));
    EXPECT_EQ(*Session().menu.currentCategory, "Природа");
}

TEST_F(MenuScene, PictureButtonsShowTheirMarks) {
    enum Sprite { None, White, Current };
    struct Row {
        const char* id;
        Files files;
        bool premium = false, bonus = false, unlocked = false, loadError = false;
        // Expected.
        bool active = true, lock = false, loading = false, drawing = false, error = false;
        Sprite sprite = White;
    };
    const Row rows[] = {
        {"plain", {}},
        {"progress",
         {.white = false, .progress = true},
         false,
         false,
         false,
         true,  //
         true,
         false,
         false,
         false,
         false,
         Current},  // progress shows though the white image failed
        {"failed",
         {.white = false},
         false,
         false,
         false,
         true,  //
         true,
         false,
         false,
         false,
         true,
         None},
        {"failed_bare",
         {.white = false, .drawing = false},
         false,
         false,
         false,
         true,  //
         true,
         false,
         false,
         false,
         true,
         None},  // no loading mark of either kind with the error
        {"waiting",
         {.white = false, .drawing = false},
         false,
         false,
         false,
         false,  //
         true,
         false,
         true,
         true,
         false,
         None},
        {"no_drawing",
         {.drawing = false},
         false,
         false,
         false,
         false,  //
         true,
         false,
         false,
         true,
         false,
         White},
        {"premium", {}, true, false, false, false, true, true},
        {"premium_open", {}, true, false, true, false, true, false},
        {"bonus", {}, false, true, false, false, false},
        {"bonus_open", {}, false, true, true, false, true},
    };
    for (const Row& r : rows) {
        std::shared_ptr<ColoringItem> item = AddItem(r.id, "Все", r.files, r.premium, r.bonus);
        item->loadError = r.loadError;
        if (r.unlocked) item->Unlock(*storage);
    }
    OpenMenu();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        ImageButton* b = ButtonOf(r.id);
        EXPECT_EQ(OnGrid(b), r.active);
        if (!r.active) continue;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Shown(b->premiumImage), r.lock);
        EXPECT_EQ(Shown(b->loadingImage), r.loading);
        EXPECT_EQ(Shown(b->loadingSVGImage), r.drawing);
        EXPECT_EQ(Shown(b->errorLoadingImage), r.error);
        const auto& sprite = b->image->sprite;
        const std::string prefix = r.sprite == White ? "WhiteTexture_" : "CurrentTexture_";
        if (r.sprite == None)
            EXPECT_EQ(sprite, nullptr);
        else
            EXPECT_TRUE(sprite && sprite->name == prefix + r.id) << (sprite ? sprite->name : "none");
    }
}

TEST_F(MenuScene, TapsOpenThePictureTheUnlockWindowOrNothing) {
    std::shared_ptr<ColoringItem> premium = AddItem("premium", "Все", {}, true);
    std::shared_ptr<ColoringItem> bonus = AddItem("bonus", "Все", {}, false, true);
    AddItem("waiting", "Все", {.drawing = false});
    OpenMenu();

    // No drawing yet: nothing happens; once it is there the next refresh drops the mark.
    TapOn(*ButtonOf("waiting"));
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_FALSE(Window::IsWindowOpen());
    ASSERT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathSVG(*storage) + "waiting", Drawing()));
    SaveManager::SetSvgDownloaded(*storage, "waiting", true);
    EXPECT_TRUE(Shown(ButtonOf("waiting")->loadingSVGImage));
    Menu().UpdateButtons();
    EXPECT_FALSE(Shown(ButtonOf("waiting")->loadingSVGImage));

    // A locked premium picture opens the unlock window with itself.
    TapOn(*ButtonOf("premium"));
    EXPECT_TRUE(Menu().windowUnlockImage->gameObject().activeSelf());
    EXPECT_EQ(Menu().windowUnlockImage->imageToUnlock, premium);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    Menu().windowUnlockImage->Close();

    // A locked bonus picture has no button until it is unlocked.
    EXPECT_FALSE(OnGrid(ButtonOf("bonus")));
    bonus->Unlock(*storage);
    premium->Unlock(*storage);
    Menu().UpdateButtons();
    EXPECT_TRUE(OnGrid(ButtonOf("bonus")));
    EXPECT_FALSE(Shown(ButtonOf("premium")->premiumImage));

    // Unlocked, the same tap opens the colouring scene on it.
    TapOn(*ButtonOf("premium"));
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_EQ(Session().picture.currentColoringItem, premium);
}

// A begun picture carries the in-progress mark, a finished one the tick instead, a fresh one neither;
// a refresh after more progress moves the mark.
TEST_F(MenuScene, BegunAndFinishedPicturesShowTheirMarks) {
    AddItem("fresh", "Все", {});
    AddItem("begun", "Все", {});
    AddItem("done", "Все", {});
    AddItem("cleared", "Все", {});
    WriteProgress({true, false, true}, "begun");
    WriteProgress({true, true, true}, "done");
    WriteProgress({false, false, false}, "cleared");
    // Opened and left: its white part is set in the record, but the player coloured nothing.
    AddItem("opened", "Все", {});
    WriteProgress({true, false, false}, "opened");
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {}, "opened"));
    OpenMenu();
    struct Case {
        const char* id;
        bool progress, done;
    };
    for (const Case& c : {Case{"fresh", false, false}, Case{"begun", true, false}, Case{"done", false, true},
                          Case{"cleared", false, false}, Case{"opened", false, false}}) {
        SCOPED_TRACE(c.id);
        ImageButton* b = ButtonOf(c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Shown(b->progressImage), c.progress);
        EXPECT_EQ(Shown(b->doneImage), c.done);
    }
    WriteProgress({true, true, true}, "begun");
    Menu().UpdateButtons();
    EXPECT_FALSE(Shown(ButtonOf("begun")->progressImage));
    EXPECT_TRUE(Shown(ButtonOf("begun")->doneImage));
}

TEST_F(MenuScene, SavedProgressRebuildsTheThumbnailAtTheNextRefresh) {
    std::shared_ptr<ColoringItem> item = AddItem("a", "Все", {.progress = true});
    OpenMenu();
    const std::shared_ptr<const Sprite> before = ButtonOf("a")->image->sprite;
    ASSERT_NE(before, nullptr);
    WriteProgress({true, true, true}, "a");
    item->updateTrigger = true;
    Menu().UpdateButtons();
    EXPECT_FALSE(item->updateTrigger);
    EXPECT_NE(ButtonOf("a")->image->sprite, before);
    // The new image is on the device for the next run: a red and a blue square on white.
    const std::shared_ptr<Texture> saved = FileManager::LoadCurrentTexture(*storage, "a");
    ASSERT_TRUE(saved && saved->width > 0);
    const uint8_t* red = saved->Pixel(saved->width * 270 / 1000, saved->height * 270 / 1000);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
}

TEST_F(MenuScene, AnEmptyCatalogShowsTheCatalogErrorAloneAndLeavesTheGridAsItWas) {
    AddItem("a", "Все");
    OpenMenu();
    ASSERT_EQ(PictureButtons().size(), 1u);
    Manager().coloringItems.clear();
    Menu().InitButtonsInCurrentCategory();
    EXPECT_TRUE(Shown(Menu().jsonError));
    EXPECT_FALSE(Shown(Menu().erorrObject));
    EXPECT_FALSE(Shown(Menu().loadingDataObject));
    EXPECT_EQ(PictureButtons().size(), 1u);
    // A category no item lists any more gives an empty grid.
    Manager().coloringItems = catalog;
    Menu().ChangeCategory("Нет такой");
    EXPECT_TRUE(PictureButtons().empty());
}

TEST_F(MenuScene, APictureOpenedFirstHandsOverOnceAndGoingBackShowsTheMenu) {
    SceneSettings scenes;
    scenes.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
    scenes.openColoringFirst = true;
    RegisterScenes(scenes);
    AddItem("leaf", "Природа");
    Session().picture.currentColoringItem =
        std::make_shared<ColoringItem>(ColoringItemData("local_leaf", "local", "", false, false));
    Session().picture.currentColoringItem->textAsset = Drawing();
    OpenMenu();
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_NE(ColoringsManager::Instance(), nullptr) << "the menu's services run under the picture";
    EXPECT_EQ(MenuController::Instance(), nullptr) << "no menu screen was built";

    FindObjectOfType<MainController>()->BackToMenu(false);
    MenuShown();
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    ASSERT_NE(MenuController::Instance(), nullptr);
    EXPECT_EQ(PictureButtons().size(), 1u);
}

}  // namespace
}  // namespace hueleaf::menu_test
