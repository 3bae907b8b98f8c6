// The back key, the destructive settings and the pages the settings open, on the real menu scene,
// headless: what a player sees after each press, each confirmed reset and each link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/save_manager.h"
#include "coloring/main_controller.h"
#include "menu/notice_text.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_terms.h"
#include "menu_scene.h"
#include "session/scene_id.h"

namespace hueleaf::menu_test {
namespace {

class MenuBack : public MenuScene {
  protected:
    void Press(Key key) {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = key;
        window.Push(e);
        Frames(1);
    }
    static bool Shown(const Component* c) { return c && c->gameObject().activeSelf(); }
    static GameObject& Child(Component& root, const std::string& path) {
        Transform* t = &root.transform();
        size_t from = 0;
        while (t && from <= path.size()) {
            const size_t slash = std::min(path.find('/', from), path.size());
            t = t->Find(path.substr(from, slash - from));
            from = slash + 1;
        }
        if (!t) throw std::runtime_error("no " + path);
        return t->gameObject();
    }
    WindowSettings& Settings() const { return *Menu().windowSettings; }
    WindowConfirm& Quit() const { return *Menu().windowQuit; }
};

TEST_F(MenuBack, TheBackKeyClosesTheWindowOnTopKeepsTheTermsAndElseAsksBeforeLeaving) {
    AddItem("a", "Все");
    SaveManager::SetPpAccepted(*storage, false);
    OpenMenu();

    // The terms stay until answered.
    ASSERT_TRUE(Shown(Menu().windowTerms.get()));
    Press(Key::Escape);
    Press(Key::Back);
    EXPECT_TRUE(Shown(Menu().windowTerms.get()));
    EXPECT_FALSE(Shown(&Quit()));
    Menu().windowTerms->_Accept_();

    // The settings, with their confirmation over them: the confirmation goes first.
    Settings().Open();
    Settings()._AskClear_(WindowSettings::Clearing::Data);
    Press(Key::Escape);
    EXPECT_FALSE(Settings().clearWindow->activeSelf());
    EXPECT_TRUE(Shown(&Settings()));
    Press(Key::Back);
    EXPECT_FALSE(Shown(&Settings()));
    EXPECT_FALSE(Window::IsWindowOpen());
    EXPECT_EQ(app.quitRequests, 0);

    // The bare menu asks; "Отмена" and the back key both keep the game running.
    Press(Key::Escape);
    ASSERT_TRUE(Shown(&Quit()));
    Press(Key::Escape);
    EXPECT_FALSE(Shown(&Quit()));
    Press(Key::Back);
    ASSERT_TRUE(Shown(&Quit()));
    Frames(20);  // its pop-in
    TapOn(*Child(Quit(), "Panel/Cancel").GetComponent<Button>());
    EXPECT_FALSE(Shown(&Quit()));
    EXPECT_EQ(app.quitRequests, 0);
    Press(Key::Escape);
    Frames(20);
    TapOn(*Child(Quit(), "Panel/Confirm").GetComponent<Button>());
    EXPECT_EQ(app.quitRequests, 1);
}

TEST_F(MenuBack, AConfirmedResetShowsTheTermsAndLocksTheBonusPicturesWithoutARestart) {
    AddItem("a", "Все");
    AddItem("gift", "Все", {}, /*premium=*/false, /*bonus=*/true);
    SaveManager::UnlockImage(*storage, "gift");
    OpenMenu();
    ASSERT_NE(ButtonOf("gift"), nullptr) << "an unlocked bonus picture is on the grid";

    Settings().Open();
    Frames(20);
    TapOn(*Child(Settings(), "Panel/ClearPreferences").GetComponent<Button>());
    ASSERT_TRUE(Settings().clearWindow->activeSelf());
    ASSERT_NE(ButtonOf("gift"), nullptr) << "nothing is reset before the answer";
    TapOn(*Child(Settings(), "ClearWindow/Panel/Confirm").GetComponent<Button>());
    Frames(2);
    EXPECT_FALSE(Shown(&Settings()));
    EXPECT_TRUE(Shown(Menu().windowTerms.get())) << "the terms are asked again";
    EXPECT_EQ(ButtonOf("gift"), nullptr) << "the bonus picture is locked again";
    EXPECT_NE(ButtonOf("a"), nullptr);
}

using MenuLinks = MenuBack;

TEST_F(MenuLinks, APageNothingCouldOpenIsToldOnScreenForAFewSeconds) {
    AddItem("a", "Все");
    OpenMenu();
    NoticeText* notice = FindObjectOfType<NoticeText>();
    ASSERT_NE(notice, nullptr);
    Settings().Open();
    Frames(20);

    TapOn(*Child(Settings(), "Panel/Rate").GetComponent<Button>());
    ASSERT_EQ(app.openedUrls.size(), 1u);
    EXPECT_EQ(notice->Shown(), "") << "a page that opened says nothing";

    app.urlsOpen = false;
    TapOn(*Child(Settings(), "Panel/Email").GetComponent<Button>());
    EXPECT_EQ(notice->Shown(), NoticeText::kLinkNotOpened);
    Seconds(NoticeText::kShownSeconds - 0.5f);
    TapOn(*Child(Settings(), "Panel/Rate").GetComponent<Button>());
    Seconds(1.0f);
    EXPECT_EQ(notice->Shown(), NoticeText::kLinkNotOpened) << "a second failure starts its time again";
    Seconds(NoticeText::kShownSeconds);
    EXPECT_EQ(notice->Shown(), "");
}

// The header as a player sees it: the title sways about the middle and the debug build's label
// stays clear of the settings gear.
TEST_F(MenuBack, TheTitleStaysNearTheMiddleAndTheDebugLabelClearOfTheGear) {
    AddItem("a", "Все");
    SaveManager::SetIsDebug(*storage, true);
    OpenMenu();
    Canvas& canvas = *Menu().canvas;
    const Rect screen = canvas.gameObject().rectTransform()->ScreenRect();
    GameObject& title = Child(canvas, "SafeArea/Header/TitleArea/Title");
    const Rect gear = Child(canvas, "SafeArea/Header/Settings").rectTransform()->ScreenRect();
    GameObject& version = Child(canvas, "Version");
    ASSERT_TRUE(version.activeInHierarchy()) << "debug mode shows the label";
    const Rect label = version.rectTransform()->ScreenRect();
    EXPECT_FALSE(label.xMax() > gear.x && label.x < gear.xMax() && label.yMax() > gear.y &&
                 label.y < gear.yMax())
        << "the label over the gear";
    const float sway = 12.0f * canvas.scaleFactor() + 1.0f;
    for (int second = 0; second < 20; ++second) {
        Seconds(1.0f);
        const float middle = title.rectTransform()->ScreenRect().center().x;
        ASSERT_NEAR(middle, screen.center().x, sway) << "after " << second + 1 << " s";
    }
}

// Each category keeps its own scroll position for the run, clamped to its content, and coming back
// from a picture shows the grid where it was.
class MenuScroll : public MenuBack {
  protected:
    ScrollRect& GridScroll() const {
        return *Menu().coloringButtonsContainer->parent()->gameObject().GetComponent<ScrollRect>();
    }
    std::vector<std::string> BoundIds() const {
        std::vector<std::string> ids;
        for (ImageButton* b : PictureButtons()) ids.push_back(b->itemId);
        return ids;
    }
    float Offset() const { return Menu().coloringButtonsContainer->AsRect()->anchoredPosition.y; }
    float Pitch() const { return Menu().gridLayoutGroup->cellSize.y + Menu().gridLayoutGroup->spacing.y; }
    // Drags the grid down by `rows` rows (clamped by the scroll view) and lets the grid follow.
    void ScrollRows(float rows) {
        GridScroll().Scroll({0.0f, rows * Pitch() * Menu().canvas->scaleFactor()});
        Frames(1);
    }
    CategoryButton& Tab(const std::string& name) const {
        for (CategoryButton* tab : Tabs())
            if (tab->categoryName == name) return *tab;
        throw std::runtime_error("no tab " + name);
    }
    // A tap on the tab where it shows in the strip (which may have cut it at an edge).
    void TapTab(const std::string& name) {
        const Rect r = Tab(name).gameObject().rectTransform()->ScreenRect();
        const Rect view = Menu().categoryButtonsContainer->parent()->AsRect()->ScreenRect();
        const float left = std::max(r.xMin(), view.xMin()), right = std::min(r.xMax(), view.xMax());
        Tap({(left + right) * 0.5f, r.y + r.height * 0.5f});
    }
    // Whether a bound button is on screen inside the grid's view.
    bool AButtonInView() const {
        const Rect view = Menu().coloringButtonsContainer->parent()->AsRect()->ScreenRect();
        for (ImageButton* b : PictureButtons()) {
            const Rect r = b->gameObject().rectTransform()->ScreenRect();
            if (b->gameObject().activeSelf() && r.yMax() > view.y && r.y < view.yMax()) return true;
        }
        return false;
    }
};

TEST_F(MenuScroll, EachCategoryKeepsItsOwnScrollClampedAndAPictureReturnsToIt) {
    for (int i = 0; i < 40; ++i) AddItem("long" + std::to_string(i), "Длинная");
    for (int i = 0; i < 3; ++i) AddItem("short" + std::to_string(i), "Короткая");
    for (int i = 0; i < 20; ++i) AddItem("mid" + std::to_string(i), "Средняя");
    OpenMenu();
    ASSERT_EQ(*Session().menu.currentCategory, "Длинная");
    ScrollRows(12.0f);
    const float longOffset = Offset();
    ASSERT_GT(longOffset, 10.0f * Pitch());
    const std::vector<std::string> longIds = BoundIds();
    ASSERT_FALSE(longIds.empty());
    ASSERT_NE(longIds.front(), "long0");

    // A short category starts at its top, whatever the long one's offset.
    TapTab("Короткая");
    EXPECT_FLOAT_EQ(Offset(), 0.0f);
    EXPECT_TRUE(AButtonInView());
    EXPECT_NE(ButtonOf("short0"), nullptr);

    TapTab("Средняя");
    EXPECT_FLOAT_EQ(Offset(), 0.0f) << "a category never scrolled starts at its top";
    ScrollRows(2.0f);
    const float midOffset = Offset();
    ASSERT_GT(midOffset, Pitch());

    TapTab("Длинная");
    EXPECT_FLOAT_EQ(Offset(), longOffset) << "where the long category was left";
    EXPECT_EQ(BoundIds(), longIds);
    EXPECT_TRUE(AButtonInView());

    // A picture opened from the long category and left: the grid where it was.
    ImageButton* button = ButtonOf(longIds[longIds.size() / 2]);
    ASSERT_NE(button, nullptr);
    TapOn(*button);
    Frames(2);
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    FindObjectOfType<MainController>()->BackToMenu(false);
    MenuShown();
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_FLOAT_EQ(Offset(), longOffset);
    EXPECT_EQ(BoundIds(), longIds);
    EXPECT_TRUE(AButtonInView());

    TapTab("Средняя");
    EXPECT_FLOAT_EQ(Offset(), midOffset);

    // A category that became shorter (its offset past its end now) shows its last rows.
    Session().menu.gridOffsets["Короткая"] = 50.0f * Pitch();
    TapTab("Короткая");
    EXPECT_FLOAT_EQ(Offset(), 0.0f);
    EXPECT_TRUE(AButtonInView());
}

}  // namespace
}  // namespace hueleaf::menu_test
