// A long catalog on the real menu scene, headless: the catalog manager loads a generated catalog of
// a few hundred pictures through a scripted cloud store, which ends each download when the test
// says so. The grid has buttons for the rows in view only, whatever the catalog's length; the
// first files asked for are those rows'; scrolling rebinds the buttons to the rows coming in; a
// tap on a picture whose drawing is not on the device fetches it and opens the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/ui.h"
#include "menu/window_unlock_image.h"
#include "menu_scene.h"
#include "platform/cloud_store.h"
#include "platform/files.h"
#include "scripted_cloud_store.h"
#include "session/scene_id.h"
#include "vector/png.h"

namespace hueleaf::menu_test {
namespace {

using Strings = std::vector<std::string>;

std::string Id(size_t index) {
    return "p" + std::to_string(index);
}

bool Shown(const Handle<GameObject>& o) {
    return o && o->activeSelf();
}

// A white image as the bucket serves one (8 x 8).
std::string WhitePng() {
    Texture white(8, 8);
    std::fill(white.rgba.begin(), white.rgba.end(), uint8_t{255});
    const std::vector<uint8_t> bytes = EncodePng(white);
    return std::string(bytes.begin(), bytes.end());
}

class BigCatalog : public MenuScene {
  protected:
    void SetUp() override {
        MenuScene::SetUp();
        CloudStoreService::Install(store);
    }
    void TearDown() override {
        CloudStoreService::Install(nullptr);
        MenuScene::TearDown();
    }

    // A catalog of `count` pictures p0, p1, ... in one category (every tenth premium when asked),
    // kept on the device from an earlier run, with the white images of the first `whites` there
    // too. The menu is shown once its catalog download has failed, so the kept file is used.
    void ShowCatalog(size_t count, size_t whites = 0, bool premiums = false) {
        store->requests.clear();  // an earlier run's
        std::string json = R"({"colorings":[)";
        for (size_t i = 0; i < count; ++i) {
            const bool premium = premiums && i % 10 == 3;
            json += (i ? "," : "") + std::string(R"({"id":")") + Id(i) +
                    R"(","category":"Все","isPremium":)" + (premium ? "true" : "false") + "}";
        }
        json += "]}";
        ASSERT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathJSON(*storage), json));
        const std::string png = WhitePng();
        for (size_t i = 0; i < whites; ++i) {
            ASSERT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + Id(i), png));
            SaveManager::SetPngDownloaded(*storage, Id(i), true);
        }
        LoadScene(SceneId::Menu);
        Frames(1);
        if (app.reachability == NetworkReachability::NotReachable) {
            Frames(2);  // the catalog download failed at once
            return;
        }
        ASSERT_FALSE(store->requests.empty());
        ASSERT_EQ(Name(store->requests[0]), "catalog");
        store->End(0, {DownloadOutcome::Status::Faulted, "offline"});
        Frames(2);
    }

    // "png ID" or "svg ID" (or "catalog").
    std::string Name(const ScriptedCloudStore::Request& request) const {
        if (request.byPath) return "catalog";
        const std::string path = request.address.substr(store->bucketUrl.size());
        if (path.starts_with("colorings/svg/")) return "svg " + path.substr(14, path.size() - 18);
        return "png " + path.substr(20, path.size() - 24);
    }
    // The names of the requests from `from` on, in the order asked.
    Strings Requested(size_t from = 1) const {
        Strings names;
        for (size_t i = from; i < store->requests.size(); ++i) names.push_back(Name(store->requests[i]));
        return names;
    }
    Strings UnderWay() const {
        Strings names;
        for (const auto& request : store->requests)
            if (!request.ended) names.push_back(Name(request));
        return names;
    }
    // Ends the download named `name` that is under way: with `bytes` as its file, or failed.
    void End(const std::string& name, const std::string* bytes) {
        for (size_t i = 0; i < store->requests.size(); ++i) {
            if (store->requests[i].ended || Name(store->requests[i]) != name) continue;
            if (bytes)
                store->Succeed(i, *bytes);
            else
                store->End(i, {DownloadOutcome::Status::Faulted, "HTTP status 404"});
            return;
        }
        ADD_FAILURE() << "no download of " << name << " is under way";
    }

    // The ids of the buttons bound to pictures, in grid order.
    Strings BoundIds() const {
        Strings ids;
        for (ImageButton* b : PictureButtons()) ids.push_back(b->itemId);
        return ids;
    }
    // The objects under the grid's content: the buttons and their parts.
    static int Descendants(const Transform& t) {
        int n = 0;
        for (const Transform* child : t.children()) n += 1 + Descendants(*child);
        return n;
    }
    ScrollRect& GridScroll() const {
        return *Menu().coloringButtonsContainer->parent()->gameObject().GetComponent<ScrollRect>();
    }
    // The grid's rectangle on screen, where the buttons in view must be.
    Rect View() const { return Menu().coloringButtonsContainer->parent()->AsRect()->ScreenRect(); }
    // The bound buttons wholly in view (a tap reaches them), in grid order.
    std::vector<ImageButton*> WhollyInView() const {
        std::vector<ImageButton*> out;
        const Rect view = View();
        for (ImageButton* b : PictureButtons()) {
            const Rect r = b->gameObject().rectTransform()->ScreenRect();
            if (r.y >= view.y && r.yMax() <= view.yMax()) out.push_back(b);
        }
        return out;
    }

    std::shared_ptr<ScriptedCloudStore> store = std::make_shared<ScriptedCloudStore>();
};

