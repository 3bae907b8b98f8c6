/*
 * Shows one message at a time in one of two pills and hides it after a delay. Awake() records the
 * scene's font sizes, subscribes to the session's notices and shows a waiting message; both routes
 * end in Show(), which picks the pill, fits the text and restarts the timer. OpenLink() emits its
 * failure through the session, so it needs no NoticeText at hand.
 */
#include "menu/notice_text.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// Characters of the message's longest line (UTF-8 code points).
size_t LongestLine(const std::string& message) {
    size_t longest = 0, line = 0;
    for (const char c : message) {
        if (c == '\n') {
            line = 0;
            continue;
        }
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so "Привет\nмир" gives 6, not 12.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++line);
    }
    return longest;
}

}  // namespace

void NoticeText::Awake() {
    // Show() overwrites the text's fontSize, so the original is kept here; scaling from the
    // current size would shrink the text further with each long message.
    if (const Text* t = text.get()) fontSize_ = t->fontSize;
    if (const Text* t = tallText.get()) tallFontSize_ = t->fontSize;
    Handle<NoticeText> self = this;
    notices_ = Session().windows.Notice.Connect([self](const std::string& message) {
        if (NoticeText* notice = self.get()) notice->Show(message);
    });
    Hide();
    if (std::string& waiting = Session().windows.waitingNotice; !waiting.empty()) {
        // Show() takes the string by reference, so it has to run before the clear.
        Show(waiting);
        waiting.clear();
    }
}

void NoticeText::Show(const std::string& message) {
    Log::Info("Notice shown: " + message);
    const bool tall = Tall(message);
    Hide();
    const size_t longest = LongestLine(message);
    // A longest line of 88 characters gives 44 / 88 = 0.5, half the scene's size; up to 44 keeps
    // the full size.
    const float fit =
        longest > kLineCharacters ? static_cast<float>(kLineCharacters) / static_cast<float>(longest) : 1.0f;
    if (Text* t = (tall ? tallText : text).get()) {
        t->text = message;
        t->fontSize = (tall ? tallFontSize_ : fontSize_) * fit;
    }
    if (GameObject* p = (tall ? tallPill : pill).get()) p->SetActive(true);
    // Without this, the timer of an earlier message would hide the new one too soon.
    CancelInvoke("HideNotice");
    Invoke("HideNotice", kShownSeconds, [this] { Hide(); });
}

bool NoticeText::Tall(const std::string& message) const {
    return tallPill && tallText && message.find('\n') != std::string::npos;
}

std::string NoticeText::Shown() const {
    for (const auto& [p, t] : {std::pair{pill.get(), text.get()}, std::pair{tallPill.get(), tallText.get()}})
        if (p && t && p->activeSelf()) return t->text;
    return std::string();
}

void NoticeText::Hide() {
    if (GameObject* p = pill.get()) p->SetActive(false);
    if (GameObject* p = tallPill.get()) p->SetActive(false);
}

void OpenLink(const std::string& url) {
    Application::OpenURL(url, [url](bool opened) {
        if (opened) return;
        Log::Warning("Open URL: nothing opened " + url + "; the player is told");
        // The answer arrives in a callback, so the session is looked up then and may be absent.
        if (GameSession* session = FindSession()) session->windows.Notice.Emit(NoticeText::kLinkNotOpened);
    });
}

}  // namespace hueleaf
