// The player's own pictures on the real menu scene, headless: a long press on one asks whether to
// remove it, and the menu shows at once what is left; a tap still opens it, and a long press on a
// catalog picture does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/file_manager.h"
#include "catalog/own_pictures.h"
#include "menu/notice_text.h"
#include "menu/window_confirm.h"
#include "menu_scene.h"
#include "platform/files.h"

namespace hueleaf::menu_test {
namespace {

class OwnPicturesMenu : public MenuScene {
  protected:
    // Imports a drawing as the player's own picture and lists it in the catalog, first.
    std::string AddOwn(const std::string& name) {
        OwnPictureImport made = OwnPictures::Import(*storage, Drawing(), name);
        EXPECT_TRUE(made.item) << made.error;
        if (!made.item) return {};
        catalog.insert(catalog.begin(), made.item);
        return made.item->data.id;
    }
    // A press on the button held for `seconds`, then its release.
    void Hold(const ImageButton& button, float seconds) {
        const Rect r = button.gameObject().rectTransform()->ScreenRect();
        const Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        window.PointerDown(centre);
        Frames(1);
        Seconds(seconds);
        window.PointerUp(centre);
        Frames(1);
    }
    void LongPress(const std::string& id) {
        ImageButton* button = ButtonOf(id);
        ASSERT_NE(button, nullptr) << id;
        Hold(*button, ImageButton::kLongPressSeconds + 0.1f);
    }
    WindowConfirm& Remove() const { return *Menu().windowRemove; }
    static bool Shown(const Component& c) { return c.gameObject().activeSelf(); }
    Button& PanelButton(const char* name) const {
        Transform* t = Remove().transform().Find("Panel");
        t = t ? t->Find(name) : nullptr;
        if (!t) throw std::runtime_error(std::string("no ") + name);
        return *t->gameObject().GetComponent<Button>();
    }
    std::vector<std::string> TabNames() const {
        std::vector<std::string> names;
        for (CategoryButton* tab : Tabs()) names.push_back(tab->categoryName);
        return names;
    }
    bool OnDevice(const std::string& id) const {
        return hueleaf::Files::Exists(FileManager::PathSVG(*storage) + id) ||
               hueleaf::Files::Exists(FileManager::PathWhitePNG(*storage) + id) ||
               hueleaf::Files::Exists(FileManager::PathState(*storage) + id);
    }
    bool SceneLoadAsked() const { return session->picture.currentColoringItem != nullptr; }
};

TEST_F(OwnPicturesMenu, ALongPressAsksAndYesRemovesTheFilesTheProgressAndTheTab) {
    const std::string own = AddOwn("cat");
    AddItem("a", "Животные");
    WriteProgress({true, false}, own);
    OpenMenu();
    // Begun, it is listed to continue too; the menu opens on the first tab of pictures.
    ASSERT_EQ(TabNames(),
              (std::vector<std::string>{ColoringsManager::kInProgressCategory, kOwnCategory, "Животные"}));
    ASSERT_EQ(session->menu.currentCategory, kOwnCategory);

    LongPress(own);
    ASSERT_TRUE(Shown(Remove()));
    EXPECT_FALSE(SceneLoadAsked());  // the release of the long press opened nothing
    Frames(20);                      // its pop-in
    TapOn(PanelButton("Confirm"));
    Frames(2);

    EXPECT_FALSE(Shown(Remove()));
    EXPECT_FALSE(Window::IsWindowOpen());
    EXPECT_FALSE(OnDevice(own));
    EXPECT_TRUE(OwnPictures::List(*storage).empty());
    EXPECT_EQ(Manager().ItemById(own), nullptr);
    // The tab went with its last picture, and the one to continue it: the menu shows the first
    // tab left.
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"Животные"}));
    EXPECT_EQ(session->menu.currentCategory, "Животные");
    ASSERT_EQ(PictureButtons().size(), 1u);
    EXPECT_EQ(PictureButtons()[0]->itemId, "a");
    EXPECT_FALSE(SceneLoadAsked());
}

