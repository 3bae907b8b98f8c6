// The local file store on a real data folder: paths, availability, progress files, images.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "catalog/background_writer.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "platform/files.h"
#include "platform/log.h"
#include "storage_fixture.h"
#include "time_guard.h"
#include "vector/png.h"

namespace hueleaf::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using StorageFiles = StorageTest;

// Runs the catalog's file store and its background writer against a real data folder, and checks
// results both through the store's own loads and by reading the raw files. The StorageFiles tests
// attach no writer of their own, while several StorageWriter tests attach one, after which the
// store must still behave as if saves were written at once. Failed or interrupted writes are
// staged with the hook set by Files::SetBeforeReplaceHook, which is called between writing a
// temporary file and putting it in place. That hook is shared by the whole process, so a test that
// sets it has to clear it again before it ends.
size_t LibraryBytes() {
    // The library name is stored inside each record, so a file's length depends on it. Taking it
    // from the codec's default settings keeps the expected sizes below right if the name changes
    // length.
    return SaveDataCodecSettings{}.libraryName.size();
}

TEST_F(StorageFiles, PathsJoinTheFolderSuffixAndId) {
    // PathJSON gives a complete file name, while the other functions give a prefix to which the
    // caller appends the id.
    EXPECT_EQ(FileManager::PathJSON(*storage), dataFolder + "/info.json");
    EXPECT_EQ(FileManager::PathSVG(*storage) + "17", dataFolder + "/svg_17");
    EXPECT_EQ(FileManager::PathWhitePNG(*storage) + "17", dataFolder + "/png_17");
    EXPECT_EQ(FileManager::PathCurrentTexture(*storage) + "17", dataFolder + "/currentTexture_17");
    EXPECT_EQ(FileManager::PathState(*storage) + "17", dataFolder + "/coloringStateData17");
    // A folder set with a trailing slash must give the same path, not one with two slashes in it.
    storage->SetDataFolder(dataFolder + "/");
    EXPECT_EQ(FileManager::PathJSON(*storage), dataFolder + "/info.json");
}

TEST_F(StorageFiles, ProgressFileHoldsExactlyTheRecord) {
    ASSERT_TRUE(FileManager::SaveState(*storage, {"5", {true, false, true}}, "5"));
    const auto bytes = ReadAll(dataFolder + "/coloringStateData5");
    // The last term is one byte per flag: 3 here, and 1 for the single-flag record further down.
    // The end of the file shows the same layout, with flag bytes 1, 0, 1 and then the final byte
    // 0x0B.
    ASSERT_EQ(bytes.size(), 87 + LibraryBytes() + 1 + 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{1, 0, 1, 0x0B}));
    EXPECT_EQ(FileManager::LoadState(*storage, "5"), (SaveData{"5", {true, false, true}}));

    // A shorter record over a longer one leaves exactly the new length.
    ASSERT_TRUE(FileManager::SaveState(*storage, {"5", std::vector<bool>(200, true)}, "5"));
    ASSERT_TRUE(FileManager::SaveState(*storage, {"5", {false}}, "5"));
    EXPECT_EQ(fs::file_size(dataFolder + "/coloringStateData5"), 87 + LibraryBytes() + 1 + 1);
    EXPECT_EQ(FileManager::LoadState(*storage, "5"), (SaveData{"5", {false}}));
    // Saves go through temporary files, so after several good saves no temporary name may be left
    // in the folder.
    for (const auto& entry : fs::directory_iterator(dataFolder))
        EXPECT_FALSE(Files::IsTemporaryName(entry.path().filename().string())) << entry.path();
}

