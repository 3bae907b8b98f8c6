// The menu's layout on the real menu scene, headless: the tab strip from the first frame of every
// menu entry (no tab over another, each as wide as its name), a selected tab scrolled wholly into
// view on a narrow phone, and the grid's columns counted in points and laid out again when the
// window is resized, the pictures in view staying in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backends/sdl/text_renderer.h"
#include "engine/ui.h"
#include "menu_scene.h"
#include "scenes/menu_layout.h"
#include "session/scene_id.h"

namespace hueleaf::menu_test {
namespace {

Rect ScreenRectOf(const Component& c) {
    return c.gameObject().rectTransform()->ScreenRect();
}

// What is wrong with the tab strip as it is on screen now: tabs over one another, or a name wider
// than its tab.
std::vector<std::string> TabFaults(const std::vector<CategoryButton*>& tabs, TextRenderer& font) {
    std::vector<std::string> faults;
    for (size_t i = 0; i < tabs.size(); ++i) {
        const Rect r = ScreenRectOf(*tabs[i]);
        const Text& label = *tabs[i]->categoryNameText;
        const float pixelsPerUnit = r.height / tabs[i]->gameObject().rectTransform()->rect().height;
        const float textWidth =
            font.Available()
                ? font.Measure(label.text, label.fontSize * pixelsPerUnit, label.bold).x
                : FitToLabel::EstimateWidth(label.text, label.fontSize, label.bold) * pixelsPerUnit;
        if (textWidth > r.width) faults.push_back("\"" + label.text + "\" is wider than its tab");
        if (i > 0 && ScreenRectOf(*tabs[i - 1]).xMax() > r.xMin() + 0.5f)
            faults.push_back("\"" + label.text + "\" lies over the tab before it");
    }
    return faults;
}

class MenuLayout : public MenuScene {
  protected:
    void AddCategories() {
        for (const char* category : {"Природа", "Животные", "Транспорт", "Праздники", "Еда"})
            AddItem(std::string("in ") + category, category);
    }
    TextRenderer font;
};

TEST_F(MenuLayout, TheTabsAreLaidOutAtTheirNamesWidthsFromTheFirstFrameOfEveryEntry) {
    AddCategories();
    if (!ColoringsManager::Instance()) GameObject::Create("Run")->AddComponent<ColoringsManager>();
    Manager().isDebugItems = true;
    Manager().debugColoringItems = catalog;
    for (int entry = 0; entry < 2; ++entry) {
        LoadScene(SceneId::Menu);
        for (int frame = 1; frame <= 4; ++frame) {
            SCOPED_TRACE("entry " + std::to_string(entry) + ", frame " + std::to_string(frame));
            Frames(1);
            const std::vector<CategoryButton*> tabs = Tabs();
            if (frame >= 2) {
                ASSERT_EQ(tabs.size(), 5u);
            }
            const std::vector<std::string> faults = TabFaults(tabs, font);
            EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        }
    }
}

// The sample catalog's tabs on a phone 412 points wide: three and a bit show; a tap on any tab,
// the cut one at the edge included, scrolls the strip until it shows whole, and a menu shown
// again on a far tab shows it whole from the start.
TEST_F(MenuLayout, ATabChosenOnANarrowPhoneIsScrolledWhollyIntoView) {
    app.screenWidth = 412;
    app.screenHeight = 915;
    Restart();
    for (const char* category :
         {"Природа", "Животные", "Еда", "Дома", "Узоры", "Транспорт", "Космос", "Море"})
        AddItem(std::string("in ") + category, category);
    OpenMenu();
    ASSERT_EQ(Tabs().size(), 8u);
    const Rect view = Menu().categoryButtonsContainer->parent()->AsRect()->ScreenRect();
    const auto wholly = [&](const CategoryButton& tab) {
        const Rect r = ScreenRectOf(tab);
        return r.xMin() >= view.xMin() - 0.5f && r.xMax() <= view.xMax() + 0.5f;
    };
    ASSERT_FALSE(wholly(*Tabs()[3])) << "the fourth tab is cut at the edge to begin with";
    // Forwards through every tab, each tapped where it shows, then back, tab by tab, to the first.
    const std::vector<size_t> order{1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0};
    for (const size_t i : order) {
        SCOPED_TRACE(Tabs()[i]->categoryName);
        const Rect r = ScreenRectOf(*Tabs()[i]);
        const float left = std::max(r.xMin(), view.xMin()), right = std::min(r.xMax(), view.xMax());
        ASSERT_LT(left + 4.0f, right) << "some of it shows to be tapped";
        Tap({(left + right) * 0.5f, r.y + r.height * 0.5f});
        Frames(1);
        EXPECT_EQ(Session().menu.currentCategory, Tabs()[i]->categoryName);
        EXPECT_TRUE(wholly(*Tabs()[i]));
        const Rect row = Menu().categoryButtonsContainer->AsRect()->ScreenRect();
        EXPECT_LE(row.xMin(), view.xMin() + 0.5f) << "no gap before the first tab";
        EXPECT_GE(row.xMax(), view.xMax() - 0.5f) << "nor after the last";
    }
    Menu().ChangeCategory("Космос");
    LoadScene(SceneId::Menu);
    MenuShown();
    EXPECT_TRUE(wholly(*Tabs()[6])) << "back in the menu";
    EXPECT_TRUE(TabFaults(Tabs(), font).empty());
}

// The window resized while the grid is scrolled down: the columns are counted again for the new
// width, the cells fill it, and the picture that was at the top of the view is in its top row.
TEST_F(MenuLayout, AResizedWindowLaysTheGridOutAgainKeepingThePicturesInView) {
    app.screenWidth = 1280;
    app.screenHeight = 720;
    app.dpi = 96.0f;
    Restart();
    for (int i = 0; i < 90; ++i) AddItem("p" + std::to_string(i), "Все");
    OpenMenu();
    GridLayoutGroup& grid = *Menu().gridLayoutGroup;
    ASSERT_EQ(grid.constraintCount, 4);
    ScrollRect& scroll = *Menu().coloringButtonsContainer->parent()->gameObject().GetComponent<ScrollRect>();
    const float pitch = grid.cellSize.y + grid.spacing.y;
    scroll.Scroll({0.0f, 6.4f * pitch * Menu().canvas->scaleFactor()});
    Frames(1);
    // The first picture of the row at the view's top edge.
    const auto topPicture = [&]() -> std::string {
        const Rect view = Menu().coloringButtonsContainer->parent()->AsRect()->ScreenRect();
        for (ImageButton* b : PictureButtons())
            if (ScreenRectOf(*b).y < view.yMax()) return b->itemId;
        return "";
    };
    std::string top = topPicture();
    ASSERT_EQ(top, "p24") << "row 7 of 4, partly scrolled away";

    struct Size {
        int width, height, columns;
    };
    for (const Size size : {Size{1920, 1080, 6}, Size{720, 1280, 2}, Size{1280, 720, 4}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        app.screenWidth = window.width = size.width;
        app.screenHeight = window.height = size.height;
        Frames(1);
        EXPECT_EQ(grid.constraintCount, size.columns);
        const float width = grid.gameObject().rectTransform()->rect().width;
        EXPECT_NEAR(grid.cellSize.x * static_cast<float>(size.columns) +
                        grid.spacing.x * static_cast<float>(size.columns - 1) + grid.paddingLeft +
                        grid.paddingRight,
                    width, 0.5f);
        const Rect now = Menu().coloringButtonsContainer->parent()->AsRect()->ScreenRect();
        ImageButton* button = ButtonOf(top);
        ASSERT_NE(button, nullptr) << top << " is still bound";
        const Rect r = ScreenRectOf(*button);
        const float rowPixels = (grid.cellSize.y + grid.spacing.y) * Menu().canvas->scaleFactor();
        EXPECT_LT(r.y, now.yMax()) << top << " in view";
        EXPECT_GT(r.yMax(), now.yMax() - rowPixels * 0.5f) << top << " in the row at the top";
        // Every bound button sits in its own picture's cell, row after row.
        const std::vector<ImageButton*> buttons = PictureButtons();
        for (size_t k = 1; k < buttons.size(); ++k) {
            const Rect a = ScreenRectOf(*buttons[k - 1]), b = ScreenRectOf(*buttons[k]);
            if (k % static_cast<size_t>(size.columns) == 0)
                EXPECT_NEAR(a.y - b.y, rowPixels, 1.0f);
            else
                EXPECT_NEAR(a.y, b.y, 0.5f);
        }
        top = topPicture();
    }
}

}  // namespace
}  // namespace hueleaf::menu_test
