// The back key, the destructive settings and the pages the settings open, on the real menu scene,
// headless: what a player sees after each press, each confirmed reset and each link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "catalog/save_manager.h"
#include "menu/notice_text.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_terms.h"
#include "menu_scene.h"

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
    SaveManager::SetPpAccepted(false);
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
    SaveManager::UnlockImage("gift");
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

}  // namespace
}  // namespace hueleaf::menu_test
