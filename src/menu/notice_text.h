// NoticeText: a short message over the bottom of the screen for a few seconds, for what the
// player asked that did not happen (a page nothing could open, a picture that could
// not be added). It shows what the session's
// WindowState::Notice carries (and, when made, its waitingNotice); a new message replaces the one
// shown and restarts its time.
//
// OpenLink() is how the windows open their pages: the platform opens the URL without waiting for
// it, and when nothing could take it the notice says so.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/signal.h"

namespace hueleaf {

class NoticeText : public Component {
  public:
    static constexpr float kShownSeconds = 3.0f;
    static constexpr const char* kLinkNotOpened = "Не удалось открыть ссылку";

    // About as many characters as a line of the pill holds at its text's size; a longer line
    // shows smaller.
    static constexpr size_t kLineCharacters = 44;

    // Set in the scene: the pill that shows (hidden until a message comes) and its text, and a
    // taller one with its own text for a message of two lines (one with a newline).
    Handle<GameObject> pill;
    Handle<Text> text;
    Handle<GameObject> tallPill;
    Handle<Text> tallText;

    void Awake() override;
    // Shows `message` for kShownSeconds.
    void Show(const std::string& message);
    // The message shown, or "" while hidden.
    std::string Shown() const;

  private:
    void Hide();
    // The pill and text a message shows in.
    bool Tall(const std::string& message) const;
    Connection notices_;
    float fontSize_ = 0.0f;  // the texts' size as the scene made them
    float tallFontSize_ = 0.0f;
};

// Opens `url` through the platform and tells the player when nothing could open it.
void OpenLink(const std::string& url);

}  // namespace hueleaf