TEST_F(BigCatalog, TheGridHasButtonsForTheRowsInViewWhateverTheCatalogsLength) {
    int objects = 0, gridObjects = 0;
    size_t buttons = 0;
    for (const size_t count : {size_t{120}, size_t{1200}}) {
        SCOPED_TRACE(count);
        Restart();
        ShowCatalog(count);
        ASSERT_EQ(Menu().ShownItems().size(), count);
        const int columns = Menu().gridLayoutGroup->constraintCount;
        EXPECT_LE(PictureButtons().size(), static_cast<size_t>(6 * columns)) << "a screenful and a row";
        EXPECT_GE(PictureButtons().size(), static_cast<size_t>(3 * columns));
        // The content is as tall as every row, so the scroll view spans the whole catalog.
        const float height = Menu().coloringButtonsContainer->AsRect()->rect().height;
        const float pitch = Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y;
        EXPECT_GT(height, pitch * static_cast<float>(count / columns - 1));
        if (count == 120) {
            objects = engine->objectCount();
            gridObjects = Descendants(*Menu().coloringButtonsContainer);
            buttons = PictureButtons().size();
        } else {
            EXPECT_EQ(engine->objectCount(), objects);
            EXPECT_EQ(Descendants(*Menu().coloringButtonsContainer), gridObjects);
            EXPECT_EQ(PictureButtons().size(), buttons);
        }
    }
}

TEST_F(BigCatalog, TheFirstFilesAskedForAreTheVisibleRowsWhiteImagesAFewAtATime) {
    ShowCatalog(300);
    const Strings bound = BoundIds();
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(bound.front(), "p0");
    // Nothing else than the window's white images is asked for, at most six at once.
    Strings expected;
    for (size_t i = 0; i < std::min<size_t>(bound.size(), ColoringsManager::kParallelDownloads); ++i)
        expected.push_back("png " + bound[i]);
    EXPECT_EQ(Requested(), expected);

    // As they arrive, the rest of the window's, then the near rows', then the drawings, in order.
    const std::string png = WhitePng();
    Strings order;
    for (int step = 0; step < 200 && !UnderWay().empty(); ++step) {
        const std::string name = UnderWay().front();
        order.push_back(name);
        const std::string svg = Drawing();
        End(name, name.starts_with("svg") ? &svg : &png);
    }
    const int columns = Menu().gridLayoutGroup->constraintCount;
    const size_t near = bound.size() + 2 * static_cast<size_t>(columns);
    ASSERT_EQ(order.size(), 2 * near) << "the white images and the drawings of the window and two rows below";
    for (size_t i = 0; i < near; ++i) {
        EXPECT_EQ(order[i], "png " + Id(i));
        EXPECT_EQ(order[near + i], "svg " + Id(i));
    }
    EXPECT_FALSE(FileManager::IsPngAvailable(*storage, Id(near))) << "nothing further down is fetched";
}