TEST_F(StorageFiles, CrashBeforeTheRenameKeepsTheOldRecord) {
    const SaveData old{"9", {true, true, false}};
    ASSERT_TRUE(FileManager::SaveState(*storage, old, "9"));
    std::string left;
    // Returning false stops the save after the temporary file is written and before it replaces
    // the record, which is the state a crash at that moment would leave. The temporary file's path
    // is kept so the test can look for it afterwards.
    Files::SetBeforeReplaceHook([&](const std::string& temp, const std::string&) {
        left = temp;
        return false;
    });
    EXPECT_FALSE(FileManager::SaveState(*storage, {"9", {true, true, true, true}}, "9"));
    // The hook outlives this statement's scope unless cleared: it refers to the local `left`, and
    // it would also make the next save fail.
    Files::SetBeforeReplaceHook(nullptr);

    EXPECT_EQ(FileManager::LoadState(*storage, "9"), old);
    EXPECT_TRUE(fs::exists(left));  // what the crash left
    // The next save goes through beside the leftover, to a temporary file of its own.
    ASSERT_TRUE(FileManager::SaveState(*storage, {"9", {false}}, "9"));
    EXPECT_EQ(FileManager::LoadState(*storage, "9"), (SaveData{"9", {false}}));
    EXPECT_TRUE(fs::exists(left));
    fs::remove(left);
}

TEST_F(StorageFiles, BrokenOrForeignProgressFileReadsAsNone) {
    ASSERT_TRUE(FileManager::SaveState(*storage, {"3", {true, false}}, "3"));
    auto bytes = ReadAll(FileManager::PathState(*storage) + "3");
    // Keeps 40 bytes, fewer than the 87 that even the smallest record has besides its name, id and
    // flags, so the record is certainly cut short.
    WriteAll(FileManager::PathState(*storage) + "3", std::string(bytes.begin(), bytes.begin() + 40));
    Log::ScopedCapture log;
    EXPECT_EQ(FileManager::LoadState(*storage, "3"), std::nullopt);
    EXPECT_TRUE(log.Contains("coloringStateData3"));
    // A picture whose progress cannot be read counts as not done, rather than as an error.
    EXPECT_FALSE(SaveManager::IsImageDone(*storage, "3"));
    EXPECT_EQ(FileManager::LoadState(*storage, "missing"), std::nullopt);
}

TEST_F(StorageFiles, AvailabilityNeedsTheFileAndTheFlag) {
    // Function pointers let the drawing and the white image go through the same steps. Each row
    // has to pair a path with the flag functions that belong to the same kind of file.
    struct Kind {
        const char* name;
        std::string (*path)(CatalogStorage&);
        bool (*available)(CatalogStorage&, const std::string&);
        bool (*flag)(CatalogStorage&, std::string_view);
        void (*setFlag)(CatalogStorage&, std::string_view, bool);
    };
    const Kind kinds[] = {
        {"drawing", FileManager::PathSVG, FileManager::IsSvgAvailable, SaveManager::IsSvgDownloaded,
         SaveManager::SetSvgDownloaded},
        {"white image", FileManager::PathWhitePNG, FileManager::IsPngAvailable, SaveManager::IsPngDownloaded,
         SaveManager::SetPngDownloaded},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string file = k.path(*storage) + "4";
        // The steps cover file without flag, then both, then flag without file, then file without
        // flag again. Only the second state counts as available.
        WriteAll(file, "bytes");
        EXPECT_FALSE(k.available(*storage, "4")) << "a file left by a cut-short download is not used";
        k.setFlag(*storage, "4", true);
        EXPECT_TRUE(k.available(*storage, "4"));

        fs::remove(file);
        // This call has a side effect the next line depends on: finding no file, it also clears
        // the flag. Reading the flag before it would still give true.
        EXPECT_FALSE(k.available(*storage, "4"));
        EXPECT_FALSE(k.flag(*storage, "4")) << "the check clears the flag of a missing file";
        WriteAll(file, "bytes");
        EXPECT_FALSE(k.available(*storage, "4")) << "a file put back waits for a download to set the flag";
    }
}

