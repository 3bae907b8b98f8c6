// The desktop share sheet: a panel the game draws over its frame, the way a phone's share dialog
// slides up over an app. It shows the attached picture small and the text, and offers the
// desktop's own targets:
//
// - "Сохранить картинку": writes the picture into the player's pictures folder under a new name
//   (Hueleaf-YYYYMMDD-HHMMSS.png, then -2, -3, ... within the same second), never over a file;
// - "Скопировать текст": puts the text on the clipboard (through SDL; with no video subsystem the
//   copy is only logged);
// - "Открыть картинку": saves the picture (once per showing) and opens it with the desktop's
//   default viewer, through the application's URL opener (a file:// URL);
// - "Закрыть", Escape or the back key: closes the sheet.
//
// The share ends when the sheet closes: Shared once any target was used, NotShared otherwise. The
// result handler is posted to the main thread and runs once. Phone apps are never installed here,
// so IsAppInstalled answers false for every package id.
//
// Wiring, in src/app: install it as ShareService's sheet and stack it over the game as a screen
// overlay (backends/screen_overlay), above the adverts: while it shows, it takes the game's input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backends/screen_overlay/screen_overlay.h"
#include "platform/http.h"
#include "platform/share.h"

namespace hueleaf {

struct DesktopShareSettings {
    // Where saved pictures go; empty: the player's pictures folder (FindPicturesFolder).
    std::string picturesFolder;
    // The time saved pictures are named after (local time); empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// The desktop's share targets, in the order the sheet lists them.
enum class DesktopShareTarget { SavePicture, CopyText, OpenPicture };

// The target's name as the result handler receives it: "pictures", "clipboard", "viewer".
const char* DesktopShareTargetName(DesktopShareTarget target);

class DesktopShareSheet final : public IShareSheet, public IScreenOverlay {
  public:
    // `postToMain` runs the result handler on the main thread; empty: the handler runs inside the
    // call that closes the sheet.
    DesktopShareSheet(DesktopShareSettings settings, MainThreadPoster postToMain);

    // IShareSheet
    bool IsAppInstalled(const std::string& packageId) const override;
    // Opens the sheet. A share asked for while one is showing ends at once as NotShared.
    void Share(const ShareRequest& request, ResultHandler onResult) override;

    // IScreenOverlay
    void SetScreen(int widthPx, int heightPx, float dpi) override;
    // While the sheet shows, takes every input event: a tap on a target uses it, a tap on
    // "Закрыть" and the Escape and back keys close the sheet.
    void FilterInput(std::vector<InputEvent>& events) override;
    bool HasAnythingToDraw() const override { return open_; }
    void AppendOverlay(RenderList& list) const override;

    bool IsOpen() const { return open_; }
    // The targets offered now: the picture's two only with a readable PNG attached, the text's
    // only with a text.
    const std::vector<DesktopShareTarget>& Targets() const { return targets_; }
    // Where the target's button and the close button are on screen (pixels, origin bottom-left);
    // an empty rectangle for a target not offered.
    Rect TargetRect(DesktopShareTarget target) const;
    Rect CloseRect() const;
    // Uses a target as a tap on it does; false when it is not offered or did not work (the
    // picture could not be saved).
    bool Use(DesktopShareTarget target);
    // Closes the sheet as "Закрыть" does and sends the result.
    void Close();

    // The file saved while the sheet shows now (empty before the first save).
    const std::string& SavedPath() const { return savedPath_; }
    // The line under the text that tells what the last target did (empty before one was used).
    const std::string& Status() const { return status_; }

  private:
    struct Layout;
    Layout Arrange(float width, float height) const;
    // Saves the picture once per showing; the path, or empty when it could not be written.
    std::string SaveOnce();

    DesktopShareSettings settings_;
    MainThreadPoster postToMain_;
    bool open_ = false;
    ShareRequest request_;
    ResultHandler onResult_;
    std::vector<DesktopShareTarget> targets_;
    std::shared_ptr<const Sprite> thumbnail_;
    std::vector<std::string> textLines_;  // the text as shown, split at line breaks
    bool used_ = false;
    DesktopShareTarget lastUsed_ = DesktopShareTarget::SavePicture;
    std::string savedPath_;
    std::string status_;
    uint64_t showings_ = 0;  // counts the sheet's showings: a late answer of an earlier one is dropped
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the sheet
    OverlayTaps taps_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

// The player's pictures folder, as `xdg-user-dir PICTURES` finds it: XDG_PICTURES_DIR from
// user-dirs.dirs in `configHome` ("$HOME/..." taken relative to `home`, or an absolute path), else
// `home`/Pictures. Neither folder is created here.
std::string FindPicturesFolder(const std::string& home, const std::string& configHome);
// The same from the environment: $HOME (else the user's home in the password database) and
// $XDG_CONFIG_HOME (when unset or not absolute, $HOME/.config).
std::string FindPicturesFolder();

// Writes `png` into `folder` (made if missing) as Hueleaf-YYYYMMDD-HHMMSS.png after `when` in
// local time, or with -2, -3, ... before ".png" when that name is taken; never replaces a file. The
// file appears whole or not at all (written aside, then linked into place). The path, or empty
// with a log line when it could not be written.
std::string SaveNewPicture(const std::string& folder, std::span<const uint8_t> png,
                           std::chrono::system_clock::time_point when);

// A file:// URL for an absolute path, with every byte but unreserved ones and '/' percent-encoded.
std::string FileUrl(const std::string& path);

}  // namespace hueleaf
