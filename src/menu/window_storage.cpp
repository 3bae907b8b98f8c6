/*
 * Turns the reason the preference store fell back to memory into a Russian title and body, fills
 * whichever labels are set, then lets the base window open.
 */
#include "menu/window_storage.h"

namespace hueleaf {

const char* WindowStorage::Title(PreferenceFallback why) {
    // Any reason other than DiskFull gets the general save error, here and in Body.
    return why == PreferenceFallback::DiskFull ? "Диск заполнен" : "Ошибка сохранения";
}

const char* WindowStorage::Body(PreferenceFallback why) {
    return why == PreferenceFallback::DiskFull
               ? "Настройки и открытые картинки\nне сохранятся до перезапуска.\nОсвободите место на диске."
               : "Не удалось открыть файл\nнастроек: до перезапуска игры\nони не сохранятся.";
}

void WindowStorage::Open(PreferenceFallback why) {
    if (Text* title = titleText.get()) title->text = Title(why);
    if (Text* body = bodyText.get()) body->text = Body(why);
    Open();
}

}  // namespace hueleaf
