#include "menu/notice_text.h"

#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

void NoticeText::Awake() {
    Handle<NoticeText> self = this;
    notices_ = Session().windows.Notice.Connect([self](const std::string& message) {
        if (NoticeText* notice = self.get()) notice->Show(message);
    });
    Hide();
}

void NoticeText::Show(const std::string& message) {
    if (Text* t = text.get()) t->text = message;
    if (GameObject* p = pill.get()) p->SetActive(true);
    CancelInvoke("HideNotice");
    Invoke("HideNotice", kShownSeconds, [this] { Hide(); });
}

std::string NoticeText::Shown() const {
    const GameObject* p = pill.get();
    const Text* t = text.get();
    return p && t && p->activeSelf() ? t->text : std::string();
}

void NoticeText::Hide() {
    if (GameObject* p = pill.get()) p->SetActive(false);
}

void OpenLink(const std::string& url) {
    Application::OpenURL(url, [url](bool opened) {
        if (opened) return;
        Log::Warning("Open URL: nothing opened " + url + "; the player is told");
        if (GameSession* session = FindSession()) session->windows.Notice.Emit(NoticeText::kLinkNotOpened);
    });
}

}  // namespace hueleaf