TEST_F(OwnPicturesMenu, RemovingOneOfTwoKeepsTheTabWithTheOther) {
    const std::string first = AddOwn("cat");
    const std::string second = AddOwn("dog");
    AddItem("a", "Животные");
    OpenMenu();
    ASSERT_EQ(PictureButtons().size(), 2u);

    LongPress(first);
    Frames(20);
    TapOn(PanelButton("Confirm"));
    Frames(2);

    EXPECT_FALSE(OnDevice(first));
    EXPECT_TRUE(OnDevice(second));
    EXPECT_EQ(TabNames(), (std::vector<std::string>{kOwnCategory, "Животные"}));
    EXPECT_EQ(session->menu.currentCategory, kOwnCategory);
    ASSERT_EQ(PictureButtons().size(), 1u);
    EXPECT_EQ(PictureButtons()[0]->itemId, second);
}

TEST_F(OwnPicturesMenu, CancelAndTheBackKeyKeepThePicture) {
    const std::string own = AddOwn("cat");
    AddItem("a", "Животные");
    OpenMenu();

    LongPress(own);
    Frames(20);
    TapOn(PanelButton("Cancel"));
    EXPECT_FALSE(Shown(Remove()));
    LongPress(own);
    ASSERT_TRUE(Shown(Remove()));
    PressKey(Key::Escape);
    EXPECT_FALSE(Shown(Remove()));
    Frames(2);

    EXPECT_TRUE(hueleaf::Files::Exists(FileManager::PathSVG(*storage) + own));
    ASSERT_EQ(OwnPictures::List(*storage).size(), 1u);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{kOwnCategory, "Животные"}));
    ASSERT_NE(ButtonOf(own), nullptr);
    EXPECT_FALSE(SceneLoadAsked());
}

TEST_F(OwnPicturesMenu, ATapStillOpensAnOwnPicture) {
    const std::string own = AddOwn("cat");
    AddItem("a", "Животные");
    OpenMenu();

    ImageButton* button = ButtonOf(own);
    ASSERT_NE(button, nullptr);
    Hold(*button, 0.2f);  // shorter than a long press: a tap
    EXPECT_FALSE(Shown(Remove()));
    ASSERT_TRUE(SceneLoadAsked());
    EXPECT_EQ(session->picture.currentColoringItem->data.id, own);
}

TEST_F(OwnPicturesMenu, ALongPressOnACatalogPictureOpensNothing) {
    AddOwn("cat");
    AddItem("a", "Животные");
    OpenMenu();
    Menu().ChangeCategory("Животные");
    Frames(2);

    LongPress("a");
    Frames(2);
    EXPECT_FALSE(Shown(Remove()));
    EXPECT_FALSE(Window::IsWindowOpen());
    EXPECT_FALSE(SceneLoadAsked());
    EXPECT_TRUE(hueleaf::Files::Exists(FileManager::PathSVG(*storage) + "a"));
}

TEST_F(OwnPicturesMenu, ANoticeSaidBeforeTheMenuShowsOnItInTheTallPill) {
    AddItem("a", "Животные");
    const std::string said = "Не удалось добавить рисунок.\nВ рисунке нет частей, которые можно раскрасить.";
    session->windows.waitingNotice = said;
    OpenMenu();
    const std::vector<NoticeText*> notices = FindObjectsOfType<NoticeText>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->Shown(), said);
    EXPECT_TRUE(session->windows.waitingNotice.empty());
    // Two lines in the tall pill, the longer one a little smaller to stay inside it.
    EXPECT_TRUE(notices[0]->tallPill->activeSelf());
    EXPECT_FALSE(notices[0]->pill->activeSelf());
    EXPECT_LT(notices[0]->tallText->fontSize, notices[0]->text->fontSize);
    Seconds(NoticeText::kShownSeconds + 0.1f);
    EXPECT_EQ(notices[0]->Shown(), "");
}

}  // namespace
}  // namespace hueleaf::menu_test