TEST_F(BigCatalog, RowsScrolledToAreFetchedAheadOfThoseScrolledAway) {
    ShowCatalog(300);
    ASSERT_EQ(UnderWay().front(), "png p0");
    const float pitch = Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y;
    GridScroll().Scroll({0.0f, 40.0f * pitch * Menu().canvas->scaleFactor()});
    Frames(1);
    const Strings bound = BoundIds();
    ASSERT_NE(bound.front(), "p0");
    // The six under way end; what starts next is the new window's, in grid order.
    const std::string png = WhitePng();
    for (int i = 0; i < ColoringsManager::kParallelDownloads; ++i) End(UnderWay().front(), &png);
    Strings expected;
    for (int i = 0; i < ColoringsManager::kParallelDownloads; ++i) expected.push_back("png " + bound[i]);
    EXPECT_EQ(UnderWay(), expected);
}

TEST_F(BigCatalog, ScrollingRebindsTheButtonsToTheRowsComingIntoView) {
    const size_t count = 300;
    ShowCatalog(count, count);
    const std::vector<std::shared_ptr<ColoringItem>>& shown = Menu().ShownItems();
    const float pitch = Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y;
    const size_t columns = static_cast<size_t>(Menu().gridLayoutGroup->constraintCount);
    size_t asked = store->requests.size();
    // Down a third of a row at a time, then to the end and back to the top.
    std::vector<float> moves(40, pitch / 3.0f);
    moves.push_back(1e6f);
    moves.push_back(-1e6f);
    for (size_t step = 0; step < moves.size(); ++step) {
        SCOPED_TRACE(step);
        const ImageButton* before = PictureButtons().front();
        GridScroll().Scroll({0.0f, moves[step] * Menu().canvas->scaleFactor()});
        Frames(1);
        const std::vector<ImageButton*> buttons = PictureButtons();
        ASSERT_FALSE(buttons.empty());
        // Consecutive pictures, each button in its picture's cell and showing its own thumbnail.
        const auto first = std::find_if(shown.begin(), shown.end(), [&](const auto& item) {
            return item->data.id == buttons.front()->itemId;
        });
        ASSERT_NE(first, shown.end());
        const size_t firstIndex = static_cast<size_t>(first - shown.begin());
        EXPECT_EQ(firstIndex % columns, 0u);
        // A frame loads a few thumbnails; the others wait with their ring, showing no other picture's.
        int unfilled = 0;
        for (size_t k = 0; k < buttons.size(); ++k) {
            EXPECT_EQ(buttons[k]->itemId, Id(firstIndex + k));
            const std::shared_ptr<const Sprite>& sprite = buttons[k]->image->sprite;
            if (!buttons[k]->filled()) {
                ++unfilled;
                EXPECT_EQ(sprite, nullptr);
                EXPECT_TRUE(Shown(buttons[k]->loadingImage));
                continue;
            }
            EXPECT_TRUE(sprite && sprite->name == "WhiteTexture_" + buttons[k]->itemId);
            const Rect r = buttons[k]->gameObject().rectTransform()->ScreenRect();
            const Rect firstCell = buttons[k - k % columns]->gameObject().rectTransform()->ScreenRect();
            EXPECT_NEAR(r.y, firstCell.y, 0.5f) << "a row shares its height";
            if (k >= columns) {
                const Rect above = buttons[k - columns]->gameObject().rectTransform()->ScreenRect();
                EXPECT_NEAR(above.y - r.y, pitch * Menu().canvas->scaleFactor(), 1.0f);
            }
        }
        // The rows in view are covered from the grid's top to its bottom.
        const Rect view = View();
        const float padding = Menu().gridLayoutGroup->paddingTop * Menu().canvas->scaleFactor();
        EXPECT_GE(buttons.front()->gameObject().rectTransform()->ScreenRect().yMax(),
                  view.yMax() - padding - 0.5f);
        if (firstIndex + buttons.size() < count) {
            EXPECT_LE(buttons.back()->gameObject().rectTransform()->ScreenRect().y, view.y + 0.5f);
        }
        if (step < 40 && buttons.front() != before) {
            // A row moved out: its buttons went to the bottom, the others kept their pictures.
            EXPECT_EQ(buttons[buttons.size() - columns], before);
        }
        if (step < 40) {
            EXPECT_EQ(unfilled, 0) << "a row at a time is within a frame's loads";
        }
        // The rest fill in over the next frames, a frame's loads at a time.
        Frames((unfilled + MenuController::kThumbnailLoadsPerFrame - 1) /
               MenuController::kThumbnailLoadsPerFrame);
        for (ImageButton* b : PictureButtons()) {
            const std::shared_ptr<const Sprite>& sprite = b->image->sprite;
            EXPECT_TRUE(sprite && sprite->name == "WhiteTexture_" + b->itemId) << b->itemId;
        }
    }
    EXPECT_EQ(BoundIds().front(), "p0");
    // The window's drawings were asked for as rows came in; no white image was (all on the device).
    for (size_t i = asked; i < store->requests.size(); ++i)
        EXPECT_TRUE(Name(store->requests[i]).starts_with("svg")) << Name(store->requests[i]);
    // Thumbnails of pictures scrolled far away were let go.
    const size_t held = static_cast<size_t>(
        std::count_if(shown.begin(), shown.end(), [](const auto& item) { return item->HoldsThumbnails(); }));
    EXPECT_LE(held, MenuController::kHeldThumbnails + PictureButtons().size());
    EXPECT_GE(held, PictureButtons().size());
}

