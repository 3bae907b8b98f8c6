// Where the game looks for its read-only files: a flag's folder, the installed layout beside the
// executable, the build tree.
#include "app/install_paths.h"

#include <gtest/gtest.h>

#include "folder_test.h"

namespace hueleaf {
namespace {

// Builds small folder trees inside the test's own folder and checks which one the lookups choose.
// MakeAssets makes a tree that passes as the game's files, so a folder made any other way plays
// the wrong one. The candidate paths are handed in through AssetsLookup, which lets the tests run
// without an installed game; the last test asks about the real executable and needs no fixture.
class InstallPaths : public FolderTest {
  protected:
    // A folder holding what the game reads, under `relative`; its path.
    std::string MakeAssets(const std::string& relative) const {
        const std::filesystem::path root = dir / relative;
        std::filesystem::create_directories(root / "bucket" / "colorings");
        std::filesystem::create_directories(root / "ui");
        std::filesystem::create_directories(root / "sounds");
        // An empty JSON object is enough for the lookup. The stream creates the file but not its
        // folders, so those are made first.
        std::ofstream(root / "bucket" / "colorings" / "info.json") << "{}";
        return root.string();
    }
};

TEST_F(InstallPaths, TheFlagThenTheInstalledLayoutThenTheBuildTree) {
    const std::string installed = MakeAssets("prefix/share/hueleaf");
    std::filesystem::create_directories(dir / "prefix" / "bin");
    const std::string bin = (dir / "prefix" / "bin").string();
    const std::string source = MakeAssets("source/assets");
    const std::string other = MakeAssets("other");
    std::string error;

    // All three candidates are valid here, so the order alone decides. The slash at the end of the
    // given folder is gone from the answer.
    EXPECT_EQ(FindAssetsFolder({.given = other + "/", .executableFolder = bin, .buildTree = source}, error),
              other);
    EXPECT_EQ(FindAssetsFolder({.given = "", .executableFolder = bin, .buildTree = source}, error),
              installed);
    // A build tree's executable has no share/ beside it.
    EXPECT_EQ(
        FindAssetsFolder(
            {.given = "", .executableFolder = (dir / "build" / "src" / "app").string(), .buildTree = source},
            error),
        source);
    // With no executable folder known, the installed layout is passed over and the build tree is
    // used.
    EXPECT_EQ(FindAssetsFolder({.given = "", .executableFolder = "", .buildTree = source}, error), source);
}

TEST_F(InstallPaths, AFolderWithoutTheGamesFilesIsRefusedWithItsReason) {
    const std::string source = MakeAssets("source/assets");
    std::filesystem::create_directories(dir / "half" / "ui");  // no bucket, no sounds
    struct Case {
        AssetsLookup lookup;
        std::string said;  // a part of the error
    };
    // The first two rows offer a valid build tree, so falling back to it would return a value and
    // fail the check below.
    const Case cases[] = {
        // Asked for by name: never replaced by another folder.
        {{.given = (dir / "half").string(), .executableFolder = "", .buildTree = source}, "--assets-dir"},
        {{.given = (dir / "missing").string(), .executableFolder = "", .buildTree = source}, "missing"},
        {{.given = "", .executableFolder = (dir / "bin").string(), .buildTree = (dir / "gone").string()},
         "share/hueleaf"},
        {{.given = "", .executableFolder = "", .buildTree = ""}, "--assets-dir"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(FindAssetsFolder(c.lookup, error).has_value()) << c.lookup.given;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    EXPECT_FALSE(IsAssetsFolder(""));
}

TEST_F(InstallPaths, TheWindowIconIsTheInstalledThemesElseTheBuildTrees) {
    const std::string assets = MakeAssets("prefix/share/hueleaf");
    const std::string built = Write("built.png", "png");
    // No theme folder exists yet, so the built icon is the answer; with that missing as well, the
    // answer is an empty string.
    EXPECT_EQ(FindWindowIcon(assets, built), built);
    EXPECT_EQ(FindWindowIcon(assets, (dir / "none.png").string()), "");
    // The icons folder lies beside hueleaf under share, so it can be reached from the assets path.
    const std::filesystem::path theme = dir / "prefix" / "share" / "icons" / "hicolor" / "64x64" / "apps";
    std::filesystem::create_directories(theme);
    std::ofstream(theme / "hueleaf.png") << "png";
    // The same call as the first one now answers differently: the theme's icon wins once it
    // exists.
    EXPECT_EQ(FindWindowIcon(assets, built), (theme / "hueleaf.png").string());
}

TEST(InstallPathsExecutable, TheRunningExecutablesFolderIsAbsolute) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // An absolute path stays right even if the working directory changes.
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace hueleaf
