// The desktop share sheet: its targets against a real scratch pictures folder, the clipboard of
// SDL's offscreen video driver and a recording URL opener; its result; the pictures-folder lookup;
// the panel it draws and the input it takes while it shows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/desktop_share/desktop_share_sheet.h"
#include "engine/engine.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/log.h"
#include "test_support.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

// Two lines, the link and the message. The clipboard must get them unchanged with the line break,
// while the panel draws them as two separate text items.
constexpr const char* kText =
    "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf\nИграю в Hueleaf. Вот что у меня "
    "получилось!";

// A 40 x 20 picture: red on the left half, blue on the right.
std::vector<uint8_t> PicturePng() {
    // The width of 40 is what the drawing test later finds on the sheet's texture, which shows
    // that the PNG was decoded at its own size.
    Texture t(40, 20);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            uint8_t* p = t.Pixel(x, y);
            p[0] = x < 20 ? 220 : 30;
            p[1] = 40;
            p[2] = x < 20 ? 30 : 220;
            p[3] = 255;
        }
    return EncodePng(t);
}

ShareRequest Request() {
    ShareRequest r;
    r.text = kText;
    r.imagePng = PicturePng();
    return r;
}

// The files of a folder, by name.
std::set<std::string> Names(const std::string& folder) {
    // A set makes the comparison independent of the order in which the folder is listed. The
    // iterator throws if the folder does not exist.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// 2024-03-05 14:15:16 UTC; the tests read names in UTC.
std::chrono::system_clock::time_point FixedTime() {
    // A clock that stands still gives each save the same base name, Hueleaf-20240305-141516, so
    // the numbering of taken names can be tested.
    return std::chrono::system_clock::from_time_t(1709648116);
}

// The sheet posts its results to the queue, and the tests decide when they run by draining it.
// Members are destroyed in reverse order, so the sheet goes before the application, the queue and
// the folder it works with.
class DesktopShare : public ::testing::Test {
  protected:
    void SetUp() override {
        // File names carry local time, so the zone is fixed before anything is saved. tzset makes
        // the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        Application::Set(&app);
        DesktopShareSettings settings;
        // This subfolder is not created here, so a test that saves also checks that the sheet
        // makes it.
        settings.picturesFolder = folder.path() + "/Pictures";
        settings.clock = FixedTime;
        sheet = std::make_unique<DesktopShareSheet>(settings, queue.Poster());
        sheet->SetScreen(720, 1280, 160.0f);
    }
    // The application is a member of the fixture, so the global pointer is cleared before that
    // member is destroyed.
    void TearDown() override { Application::Set(nullptr); }

    // Shares `request`; the results, once the main thread has run them, land in `results`.
    void Share(const ShareRequest& request = Request()) {
        // A result is recorded as its name, followed by a space and the target if there is one:
        // "Shared clipboard", or just "NotShared".
        sheet->Share(request, [this](ShareResult result, const std::string& target) {
            results.push_back(std::string(ShareResultName(result)) + (target.empty() ? "" : " " + target));
        });
    }
    std::vector<std::string> Results() {
        // Draining runs the handlers posted so far, and the exchange empties the list, so each
        // call returns only what arrived since the last one. Tests that must see whether a handler
        // has run yet read `results` directly instead.
        queue.Drain();
        return std::exchange(results, {});
    }
    std::string Pictures() const { return folder.path() + "/Pictures"; }

    static InputEvent KeyDown(hueleaf::Key key) {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = key;
        return e;
    }
    void Tap(Rect button) {
        // Goes through the input filter as a player's tap would, unlike a direct call of Use. The
        // filter removes the events it takes from the vector, so an empty vector means that both
        // press and release were taken.
        std::vector<InputEvent> events{ScriptedWindow::Make(InputEvent::Type::PointerDown, button.center()),
                                       ScriptedWindow::Make(InputEvent::Type::PointerUp, button.center())};
        sheet->FilterInput(events);
        EXPECT_TRUE(events.empty()) << "the tap is the sheet's";
    }

    test::ScratchFolder folder{"share"};
    test::ManualMainQueue queue;
    HeadlessApplication app;
    std::unique_ptr<DesktopShareSheet> sheet;
    std::vector<std::string> results;
};

TEST_F(DesktopShare, EverySaveIsANewFileAndNothingIsOverwritten) {
    const std::vector<uint8_t> png = PicturePng();
    fs::create_directories(Pictures());
    // Takes the second name in advance. The first showing then gets the plain name, and the second
    // finds both that and -2 taken and ends at -3.
    test::WriteText(Pictures() + "/Hueleaf-20240305-141516-2.png", "the player's own file");

    // Two shares in the same second, and a name already taken by the player's own file.
    for (int i = 0; i < 2; ++i) {
        Share();
        ASSERT_TRUE(sheet->Use(DesktopShareTarget::SavePicture));
        // Within one showing the second save succeeds without writing another file, so four uses
        // in two showings add two files.
        ASSERT_TRUE(sheet->Use(DesktopShareTarget::SavePicture)) << "saving again in one showing";
        sheet->Close();
    }
    EXPECT_EQ(Names(Pictures()),
              (std::set<std::string>{"Hueleaf-20240305-141516.png", "Hueleaf-20240305-141516-2.png",
                                     "Hueleaf-20240305-141516-3.png"}))
        << "one file per showing, no temporary file left";
    EXPECT_EQ(test::ReadText(Pictures() + "/Hueleaf-20240305-141516-2.png"), "the player's own file");
    for (const char* name : {"/Hueleaf-20240305-141516.png", "/Hueleaf-20240305-141516-3.png"}) {
        std::optional<std::vector<uint8_t>> saved = Files::ReadBytes(Pictures() + name);
        ASSERT_TRUE(saved) << name;
        EXPECT_EQ(*saved, png) << name;
    }
    EXPECT_EQ(sheet->SavedPath(), Pictures() + "/Hueleaf-20240305-141516-3.png");

    // A folder that cannot be made: the target does not count, the share ends NotShared.
    DesktopShareSettings blocked;
    // The parent of this folder is a regular file, so creating the folder must fail whatever
    // rights the user running the test has.
    blocked.picturesFolder = folder.File("a-file/Pictures");
    test::WriteText(folder.File("a-file"), "");
    // Without a poster the handler has run by the time Close returns: `result` is read below with
    // no queue to drain.
    DesktopShareSheet unsaved(blocked, nullptr);
    std::string result;
    unsaved.Share(Request(), [&](ShareResult r, const std::string&) { result = ShareResultName(r); });
    Log::ScopedCapture log;
    EXPECT_FALSE(unsaved.Use(DesktopShareTarget::SavePicture));
    EXPECT_EQ(unsaved.Status(), "Не удалось сохранить картинку");
    EXPECT_TRUE(log.Contains("the picture was not saved"));
    unsaved.Close();
    EXPECT_EQ(result, "NotShared");
}

TEST_F(DesktopShare, TheShareIsSharedOnceATargetWasUsedAndNotSharedOtherwise) {
    struct Case {
        const char* name;
        std::vector<DesktopShareTarget> used;
        std::optional<hueleaf::Key> closeKey;  // none: the close button
        std::string result;
    };
    // When several targets were used, the last one names the result: saving and then copying gives
    // "Shared clipboard".
    const std::vector<Case> cases = {
        {"closed at once", {}, std::nullopt, "NotShared"},
        {"escape", {}, hueleaf::Key::Escape, "NotShared"},
        {"back key after a copy", {DesktopShareTarget::CopyText}, hueleaf::Key::Back, "Shared clipboard"},
        {"saved, then closed", {DesktopShareTarget::SavePicture}, std::nullopt, "Shared pictures"},
        {"two targets",
         {DesktopShareTarget::SavePicture, DesktopShareTarget::CopyText},
         std::nullopt,
         "Shared clipboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Share();
        for (DesktopShareTarget target : c.used) Tap(sheet->TargetRect(target));
        EXPECT_TRUE(Results().empty()) << "nothing is decided while the sheet shows";
        if (c.closeKey) {
            std::vector<InputEvent> events{KeyDown(*c.closeKey)};
            sheet->FilterInput(events);
        } else {
            Tap(sheet->CloseRect());
        }
        EXPECT_FALSE(sheet->IsOpen());
        // Looks at the field, not at Results(), because Results() would drain the queue and so run
        // the handler this line expects to be still waiting.
        ASSERT_TRUE(results.empty()) << "the handler waits for the main thread";
        EXPECT_EQ(Results(), std::vector<std::string>{c.result});
        // Closing a closed sheet must do nothing; a second call of the handler would report one
        // share twice.
        sheet->Close();
        EXPECT_TRUE(Results().empty()) << "the handler runs once";
    }

    // A share asked for while one shows ends at once; the one showing goes on.
    Share();
    // The refused share gets its own NotShared without disturbing the first. The second NotShared,
    // after Close, belongs to the first share, for which no target was used.
    Share();
    EXPECT_EQ(Results(), std::vector<std::string>{"NotShared"});
    EXPECT_TRUE(sheet->IsOpen());
    sheet->Close();
    EXPECT_EQ(Results(), std::vector<std::string>{"NotShared"});
}

TEST_F(DesktopShare, OpeningSavesOnceAndHandsTheFileToTheUrlOpener) {
    Share();
    // Opening needs a file on disk, so the first use saves the picture and the later ones take the
    // same file. Both openings therefore pass the same URL, and the status and the result follow
    // the last target used.
    ASSERT_TRUE(sheet->Use(DesktopShareTarget::OpenPicture));
    ASSERT_TRUE(sheet->Use(DesktopShareTarget::SavePicture));
    ASSERT_TRUE(sheet->Use(DesktopShareTarget::OpenPicture));
    EXPECT_EQ(Names(Pictures()).size(), 1u) << "one showing saves one file";
    const std::string url = FileUrl(Pictures() + "/Hueleaf-20240305-141516.png");
    EXPECT_EQ(app.openedUrls, (std::vector<std::string>{url, url}));
    EXPECT_EQ(sheet->Status(), "Открыто: Hueleaf-20240305-141516.png");
    sheet->Close();
    EXPECT_EQ(Results(), std::vector<std::string>{"Shared viewer"});

    // Bytes outside plain ASCII are escaped one by one from their UTF-8 form, so К becomes %D0%9A
    // and a space %20. Slashes and the dot stay as they are.
    EXPECT_EQ(FileUrl("/home/a b/Картинки/x.png"),
              "file:///home/a%20b/%D0%9A%D0%B0%D1%80%D1%82%D0%B8%D0%BD%D0%BA%D0%B8/x.png");
}

TEST_F(DesktopShare, TheTextGoesToTheClipboardOrIsOnlyLoggedWithoutVideo) {
    // The first half depends on SDL video being off, so a test that left it running would be
    // noticed here.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    {
        Log::ScopedCapture log;
        Share();
        EXPECT_TRUE(sheet->Use(DesktopShareTarget::CopyText));
        EXPECT_TRUE(log.Contains("the text was not put on the clipboard"));
        sheet->Close();
        EXPECT_EQ(Results(), std::vector<std::string>{"Shared clipboard"}) << "a headless copy still counts";
    }
    // From here SDL has a clipboard, so the copy can be read back. The subsystem is shut down
    // again at the end, because the check at the top needs it to be off.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();  // the offscreen driver
    Share();
    EXPECT_TRUE(sheet->Use(DesktopShareTarget::CopyText));
    // SDL hands over a string of its own, which must be released with SDL_free.
    char* clipboard = SDL_GetClipboardText();
    EXPECT_STREQ(clipboard, kText);
    SDL_free(clipboard);
    EXPECT_EQ(sheet->Status(), "Текст скопирован");
    sheet->Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(Results(), std::vector<std::string>{"Shared clipboard"});
}

TEST_F(DesktopShare, ThePicturesFolderIsReadFromUserDirs) {
    const std::string home = "/home/player";
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no user-dirs.dirs
        std::string folder;
    };
    // The escaped case shows several rules at once: spaces around the name and the equals sign are
    // skipped, \" becomes a quote, and the closing slash is dropped. In the refused forms, a
    // relative path, an unquoted value, $HOMEWORK and the longer name XDG_PICTURES_DIRS must each
    // fail to match, so the default under home remains.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "/home/player/Pictures"},
        {"relative to home",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Изображения\"\n",
         "/home/player/Изображения"},
        {"absolute, spaced and escaped", "  XDG_PICTURES_DIR = \"/srv/my \\\"pics\\\"/\"\n",
         "/srv/my \"pics\""},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/player"},
        {"a later line wins", "XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n",
         "/home/player/New"},
        {"not a form it takes",
         "XDG_PICTURES_DIR=\"Pictures\"\nXDG_PICTURES_DIR=$HOME/Bare\n"
         "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\nXDG_PICTURES_DIRS=\"/x\"\n",
         "/home/player/Pictures"},
        {"commented out", "#XDG_PICTURES_DIR=\"/x\"\n", "/home/player/Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so a file written for one case cannot answer for the next,
        // above all where no file is expected.
        test::ScratchFolder config("share-config");
        if (c.file) test::WriteText(config.File("user-dirs.dirs"), *c.file);
        EXPECT_EQ(FindPicturesFolder(home, config.path()), c.folder);
    }

    // From the environment: $XDG_CONFIG_HOME, and ~/.config when it is unset or relative.
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because a pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedHome = oldHome ? oldHome : "";
    const std::optional<std::string> savedConfig =
        oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    fs::create_directories(folder.File("home/.config"));
    fs::create_directories(folder.File("xdg"));
    test::WriteText(folder.File("home/.config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/FromDotConfig\"\n");
    test::WriteText(folder.File("xdg/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/FromXdg\"\n");
    setenv("HOME", folder.File("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.File("xdg").c_str(), 1);
    // The file comes from the XDG folder, but $HOME inside it still expands to the home folder, so
    // the result is home/FromXdg and not a path below xdg.
    EXPECT_EQ(FindPicturesFolder(), folder.File("home") + "/FromXdg");
    setenv("XDG_CONFIG_HOME", "relative/xdg", 1);
    EXPECT_EQ(FindPicturesFolder(), folder.File("home") + "/FromDotConfig");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FindPicturesFolder(), folder.File("home") + "/FromDotConfig");
    setenv("HOME", savedHome.c_str(), 1);
    if (savedConfig) setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);

    // The sheet without a folder of its own saves there, making the folder.
    setenv("HOME", folder.File("home").c_str(), 1);
    DesktopShareSettings settings;
    settings.clock = FixedTime;
    DesktopShareSheet sheetAtHome(settings, nullptr);
    sheetAtHome.Share(Request(), nullptr);
    EXPECT_TRUE(sheetAtHome.Use(DesktopShareTarget::SavePicture));
    sheetAtHome.Close();
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_TRUE(fs::exists(folder.File("home/FromDotConfig/Hueleaf-20240305-141516.png")));
}

// Keeps the last list it was given.
class RecordingRenderer : public NullRenderer {
  public:
    bool Render(const RenderList& list) override {
        last = list;
        return NullRenderer::Render(list);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const UiDraw& item : last.ui)
            if (item.kind == UiDraw::Kind::Text) texts.push_back(item.text.text);
        return texts;
    }
    RenderList last;
};

TEST_F(DesktopShare, TheSheetIsDrawnOverTheFrameAndTakesTheInputWhileItShows) {
    RecordingRenderer recorder;
    ScriptedWindow window;
    window.width = 720;
    window.height = 1280;
    // Renderer and window are wrapped around the same sheet, so its open or closed state decides
    // both what is drawn and who gets the input.
    OverlayRenderer renderer(recorder, {sheet.get()});
    OverlayWindow overlayWindow(window, {sheet.get()});
    RenderList frame;
    frame.width = 720;
    frame.height = 1280;
    frame.ui.push_back(overlay::Box({0, 0, 720, 100}, Color::Black()));  // the game's own item

    renderer.Render(frame);
    EXPECT_EQ(recorder.last.ui.size(), 1u) << "nothing over the game while the sheet is closed";
    std::vector<InputEvent> before;
    window.PointerDown({360, 640});
    overlayWindow.PollEvents(before);
    EXPECT_EQ(before.size(), 1u);

    Share();
    renderer.Render(frame);
    // The shared text appears split at its line break. After it come the targets in their order
    // and the close button last.
    EXPECT_EQ(recorder.Texts(),
              (std::vector<std::string>{"Поделиться",
                                        "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf",
                                        "Играю в Hueleaf. Вот что у меня получилось!", "Сохранить картинку",
                                        "Скопировать текст", "Открыть картинку", "Закрыть"}));
    ASSERT_GE(recorder.last.ui.size(), 3u);
    // Item 0 is the game's own box, so the sheet's items start at 1. That order is what puts them
    // on top.
    EXPECT_EQ(recorder.last.ui[1].image.rect, (Rect{0, 0, 720, 1280})) << "the backdrop covers the frame";
    const UiDraw* picture = nullptr;
    for (const UiDraw& item : recorder.last.ui)
        if (item.kind == UiDraw::Kind::Image && item.image.sprite) picture = &item;
    ASSERT_NE(picture, nullptr) << "the picture is shown";
    ASSERT_NE(picture->image.sprite->texture, nullptr);
    EXPECT_EQ(picture->image.sprite->texture->width, 40);
    EXPECT_TRUE(picture->image.preserveAspect);
    EXPECT_LT(picture->image.rect.width, 720.0f * 0.5f) << "small";
    // Every item lies on the screen, the buttons inside the panel and apart from one another.
    std::vector<Rect> buttons{sheet->TargetRect(DesktopShareTarget::SavePicture),
                              sheet->TargetRect(DesktopShareTarget::CopyText),
                              sheet->TargetRect(DesktopShareTarget::OpenPicture), sheet->CloseRect()};
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_GT(buttons[i].height, 40.0f);
        EXPECT_GE(buttons[i].y, 0.0f);
        if (i > 0) {
            // y grows upwards, so a lower button has its upper edge, yMax, below the bottom edge
            // of the one before it.
            EXPECT_LT(buttons[i].yMax(), buttons[i - 1].y) << "stacked downwards";
        }
    }
    EXPECT_GT(picture->image.rect.y, buttons[0].yMax());

    // The game below gets no input; window events pass; a tap on a target uses it.
    window.PointerDown({10, 1270});
    window.Push(ScriptedWindow::Make(InputEvent::Type::Resized, {}));
    window.Wheel(1.0f);
    window.PointerDown(buttons[1].center());
    window.PointerUp(buttons[1].center());
    std::vector<InputEvent> during;
    overlayWindow.PollEvents(during);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].type, InputEvent::Type::Resized);
    EXPECT_EQ(sheet->Status(), "Текст скопирован");
    renderer.Render(frame);
    // Index 3 comes after the title and the two text lines. Before the copy it held the first
    // button's label, so the status is an added item that moves the labels down by one.
    EXPECT_EQ(recorder.Texts()[3], "Текст скопирован") << "the status line under the text";

    // A press that leaves its button is no tap.
    window.PointerDown(buttons[3].center());
    window.PointerUp(buttons[2].center());
    overlayWindow.PollEvents(during);
    EXPECT_TRUE(sheet->IsOpen());
    window.PointerDown(buttons[3].center());
    window.PointerUp(buttons[3].center());
    // This press comes after the close but in the same poll. If it got through, the tap that
    // closes the sheet could also set off something in the game beneath.
    window.PointerDown({360, 640});
    std::vector<InputEvent> closing;
    overlayWindow.PollEvents(closing);
    EXPECT_FALSE(sheet->IsOpen());
    EXPECT_TRUE(closing.empty()) << "what follows the closing tap in that frame is dropped too";
    EXPECT_EQ(Results(), std::vector<std::string>{"Shared clipboard"});

    window.PointerDown({360, 640});
    std::vector<InputEvent> after;
    overlayWindow.PollEvents(after);
    EXPECT_EQ(after.size(), 1u) << "input reaches the game again";
    renderer.Render(frame);
    EXPECT_EQ(recorder.last.ui.size(), 1u);

    // On a wide, short screen the whole sheet still fits.
    sheet->SetScreen(1280, 600, 160.0f);
    Share();
    EXPECT_GE(sheet->CloseRect().y, 0.0f);
    EXPECT_LE(sheet->TargetRect(DesktopShareTarget::SavePicture).yMax(), 600.0f);
    sheet->Close();
}