TEST_F(StorageFiles, PathLikeIdsTouchAndReadNothing) {
    // Ids that contain a separator of either kind, are empty, or are one of the two special folder
    // names. None of them may be joined into a path.
    const std::string ids[] = {"../x", "a/b", "a\\b", "", ".", ".."};
    // Put a file wherever a naive join would lead, so a missed check would find or delete it.
    for (const std::string& id : ids) {
        // The pointer and the length come from two separate Encode results. Both temporaries live
        // until the end of this declaration, so the string has copied the bytes before they are
        // freed.
        const std::string record(reinterpret_cast<const char*>(SaveDataCodec::Encode({id, {true}}).data()),
                                 SaveDataCodec::Encode({id, {true}}).size());
        WriteAll(FileManager::PathSVG(*storage) + id, "<svg/>");
        WriteAll(FileManager::PathWhitePNG(*storage) + id, "png");
        WriteAll(FileManager::PathCurrentTexture(*storage) + id, "png");
        WriteAll(FileManager::PathState(*storage) + id, record);
        // With file and flag both present, the availability checks below can return false only
        // because of the id itself.
        store->SetInt("isSvgDownloaded_" + id, 1);
        store->SetInt("isPngDownloaded_" + id, 1);
    }
    // Taken after the planting, so the planted files and flags are part of what must stay the
    // same.
    const auto filesBefore = Snapshot(temp.Path());
    const auto prefsBefore = store->All();

    for (const std::string& id : ids) {
        SCOPED_TRACE("id '" + id + "'");
        EXPECT_FALSE(FileManager::IsSvgAvailable(*storage, id));
        EXPECT_FALSE(FileManager::IsPngAvailable(*storage, id));
        EXPECT_EQ(FileManager::LoadSvg(*storage, id), std::nullopt);
        EXPECT_EQ(FileManager::LoadState(*storage, id), std::nullopt);
        EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, id));
        EXPECT_EQ(FileManager::LoadWhiteTexture(*storage, id), nullptr);
        EXPECT_EQ(FileManager::LoadCurrentTexture(*storage, id), nullptr);
        EXPECT_FALSE(SaveManager::IsImageDone(*storage, id));
        // The record to save has the flag false where the planted one has true, so a save that got
        // through would change the file.
        EXPECT_FALSE(FileManager::SaveState(*storage, {id, {false}}, id));
        EXPECT_FALSE(FileManager::SaveCurrentTexture(*storage, Texture(1, 1), id));
        // The deletes report nothing to the caller. Whether they were refused shows only in the
        // snapshot comparison after the loop.
        FileManager::DeleteCurrentTexture(*storage, id);
        FileManager::DeleteWhiteTexture(*storage, id);
        FileManager::DeleteStateData(*storage, id);
        FileManager::DeleteAllFilesById(*storage, id);
    }
    EXPECT_EQ(Snapshot(temp.Path()), filesBefore);
    EXPECT_EQ(store->All(), prefsBefore);
}

TEST_F(StorageFiles, DeletesRemoveOnlyTheirOwnFiles) {
    // "1" is a prefix of "12", so a delete that matched file names by their beginning would take
    // the second picture's files along with the first's.
    for (const std::string id : {"1", "12"}) {
        WriteAll(FileManager::PathSVG(*storage) + id, "<svg/>");
        WriteAll(FileManager::PathWhitePNG(*storage) + id, "png");
        WriteAll(FileManager::PathCurrentTexture(*storage) + id, "png");
        ASSERT_TRUE(FileManager::SaveState(*storage, {id, {true}}, id));
        SaveManager::SetSvgDownloaded(*storage, id, true);
    }
    // Deleting the state data also removes the current texture, since both hold the player's
    // progress, and leaves the drawing in place.
    FileManager::DeleteStateData(*storage, "1");
    EXPECT_FALSE(fs::exists(FileManager::PathState(*storage) + "1"));
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "1"));
    EXPECT_TRUE(fs::exists(FileManager::PathSVG(*storage) + "1"));

    FileManager::DeleteAllFilesById(*storage, "1");
    FileManager::DeleteAllFilesById(*storage, "1");  // missing files are no error
    EXPECT_FALSE(fs::exists(FileManager::PathSVG(*storage) + "1"));
    EXPECT_FALSE(fs::exists(FileManager::PathWhitePNG(*storage) + "1"));
    EXPECT_TRUE(SaveManager::IsSvgDownloaded(*storage, "1")) << "flags are left as they are";
    for (const auto& path : {FileManager::PathSVG(*storage), FileManager::PathWhitePNG(*storage),
                             FileManager::PathCurrentTexture(*storage), FileManager::PathState(*storage)}) {
        EXPECT_TRUE(fs::exists(path + "12")) << path;
    }
}

