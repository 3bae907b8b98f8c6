// The hueleaf-data tool, run as a process on a real data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "catalog/file_manager.h"
#include "run_tool.h"
#include "storage_fixture.h"

namespace hueleaf::testing {
namespace {

using Result = test::ToolRun;

// The hueleaf-data tool with `args`.
Result RunTool(std::initializer_list<std::string> args) {
    return test::RunTool(HUELEAF_DATA_TOOL, args);
}

using StorageDataTool = StorageTest;

// The tool writes and FileManager reads back, so both have to agree on the record format: the
// flags text "101" becomes {true, false, true}, one digit per flag.
TEST_F(StorageDataTool, WritesAndShowsProgressFiles) {
    const std::string file = FileManager::PathState(*storage) + "5";
    EXPECT_EQ(RunTool({"progress", "write", file, "--id", "5", "--flags", "101"}).exitCode, 0);
    EXPECT_EQ(FileManager::LoadState(*storage, "5"), (SaveData{"5", {true, false, true}}));

    const Result shown = RunTool({"progress", "show", file});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.output.find("id: 5\nflags: 101\n"), std::string::npos) << shown.output;

    // Overwrites the good record. From here the two exit codes are told apart: 1 for a file that
    // is broken or missing, 2 for arguments the tool refuses, such as the digit 2 in "12" or an
    // --id with no value after it.
    WriteAll(file, "garbage");
    const Result broken = RunTool({"progress", "show", file});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.output.find("not a valid progress record"), std::string::npos) << broken.output;
    EXPECT_EQ(RunTool({"progress", "show", temp / "none"}).exitCode, 1);
    EXPECT_EQ(RunTool({"progress", "write", file, "--flags", "12"}).exitCode, 2);
    EXPECT_EQ(RunTool({"progress", "write", file, "--id"}).exitCode, 2);
}

// A FIFO where a progress file or the preference database should be is reported at once: the
// tool read the FIFO, waiting for a writer that never came. Each run is cut off after 5 s
// (`timeout` exits 124), so a tool that waits fails the test instead of hanging it.
TEST_F(StorageDataTool, FifosAreReportedNotWaitedOn) {
    const std::string progress = FileManager::PathState(*storage) + "6";
    const std::string folder = temp / "prefs";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo(progress.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder + "/" + SqlitePreferenceStore::kFileName).c_str(), 0644), 0);
    const auto run = [](std::initializer_list<std::string> args) {
        // `timeout` wraps the tool through one shell command string, so the tool's path and its
        // arguments are quoted one by one. Unquoted, a space in a folder name would split an
        // argument in two.
        std::string command = "timeout 5 " + test::ShellQuote(HUELEAF_DATA_TOOL);
        for (const std::string& arg : args) command += " " + test::ShellQuote(arg);
        return test::RunTool("sh", {"-c", command});
    };
    const Result shown = run({"progress", "show", progress});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_NE(shown.output.find("a FIFO"), std::string::npos) << shown.output;
    EXPECT_EQ(run({"prefs", "list", folder}).exitCode, 1);
    const Result set = run({"prefs", "set", folder, "hintCount", "2"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_NE(set.output.find("not a file"), std::string::npos) << set.output;
}

TEST_F(StorageDataTool, ReadsAndWritesPreferences) {
    // Written through the game's own store first, so the tool then works on a database that
    // another connection holds open. The listing below is compared as a whole: these two entries,
    // in this order and nothing else.
    SaveManager::SetHintCount(*storage, 3);
    EXPECT_EQ(RunTool({"prefs", "set", dataFolder, "isImageUnlocked_7", "1"}).exitCode, 0);
    EXPECT_TRUE(SaveManager::IsImageUnlocked(*storage, "7")) << "seen by the game's open connection";

    const Result list = RunTool({"prefs", "list", dataFolder});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.output, "hintCount=3\nisImageUnlocked_7=1\n");
    const Result get = RunTool({"prefs", "get", dataFolder, "hintCount"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.output, "3\n");

    struct Case {
        // The list only refers to its strings. They live as long as the `failures` array, which is
        // brace-initialised in place, so a Case should not be copied out of this test.
        std::initializer_list<std::string> args;
        int exitCode;
    };
    const std::string empty = temp / "empty";
    std::filesystem::create_directories(empty);
    // Exit code 1 stands for a valid request that finds no data, 2 for a refused command line.
    // 99999999999 does not fit a 32-bit int, and "4x" has text after the number.
    const Case failures[] = {
        {{"prefs", "get", dataFolder, "missing"}, 1},
        {{"prefs", "list", empty}, 1},
        {{"prefs", "set", dataFolder, "hintCount", "99999999999"}, 2},
        {{"prefs", "set", dataFolder, "hintCount", "4x"}, 2},
        {{"prefs", "remove", dataFolder, "hintCount"}, 2},
        {{"progress"}, 2},
    };
    for (const Case& c : failures) {
        // Labels a failure with the second argument, such as "get", or with the first when it is
        // the sole one, as in {"progress"}.
        SCOPED_TRACE(*(c.args.begin() + (c.args.size() > 1 ? 1 : 0)));
        EXPECT_EQ(RunTool(c.args).exitCode, c.exitCode);
    }
    // The refused writes must have left the 3 from the start, and listing an empty folder must not
    // create a database in it.
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);
    EXPECT_FALSE(std::filesystem::exists(empty + "/" + SqlitePreferenceStore::kFileName));
}

}  // namespace
}  // namespace hueleaf::testing
