// The data folder's file helpers against what a hostile or broken folder holds: symlinks under
// the names the game writes, FIFOs and folders where files should be, temporary files a crash
// left, and a second holder of the folder's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"
#include "test_support.h"
#include "time_guard.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hidden temporary files in `folder`.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (Files::IsTemporaryName(name)) names.push_back(name);
    }
    return names;
}

class FilesHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(outside.File("secret")) << "keep me";
        data = folder.path();
    }
    bool OutsideUntouched() const { return Slurp(outside.File("secret")) == "keep me"; }
    void Link(const std::string& name) const {
        fs::create_symlink(outside.File("secret"), data + "/" + name);
    }
    void Fifo(const std::string& name) const { ASSERT_EQ(::mkfifo((data + "/" + name).c_str(), 0644), 0); }

    test::ScratchFolder outside{"outside"};
    test::ScratchFolder folder{"data"};
    std::string data;
};

// Symlinks planted under the temporary names a write might pick (the fixed one of earlier
// versions and this process's next numbered ones) are never opened, and a symlink at the target
// is replaced by the new file itself: the file outside the folder keeps its bytes.
TEST_F(FilesHostile, WritesNeverGoThroughPlantedLinks) {
    const std::string target = data + "/coloringStateData5";
    Link(".coloringStateData5.tmp");
    for (int n = 0; n < 12; ++n)
        Link(".coloringStateData5." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
    ASSERT_TRUE(Files::WriteAtomic(target, std::string_view("record one")));
    EXPECT_EQ(Slurp(target), "record one");
    EXPECT_TRUE(OutsideUntouched());

    fs::remove(target);
    Link("coloringStateData5");
    ASSERT_TRUE(Files::WriteAtomic(target, std::string_view("record two")));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Slurp(target), "record two");
    EXPECT_TRUE(OutsideUntouched());

    // A FIFO at the target is replaced as well, without waiting for a reader.
    Fifo("currentTexture_5");
    test::ReturnsWithin(5s, "a write over a FIFO", [&] {
        EXPECT_TRUE(Files::WriteAtomic(data + "/currentTexture_5", std::string_view("png")));
    });
    EXPECT_EQ(Slurp(data + "/currentTexture_5"), "png");
}

// A FIFO, a folder or (where the game names the file) a symlink reads as no file, at once and
// with a log line; a missing file reads as none without one.
TEST_F(FilesHostile, ReadsOfSpecialFilesReturnAtOnceWithALogLine) {
    Fifo("fifo");
    fs::create_directory(data + "/folder");
    Link("link");
    struct Case {
        const char* name;
        bool followLinks;
        const char* logged;  // null: a quiet none
    };
    const Case cases[] = {
        {"fifo", true, "a FIFO"},
        {"folder", true, "a folder"},
        {"link", false, "symbolic link"},
        {"missing", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ScopedCapture log;
        test::ReturnsWithin(5s, "a read of a special file", [&] {
            EXPECT_EQ(Files::ReadBytes(data + "/" + c.name, {.followLinks = c.followLinks}), std::nullopt);
        });
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
            EXPECT_TRUE(log.Contains(c.name));
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
    // A path the player gives may be a link.
    EXPECT_EQ(Files::ReadText(data + "/link"), "keep me");
}

// An append never writes through a link (the link goes, a new file starts) and never waits on
// a FIFO, with or without a reader on it; a cut line gets its line break first.
TEST_F(FilesHostile, AppendsReplaceLinksAndRefuseFifos) {
    const std::string log = data + "/analytics.jsonl";
    Link("analytics.jsonl");
    ASSERT_TRUE(Files::AppendText(log, "{\"a\":1}\n"));
    EXPECT_FALSE(fs::is_symlink(log));
    EXPECT_EQ(Slurp(log), "{\"a\":1}\n");
    EXPECT_TRUE(OutsideUntouched());

    std::ofstream(log, std::ios::app) << "{\"cut";
    ASSERT_TRUE(Files::AppendText(log, "{\"b\":2}\n", {.mendCutLine = true}));
    EXPECT_EQ(Slurp(log), "{\"a\":1}\n{\"cut\n{\"b\":2}\n");

    fs::remove(log);
    Fifo("analytics.jsonl");
    std::string error;
    test::ReturnsWithin(5s, "an append to a FIFO without a reader",
                        [&] { EXPECT_FALSE(Files::AppendText(log, "x\n", {}, &error)); });
    EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    error.clear();
    test::ReturnsWithin(5s, "an append to a FIFO with a reader",
                        [&] { EXPECT_FALSE(Files::AppendText(log, "x\n", {}, &error)); });
    EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
    ::close(reader);
}

// What a crash leaves (a temporary file of a process that is gone) and the fixed names of earlier
// versions go at the next start, a planted link as a link only; the writes of running processes
// (this one's included) stay.
TEST_F(FilesHostile, StaleTemporariesGoAndLiveOnesStay) {
    const std::string target = data + "/coloringStateData9";
    ASSERT_TRUE(Files::WriteAtomic(target, std::string_view("old")));
    const pid_t child = ::fork();
    if (child == 0) {
        // Dies between writing the temporary file and the rename, as a kill there would.
        Files::SetBeforeReplaceHook([](const std::string&, const std::string&) {
            ::_exit(0);
            return false;
        });
        Files::WriteAtomic(target, std::string_view("new"));
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(Temporaries(data).size(), 1u);
    EXPECT_EQ(Slurp(target), "old");

    std::ofstream(data + "/.png_3.tmp") << "left by an earlier version";
    Link(".geometry_3.tmp");
    std::string mine;
    const int fd = Files::CreateTemporary(data + "/install.json", mine);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_EQ(Files::RemoveStaleTemporaries(data), 3);
    EXPECT_EQ(Temporaries(data), std::vector<std::string>{fs::path(mine).filename().string()});
    EXPECT_TRUE(OutsideUntouched());
    EXPECT_EQ(Slurp(target), "old");
}

// One holder at a time: a second lock of the folder (another open of the lock file, as another
// process makes) is told the folder is in use, without waiting; released, it can be taken again.
TEST_F(FilesHostile, FolderLockHasOneHolder) {
    FolderLock::Status status = FolderLock::Status::Failed;
    auto first = FolderLock::TryLock(data, status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status, FolderLock::Status::Locked);
    test::ReturnsWithin(5s, "a lock of a held folder", [&] {
        EXPECT_EQ(FolderLock::TryLock(data, status), nullptr);
        EXPECT_EQ(status, FolderLock::Status::InUse);
    });
    first.reset();
    EXPECT_NE(FolderLock::TryLock(data, status), nullptr);
    EXPECT_EQ(status, FolderLock::Status::Locked);

    // A link or a FIFO planted as the lock file is not opened through or waited on.
    fs::remove(data + "/" + FolderLock::kFileName);
    Fifo(FolderLock::kFileName);
    test::ReturnsWithin(5s, "a lock through a FIFO",
                        [&] { EXPECT_EQ(FolderLock::TryLock(data, status), nullptr); });
    EXPECT_EQ(status, FolderLock::Status::Failed);
}

}  // namespace
}  // namespace hueleaf
