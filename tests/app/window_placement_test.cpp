// The window's size and fullscreen state kept between windowed runs.
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include "folder_test.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

// Adds nothing of its own: dir and Write come from FolderTest.
class WindowPlacementFile : public FolderTest {};

TEST_F(WindowPlacementFile, WhatIsSavedIsReadBackAndABadFileIsIgnored) {
    const std::string path = (dir / "window.json").string();
    EXPECT_FALSE(WindowPlacement::Load(path).has_value()) << "no file yet";
    ASSERT_TRUE((WindowPlacement{.width = 1600, .height = 900, .fullscreen = true}.Save(path)));
    const std::optional<WindowPlacement> read = WindowPlacement::Load(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, 1600);
    EXPECT_EQ(read->height, 900);
    EXPECT_TRUE(read->fullscreen);

    // Each text breaks one thing: no content, no JSON, an array where an object is needed, a
    // missing height, a width too small, a height too large, a width given as text. One bad field
    // rejects the whole file, so the good 1600 is never returned alone.
    for (const char* bad : {"", "not json", "[]", R"({"width": 1600})", R"({"width": 10, "height": 900})",
                            R"({"width": 1600, "height": 99999})", R"({"width": "1600", "height": 900})"}) {
        Write("window.json", bad);
        Log::ScopedCapture log;
        EXPECT_FALSE(WindowPlacement::Load(path).has_value()) << bad;
        EXPECT_TRUE(log.Contains("cannot be used")) << bad;
    }
    // Unlike the size, a fullscreen value of the wrong type does not reject the file: it reads as
    // false and the placement still loads.
    Write("window.json", R"({"width": 800, "height": 600, "fullscreen": "yes"})");
    ASSERT_TRUE(WindowPlacement::Load(path).has_value());
    EXPECT_FALSE(WindowPlacement::Load(path)->fullscreen);
    // A folder in the file's place is neither read nor replaced by force.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    Log::ScopedCapture log;
    // Load and Save report the folder through their return values; neither may throw.
    EXPECT_FALSE(WindowPlacement::Load(path).has_value());
    EXPECT_FALSE((WindowPlacement{.width = 800, .height = 600}.Save(path)));
}

}  // namespace
}  // namespace hueleaf