// On a narrow phone the link keeps a legible size and breaks across lines rather than shrinking
// to a few pixels; put together, the lines give the whole link.
TEST_F(DesktopShare, TheLinkStaysLegibleOnANarrowScreen) {
    const std::string link = "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf";
    for (const auto& [width, height] : {std::pair{412, 915}, std::pair{360, 640}, std::pair{720, 1280}}) {
        SCOPED_TRACE(width);
        RecordingRenderer recorder;
        OverlayRenderer renderer(recorder, {sheet.get()});
        sheet->SetScreen(width, height, 1.0f);
        RenderList frame;
        frame.width = width;
        frame.height = height;
        Share();
        renderer.Render(frame);
        std::string joined;
        float smallest = 1e9f;
        for (const UiDraw& item : recorder.last.ui) {
            if (item.kind != UiDraw::Kind::Text || item.text.text.find("Играю") != std::string::npos)
                continue;
            if (item.text.text.rfind("https", 0) != 0 && joined.empty()) continue;
            if (!joined.empty() && link.rfind(joined + item.text.text, 0) != 0) break;
            joined += item.text.text;
            smallest = std::min(smallest, item.text.fontSize);
        }
        EXPECT_EQ(joined, link);
        EXPECT_GE(smallest, 13.0f);
        sheet->Close();
    }
}

TEST_F(DesktopShare, AnUnreadableImageLeavesOnlyTheText) {
    ShareRequest request = Request();
    // Three bytes that are no PNG. The share still opens, but the targets that need a picture are
    // not offered.
    request.imagePng = {1, 2, 3};
    Log::ScopedCapture log;
    Share(request);
    EXPECT_TRUE(log.Contains("is not a readable PNG"));
    EXPECT_EQ(sheet->Targets(), std::vector<DesktopShareTarget>{DesktopShareTarget::CopyText});
    // A target that is not offered is refused and has an empty rectangle. The refusal does not
    // count as a use, so the share ends NotShared and no pictures folder is made.
    EXPECT_FALSE(sheet->Use(DesktopShareTarget::SavePicture));
    EXPECT_EQ(sheet->TargetRect(DesktopShareTarget::OpenPicture), Rect{});
    sheet->Close();
    EXPECT_FALSE(fs::exists(Pictures()));
    EXPECT_EQ(Results(), std::vector<std::string>{"NotShared"});
    EXPECT_FALSE(sheet->IsAppInstalled("org.telegram.messenger"));
}

}  // namespace
}  // namespace hueleaf