TEST_F(BigCatalog, TappingAPictureWithoutItsDrawingFetchesItWithItsRingTurningAndOpensIt) {
    // Three columns: more pictures wholly in view than drawings asked for at once.
    app.screenWidth = 720;
    app.screenHeight = 1000;
    Restart();
    ShowCatalog(300, 300, true);
    const std::vector<ImageButton*> buttons = WhollyInView();
    ASSERT_GT(buttons.size(), 6u);
    ImageButton* plain = buttons.back();  // its drawing is not asked for yet (six at a time)
    const std::string id = plain->itemId;
    ASSERT_FALSE(FileManager::IsSvgAvailable(*storage, id));
    ASSERT_FALSE(Shown(plain->loadingImage)) << "its thumbnail is shown";
    ASSERT_TRUE(Shown(plain->loadingSVGImage));
    const Strings before = UnderWay();
    ASSERT_EQ(std::count(before.begin(), before.end(), "svg " + id), 0);

    // A failed fetch leaves the menu as it was, and the next tap asks again.
    TapOn(*plain);
    const Strings asked = UnderWay();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "svg " + id), 1) << "asked at once";
    EXPECT_TRUE(Shown(plain->loadingImage)) << "the ring turns while it comes";
    End("svg " + id, nullptr);
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_FALSE(Shown(plain->loadingImage));
    EXPECT_TRUE(Shown(plain->loadingSVGImage));

    TapOn(*plain);
    const std::string drawing = Drawing();
    End("svg " + id, &drawing);
    Frames(2);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    ASSERT_NE(Session().picture.currentColoringItem, nullptr);
    EXPECT_EQ(Session().picture.currentColoringItem->data.id, id);
}

TEST_F(BigCatalog, ALockedPremiumPictureWithoutItsDrawingOpensTheUnlockWindowOnceItArrives) {
    ShowCatalog(300, 300, true);
    ImageButton* premium = ButtonOf("p3");
    ASSERT_NE(premium, nullptr);
    ASSERT_TRUE(Shown(premium->premiumImage));
    TapOn(*premium);
    const std::string drawing = Drawing();
    const Strings underWay = UnderWay();
    if (std::count(underWay.begin(), underWay.end(), "svg p3") == 1) End("svg p3", &drawing);
    Frames(1);
    EXPECT_TRUE(Menu().windowUnlockImage->gameObject().activeSelf());
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
}

TEST_F(BigCatalog, OfflineTheRowsInViewShowTheirErrorMarksAndATapStaysInTheMenu) {
    app.reachability = NetworkReachability::NotReachable;
    ShowCatalog(300);
    EXPECT_TRUE(store->requests.empty());
    ASSERT_FALSE(PictureButtons().empty());
    for (ImageButton* b : PictureButtons()) {
        EXPECT_TRUE(Shown(b->errorLoadingImage)) << b->itemId;
        EXPECT_FALSE(Shown(b->loadingImage)) << b->itemId;
    }
    // Nothing is asked for again until the next pass, however often the menu refreshes.
    Menu().UpdateButtons();
    Frames(3);
    TapOn(*WhollyInView().front());
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_TRUE(Menu().OpeningId().empty());
    EXPECT_FALSE(Shown(WhollyInView().front()->loadingImage));
    // Back online, the next pass (the menu shown again) asks for the rows in view first.
    app.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    LoadScene(SceneId::Menu);
    MenuShown();
    ASSERT_FALSE(store->requests.empty());
    EXPECT_EQ(Name(store->requests.front()), "png p0");
    EXPECT_EQ(UnderWay().size(), static_cast<size_t>(ColoringsManager::kParallelDownloads));
}