TEST_F(StorageFiles, CatalogAndDrawingTextDropTheByteOrderMark) {
    EXPECT_FALSE(FileManager::JSONFileExists(*storage));
    // The ё is outside ASCII, so the text has to be encoded on its way to the file. The first byte
    // must still be the brace.
    ASSERT_TRUE(FileManager::SetInfoJSON(*storage, "{\"version\": \"ё\"}"));
    EXPECT_TRUE(FileManager::JSONFileExists(*storage));
    EXPECT_EQ(ReadAll(FileManager::PathJSON(*storage)).front(), '{') << "written without a byte-order mark";
    // A hex escape takes in as many hex digits as follow it. It ends here because '{' is not one;
    // text starting with a letter from a to f or a digit would need a separate string literal.
    WriteAll(FileManager::PathJSON(*storage), "\xEF\xBB\xBF{}");
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), "{}");
    FileManager::DeleteJSON(*storage);
    FileManager::DeleteJSON(*storage);
    EXPECT_FALSE(FileManager::JSONFileExists(*storage));
    // A missing catalog reads as an empty string, while a missing drawing, checked next, reads as
    // nullopt.
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), "");

    EXPECT_EQ(FileManager::LoadSvg(*storage, "8"), std::nullopt);
    WriteAll(FileManager::PathSVG(*storage) + "8", "\xEF\xBB\xBF<svg>ж</svg>");
    EXPECT_EQ(FileManager::LoadSvg(*storage, "8"), "<svg>ж</svg>");
}

TEST_F(StorageFiles, ImagesRoundTripAndBadBytesGiveAPlaceholder) {
    Texture texture(3, 2);
    // The 3 x 2 texture has 24 bytes, which get the distinct values 0, 10, ... 230. Swapped
    // channels or flipped rows would therefore show in the comparison, and no value overflows a
    // byte.
    for (size_t i = 0; i < texture.rgba.size(); ++i) texture.rgba[i] = static_cast<uint8_t>(i * 10);
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, texture, "6"));
    ASSERT_TRUE(FileManager::IsCurrentTextureExists(*storage, "6"));
    const auto loaded = FileManager::LoadCurrentTexture(*storage, "6");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->rgba, texture.rgba);

    WriteAll(FileManager::PathWhitePNG(*storage) + "6", "not a png");
    Log::ScopedCapture log;
    // A file that exists but cannot be decoded gives a 1 x 1 placeholder and a log line, while a
    // missing file gives null, so callers can tell the two cases apart.
    const auto placeholder = FileManager::LoadWhiteTexture(*storage, "6");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->width, 1);
    EXPECT_EQ(placeholder->height, 1);
    EXPECT_TRUE(log.Contains("png_6"));
    EXPECT_EQ(FileManager::LoadWhiteTexture(*storage, "missing"), nullptr);

    FileManager::DeleteCurrentTexture(*storage, "6");
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "6"));
}

}  // namespace
}  // namespace hueleaf::testing

