// Drawings made elsewhere opened on the executable, headless: line art with --picture is cut into
// regions and played, --import keeps the picture among the player's own, a bad file says why.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "folder_test.h"

namespace hueleaf {
namespace {

class AppImport : public FolderTest {
  protected:
    int Run(const std::string& flags) {
        std::filesystem::create_directories(dir / "data");
        const std::string command = "'" + std::string(HUELEAF_EXECUTABLE) +
                                    "' --headless --fixed-dt 0.05 --ad-fill-rate 0 --seed 7 --data-dir '" +
                                    (dir / "data").string() + "' " + flags + " --quit-after 2 > '" +
                                    (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Page(const std::string& name) { return std::string(HUELEAF_PAGES_DIR) + "/" + name; }
    bool Logged(const std::string& text) const { return Read("log.txt").find(text) != std::string::npos; }
};

TEST_F(AppImport, LineArtOpenedWithPictureIsPlayedWithItsPalette) {
    ASSERT_EQ(Run("--picture '" + Page("nested.svg") + "'"), 0);
    EXPECT_TRUE(Logged("line art: the regions are the page between the outlines")) << Read("log.txt");
    const std::string events = Read("data/analytics.jsonl");
    EXPECT_NE(events.find("\"Level_Start\",\"parameters\":[{\"name\":\"Number\",\"value\":\"local_nested\"}"),
              std::string::npos)
        << events;
}

TEST_F(AppImport, ImportKeepsThePictureAmongTheOwnAndABadFileSaysWhy) {
    ASSERT_EQ(Run("--import '" + Page("cells.svg") + "'"), 0);
    EXPECT_NE(Read("data/own_pictures.json").find("\"own_1\""), std::string::npos) << Read("log.txt");
    EXPECT_FALSE(Read("data/svg_own_1").empty());
    EXPECT_FALSE(Read("data/png_own_1").empty());
    EXPECT_NE(Read("data/analytics.jsonl").find("\"value\":\"own_1\""), std::string::npos);

    const std::string bad = Write("notes.svg", "a shopping list, not a drawing");
    ASSERT_EQ(Run("--import '" + bad + "'"), 0);
    EXPECT_TRUE(Logged(": Файл не похож на рисунок")) << Read("log.txt");
    // Headless, no message box: the menu's notice says it on screen.
    EXPECT_TRUE(Logged("Notice shown: Не удалось добавить рисунок.\nФайл не похож на рисунок."))
        << Read("log.txt");
    EXPECT_EQ(Read("data/own_pictures.json").find("own_2"), std::string::npos);

    // Dropped on the window in the menu: kept as the next own picture and opened.
    Write("drop.txt", "0.5 drop " + Page("nested.svg") + "\n");
    ASSERT_EQ(Run("--replay '" + (dir / "drop.txt").string() + "'"), 0);
    EXPECT_NE(Read("data/own_pictures.json").find("\"own_2\""), std::string::npos) << Read("log.txt");
    EXPECT_NE(Read("data/analytics.jsonl").find("\"value\":\"own_2\""), std::string::npos) << Read("log.txt");
}

}  // namespace
}  // namespace hueleaf