TEST_F(BigCatalog, BackFromAPictureTheGridIsWhereItWasLeft) {
    ShowCatalog(300, 300);
    const float pitch = Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y;
    GridScroll().Scroll({0.0f, 20.0f * pitch * Menu().canvas->scaleFactor()});
    Frames(1);
    const Strings bound = BoundIds();
    ASSERT_NE(bound.front(), "p0");
    ASSERT_FALSE(WhollyInView().empty());
    ImageButton* button = WhollyInView().front();
    ASSERT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathSVG(*storage) + button->itemId, Drawing()));
    SaveManager::SetSvgDownloaded(*storage, button->itemId, true);
    TapOn(*button);
    Frames(2);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    LoadScene(SceneId::Menu);
    MenuShown();
    EXPECT_EQ(BoundIds(), bound);
    // A tap on the tab shown takes its grid back to the top.
    Menu().ChangeCategory("Все");
    Frames(1);
    EXPECT_EQ(BoundIds().front(), "p0");
}

// {"colorings":[{"id":"p0","category":"..."},...]} for the pictures of each (category, count),
// numbered on from `first`.
std::string CatalogOf(const std::vector<std::pair<std::string, size_t>>& categories, size_t first = 0) {
    std::string json = R"({"colorings":[)";
    size_t n = first;
    for (const auto& [category, count] : categories)
        for (size_t i = 0; i < count; ++i, ++n)
            json += (n > first ? "," : "") + std::string(R"({"id":")") + Id(n) + R"(","category":")" +
                    category + R"("})";
    return json + "]}";
}

TEST_F(BigCatalog, AKeptCatalogShowsAtOnceAndAFreshOneKeepsTheTabAndTheScrolling) {
    ASSERT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathJSON(*storage),
                                            CatalogOf({{"Кошки", 12}, {"Лес", 200}})));
    LoadScene(SceneId::Menu);
    Frames(1);
    ASSERT_FALSE(store->requests.empty());
    ASSERT_EQ(Name(store->requests[0]), "catalog");
    ASSERT_FALSE(store->requests[0].ended) << "the catalog's fetch is still under way";
    EXPECT_FALSE(Shown(Menu().loadingDataObject)) << "no ring over pictures that can be shown";
    EXPECT_FALSE(PictureButtons().empty());
    ASSERT_EQ(Tabs().size(), 2u);

    TapOn(*Tabs()[1]);
    Frames(1);
    const float pitch = Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y;
    GridScroll().Scroll({0.0f, 20.0f * pitch * Menu().canvas->scaleFactor()});
    Frames(1);
    const Strings bound = BoundIds();
    const float offset = Menu().coloringButtonsContainer->AsRect()->anchoredPosition.y;
    ASSERT_GT(offset, pitch);

    // The fresh catalog has a picture more in the tab shown and one in a new category.
    store->Succeed(0, CatalogOf({{"Кошки", 12}, {"Лес", 201}, {"Море", 1}}));
    Frames(2);
    EXPECT_EQ(Session().menu.currentCategory, "Лес");
    EXPECT_EQ(Menu().ShownItems().size(), 201u);
    EXPECT_FLOAT_EQ(Menu().coloringButtonsContainer->AsRect()->anchoredPosition.y, offset);
    EXPECT_EQ(BoundIds(), bound);
    ASSERT_EQ(Tabs().size(), 3u);
    EXPECT_FALSE(Shown(Menu().loadingDataObject) || Shown(Menu().jsonError) || Shown(Menu().erorrObject));

    // A fetch that fails leaves the menu as it is.
    Menu()._RetryLoad_();
    ASSERT_EQ(Name(store->requests.back()), "catalog");
    EXPECT_FALSE(Shown(Menu().loadingDataObject));
    store->End(store->requests.size() - 1, {DownloadOutcome::Status::Faulted, "HTTP status 404", true});
    Frames(2);
    EXPECT_EQ(BoundIds(), bound);
    EXPECT_EQ(Tabs().size(), 3u);
    EXPECT_FALSE(Shown(Menu().jsonError) || Shown(Menu().erorrObject));
}

}  // namespace
}  // namespace hueleaf::menu_test