namespace hueleaf::testing {
namespace {

using StorageWriter = StorageTest;

// Holds the writer thread inside a write until released.
struct Gate {
    // Guards both flags below. One condition variable serves both directions, so each wait tests
    // its own flag and each change wakes all waiters.
    std::mutex mutex;
    std::condition_variable changed;
    // Neither flag is ever reset, so a gate works once: after Open, a later Enter passes straight
    // through.
    bool entered = false, open = false;
    void Enter() {
        std::unique_lock lock(mutex);
        // Set before waiting, so that AwaitEntered can return while the writer thread is still
        // held here.
        entered = true;
        changed.notify_all();
        // The wait gives up the mutex while it sleeps, which is what lets AwaitEntered and Open
        // take it.
        changed.wait(lock, [&] { return open; });
    }
    void AwaitEntered() {
        std::unique_lock lock(mutex);
        // Testing the flag also covers a writer thread that entered before this call; its
        // notification is already past and would not come again.
        changed.wait(lock, [&] { return entered; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST_F(StorageWriter, WritesOfAFileStayInOrderAndCoalesceWhileOthersGoOn) {
    BackgroundWriter writer;
    const std::string a = dataFolder + "/a", b = dataFolder + "/b";
    Gate gate;
    std::vector<std::string> made;  // by the writer thread, in order
    std::mutex madeMutex;
    auto bytes = [&](std::string text, bool hold = false) {
        // The text and the hold flag are copied into the closure because the writer thread runs it
        // after `bytes` has returned. The gate and the list are held by reference and have to
        // outlive the pending writes.
        return [&, text, hold]() -> std::optional<std::vector<uint8_t>> {
            if (hold) gate.Enter();
            std::lock_guard lock(madeMutex);
            made.push_back(text);
            return std::vector<uint8_t>(text.begin(), text.end());
        };
    };
    writer.Write(a, bytes("a1", true));
    // Makes sure a1 has really started. Without this, a2 or a3 could replace it while it was still
    // waiting, and "a1" would never be made.
    gate.AwaitEntered();
    // While a1 is being written: a2 then a3 wait (a3 replaces a2), b goes after a.
    writer.Write(a, bytes("a2"));
    writer.Write(b, bytes("b1"));
    writer.Write(a, bytes("a3"));
    gate.Open();
    // Waits for the newest content of this one file. The write to b may still be pending here,
    // which is why b is checked only after the Flush.
    writer.WaitFor(a);
    EXPECT_EQ(ReadAll(a), (std::vector<uint8_t>{'a', '3'}));
    // Once everything is written no producer runs any more, so `made` can be read without its
    // mutex.
    writer.Flush();
    // a2's producer is never run, because a3 took over its write. a3 also keeps a2's place in the
    // queue, ahead of b1, although it was handed in after b1.
    EXPECT_EQ(made, (std::vector<std::string>{"a1", "a3", "b1"}));
    EXPECT_EQ(ReadAll(b), (std::vector<uint8_t>{'b', '1'}));
    EXPECT_EQ(writer.Failures(), 0);
}

TEST_F(StorageWriter, AWriteIsToldOnceItsContentOrTheNewerOneThatReplacedItIsOnDisk) {
    const std::string a = dataFolder + "/a";
    Gate gate;
    std::mutex toldMutex;
    std::vector<std::string> told;  // "name:written:the file's content then", in order
    // Builds a callback that reads the file at the moment it is told, so an entry shows what was
    // on disk then. "a2:1:3" means that a2 was told of success while the file held 3.
    auto done = [&](std::string name) {
        return [&, name](bool written) {
            const std::vector<uint8_t> now = ReadAll(a);
            std::lock_guard lock(toldMutex);
            told.push_back(name + ":" + (written ? "1" : "0") + ":" + std::string(now.begin(), now.end()));
        };
    };
    // The number of coming replace attempts to refuse. The hook lowers it on every call, even
    // below zero, so it is set right before the write that should fail: from 2, two attempts are
    // refused and the third would pass.
    int failing = 0;
    Files::SetBeforeReplaceHook([&](const std::string&, const std::string&) { return failing-- <= 0; });
    {
        // Declared after the gate, the list and the counter, so it is destroyed first, while
        // everything its callbacks refer to still exists.
        BackgroundWriter writer;
        writer.Write(
            a,
            [&]() -> std::optional<std::vector<uint8_t>> {
                gate.Enter();
                return std::vector<uint8_t>{'1'};
            },
            done("a1"));
        gate.AwaitEntered();
        // A write handed over without a callback. It is replaced while waiting like a2, and leaves
        // no entry in `told`.
        writer.Write(a, std::vector<uint8_t>{'2'});
        writer.Write(
            a, [] { return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{'2'}); }, done("a2"));
        writer.Write(
            a, [] { return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{'3'}); }, done("a3"));
        gate.Open();
        writer.WaitFor(a);
        {
            // The writer is still alive, so the list is read under its mutex.
            std::lock_guard lock(toldMutex);
            EXPECT_EQ(told, (std::vector<std::string>{"a1:1:1", "a2:1:3", "a3:1:3"}))
                << "a2 was replaced by a3 before it was written: told with a3, and before WaitFor returns";
        }

        // A write that fails twice, and one whose producer gives nothing, are told so.
        failing = 2;
        // Both attempts are refused, so a5 is told false and the file keeps its 3, giving
        // "a5:0:3".
        writer.Write(
            a, [] { return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{'5'}); }, done("a5"));
        writer.Flush();
        // No Flush follows: this write is left for the destructor at the end of the block. The
        // producer gives nothing, so the file stays as it is and the callback gets false.
        writer.Write(
            a, [] { return std::optional<std::vector<uint8_t>>(); }, done("none"));
    }
    Files::SetBeforeReplaceHook(nullptr);
    // The writer is gone by now, so nothing else touches the list and no lock is needed.
    EXPECT_EQ(told, (std::vector<std::string>{"a1:1:1", "a2:1:3", "a3:1:3", "a5:0:3", "none:0:3"}))
        << "the destructor made the last write too";
}

TEST_F(StorageWriter, AFailedWriteIsTriedOnceMoreThenLoggedAndTheOldFileKept) {
    const std::string path = dataFolder + "/c";
    WriteAll(path, "old");
    int attempts = 0, failing = 1;
    // Refuses as many attempts as `failing` says, counted from the last reset of `attempts`. With
    // 1, the first attempt gives false (1 > 1) and the second gives true (2 > 1).
    Files::SetBeforeReplaceHook([&](const std::string&, const std::string&) { return ++attempts > failing; });
    Log::ScopedCapture log;
    {
        BackgroundWriter writer;
        writer.Write(path, std::vector<uint8_t>{'n', 'e', 'w'});
        writer.Flush();
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
        // Counts writes that were lost, not attempts that failed: one refused attempt followed by
        // a good one adds nothing.
        EXPECT_EQ(writer.Failures(), 0);

        // Both numbers are changed only after the Flush, when no write is running that could read
        // them.
        attempts = 0;
        failing = 2;
        writer.Write(path, std::vector<uint8_t>{'l', 'o', 's', 't'});
        writer.Flush();
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(writer.Failures(), 1);
    }
    Files::SetBeforeReplaceHook(nullptr);
    // The last content that was written successfully stays; the lost write must not leave the file
    // empty or partly changed.
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_TRUE(log.Contains("trying once more"));
    EXPECT_TRUE(log.Contains("failed twice"));
}

TEST_F(StorageWriter, TheStoreReadsChecksAndDeletesWhatWasSavedLastAsIfWrittenAtOnce) {
    BackgroundWriter writer;
    // Declared after the writer, so it ends before the writer is destroyed and the storage is not
    // left using a dead one.
    const CatalogStorage::WriterScope writing(*storage, writer);
    const std::string id = "7";
    // Each round saves one flag more than the round before, so a load that saw an earlier record
    // would return the wrong size. No Flush is called between save and load.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(
            FileManager::SaveState(*storage, {id, std::vector<bool>(static_cast<size_t>(i + 1), true)}, id));
        ASSERT_EQ(FileManager::LoadState(*storage, id)->filledColors.size(), static_cast<size_t>(i + 1));
    }
    Texture image(4, 4);
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, image, id));
    EXPECT_TRUE(FileManager::IsCurrentTextureExists(*storage, id));
    ASSERT_NE(FileManager::LoadCurrentTexture(*storage, id), nullptr);
    EXPECT_EQ(FileManager::LoadCurrentTexture(*storage, id)->width, 4);

    // A delete after a save is not undone by the write that was still pending.
    ASSERT_TRUE(FileManager::SaveState(*storage, {id, {true}}, id));
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, image, id));
    FileManager::DeleteStateData(*storage, id);
    // Gives a pending write that survived the delete the time to reach the disk, where the next
    // checks would find it.
    writer.Flush();
    EXPECT_FALSE(fs::exists(FileManager::PathState(*storage) + id));
    EXPECT_FALSE(fs::exists(FileManager::PathCurrentTexture(*storage) + id));
}

