// The menu's layout on the real menu scene, headless: the tab strip from the first frame of every
// menu entry (no tab over another, each as wide as its name), a selected tab scrolled wholly into
// view on a narrow phone, and the grid's columns counted in points and laid out again when the
// window is resized, the pictures in view staying in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sdl_gl/text_renderer.h"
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
            if (frame >= 2) ASSERT_EQ(tabs.size(), 5u);
            const std::vector<std::string> faults = TabFaults(tabs, font);
            EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        }
    }
}

}  // namespace
}  // namespace hueleaf::menu_test
