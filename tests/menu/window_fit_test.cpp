// The menu's windows on screens of every shape: each panel, its badge included, lies within the
// screen, at full size where it fits (a phone) and scaled down where it does not (a landscape
// desktop window).
#include <gtest/gtest.h>

#include "menu_windows_fixture.h"
#include "scenes/window_build.h"

namespace hueleaf::menu_test {
namespace {

// The world rectangle of `t`'s own rect.
Rect WorldRect(const Transform& t) {
    const Rect local = t.gameObject().rectTransform()->rect();
    const Vector3 a = t.TransformPoint({local.x, local.y, 0.0f});
    const Vector3 b = t.TransformPoint({local.xMax(), local.yMax(), 0.0f});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

class MenuWindowFit : public MenuWindowsTest {};

TEST_F(MenuWindowFit, EveryPanelAndItsBadgeStayOnScreenAtEveryWindowShape) {
    struct Case {
        int width, height;
        int fullSize;  // 1: the panels keep their size, 0: they are scaled down, -1: either
    };
    for (const Case c : {Case{720, 1280, 1}, Case{1600, 900, 0}, Case{1920, 1080, 0}, Case{360, 480, -1}}) {
        app.screenWidth = c.width;
        app.screenHeight = c.height;
        Build();
        const Rect screen = WorldRect(canvas->transform());
        windows.terms->Open();
        windows.settings->Open();
        Seconds(0.5f);
        for (Window* w : {static_cast<Window*>(windows.terms), static_cast<Window*>(windows.settings)}) {
            const Transform* panel = w->gameObject().transform().Find("Panel");
            ASSERT_NE(panel, nullptr);
            const Transform* badge = panel->Find("Badge");
            ASSERT_NE(badge, nullptr);
            for (const Rect r : {WorldRect(*panel), WorldRect(*badge)}) {
                EXPECT_GE(r.y, screen.y - 0.5f) << c.width << "x" << c.height;
                EXPECT_LE(r.yMax(), screen.yMax() + 0.5f) << c.width << "x" << c.height;
                EXPECT_GE(r.x, screen.x - 0.5f) << c.width << "x" << c.height;
                EXPECT_LE(r.xMax(), screen.xMax() + 0.5f) << c.width << "x" << c.height;
            }
            if (c.fullSize >= 0) {
                EXPECT_EQ(panel->localScale.x == 1.0f, c.fullSize == 1) << c.width << "x" << c.height;
            }
        }
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace hueleaf::menu_test