// A folder, a FIFO or a symlink where the store keeps a picture's files reads as none, at once and
// with a log line naming the file (a FIFO blocked the read, a folder was passed over without a
// word); the saves that follow, through the writer, replace the FIFO and the link themselves and
// leave what the link pointed to alone.
TEST_F(StorageWriter, SpecialFilesInPlaceOfAPicturesFilesAreLoggedAndNeverBlock) {
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*storage, writer);
    // Holds a valid record for the same id, so a load that followed the link would succeed instead
    // of returning nullopt. Its flags also differ from those saved later.
    const std::string outside = temp / "outside";
    const SaveData foreign{"2", {true, true}};
    const auto record = SaveDataCodec::Encode(foreign);
    WriteAll(outside, std::string(record.begin(), record.end()));
    struct Case {
        const char* kind;
        // A std::function and not a plain function pointer, because the symlink case captures
        // `outside`.
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { fs::create_directory(path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a symbolic link", [&](const std::string& path) { fs::create_symlink(outside, path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string id = "2";
        const std::string state = FileManager::PathState(*storage) + id,
                          image = FileManager::PathCurrentTexture(*storage) + id,
                          order = FileManager::PathColorOrder(*storage) + id;
        // Clears what the previous kind left. remove_all deletes a symbolic link itself and not
        // its target, so `outside` survives.
        fs::remove_all(state);
        fs::remove_all(image);
        fs::remove_all(order);
        c.plant(state);
        c.plant(image);
        c.plant(order);
        Log::ScopedCapture log;
        // A blocking read would otherwise hang the whole test run; here it becomes a failure after
        // five seconds.
        test::ReturnsWithin(5s, "a load of a special progress file", [&] {
            EXPECT_EQ(FileManager::LoadState(*storage, id), std::nullopt);
            EXPECT_EQ(FileManager::LoadCurrentTexture(*storage, id), nullptr);
            EXPECT_EQ(FileManager::LoadColorOrder(*storage, id), std::nullopt);
        });
        EXPECT_TRUE(log.Contains("coloringStateData2"));
        EXPECT_TRUE(log.Contains("currentTexture_2"));
        EXPECT_TRUE(log.Contains("colorOrder_2"));
        // `kind` is a char pointer, so one side is made a std::string to compare the text and not
        // the addresses.
        if (c.kind == std::string("a folder")) continue;  // a save cannot replace a folder
        ASSERT_TRUE(FileManager::SaveState(*storage, {id, {false, true}}, id));
        ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Texture(2, 2), id));
        ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {1, 0}, id));
        test::ReturnsWithin(5s, "a load after a save over a special file", [&] {
            EXPECT_EQ(FileManager::LoadState(*storage, id), (SaveData{id, {false, true}}));
            // A failed ASSERT leaves only this lambda; the checks after ReturnsWithin still run.
            ASSERT_NE(FileManager::LoadCurrentTexture(*storage, id), nullptr);
            EXPECT_EQ(FileManager::LoadColorOrder(*storage, id), (std::vector<uint32_t>{1, 0}));
        });
        // symlink_status looks at the entry itself. Plain status would follow a link that was
        // still there and report the regular file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(state)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(order)));
        EXPECT_EQ(ReadAll(outside), record);
    }
    EXPECT_EQ(writer.Failures(), 0);
}

// A process killed right after handing a save over leaves the old record or the new one, whole.
TEST_F(StorageWriter, AKillRightAfterASaveLeavesTheOldOrTheNewRecord) {
    // The two records have the same length and differ in every flag, so a file that mixed them
    // would equal neither.
    const SaveData older{"3", std::vector<bool>(3000, false)};
    const SaveData newer{"3", std::vector<bool>(3000, true)};
    int olds = 0, news = 0;
    // The thirty trials kill the child after 0, 0.1, ... 2.9 ms, to hit different stages of the
    // write.
    for (int trial = 0; trial < 30; ++trial) {
        // Puts the older record back, since the previous trial may have left the newer one.
        ASSERT_TRUE(FileManager::SaveState(*storage, older, "3"));
        // Only the calling thread exists in the child after a fork, so the child makes its own
        // writer and writer thread instead of using one from the parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            BackgroundWriter writer;
            // Changes the child's copy of the storage only; the parent goes on saving and loading
            // as before.
            storage->SetWriter(&writer);
            FileManager::SaveState(*storage, newer, "3");
            // Anywhere from before the write starts to after it ended.
            std::this_thread::sleep_for(std::chrono::microseconds(trial * 100));
            // SIGKILL cannot be caught and runs no destructors, so the writer gets no chance to
            // finish pending work as it would on a normal exit.
            raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Confirms that the child died from a signal; after a normal exit the trial would prove
        // nothing.
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::optional<SaveData> found = FileManager::LoadState(*storage, "3");
        ASSERT_TRUE(found.has_value()) << "trial " << trial;
        if (*found == older)
            ++olds;
        else if (*found == newer)
            ++news;
        else
            ADD_FAILURE() << "trial " << trial << ": a record that is neither";
    }
    // How the trials split depends on timing, so only the total is checked.
    EXPECT_EQ(olds + news, 30);
}

}  // namespace
}  // namespace hueleaf::testing
