/*
 * Turns typed questions about settings, counters and per-picture marks into integer reads and
 * writes on the preference store of the storage passed in. Flags and counters go through four
 * small helpers, which fix how a missing key reads; the drawing version goes to the store directly
 * because its default is 1. Two paths do more than move a number: a new hint balance is announced
 * to the running session, and a picture counts as done after its progress record has been checked
 * against its drawing. Nothing is remembered between calls, so the store is the one place where
 * these values live.
 */
#include "catalog/save_manager.h"

#include <algorithm>
#include <limits>

#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "engine/main_thread.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// No separator is added, so the prefix has to bring its own underscore: "isImageUnlocked_" and
// "12" give "isImageUnlocked_12". The returned string lives until the end of the calling
// expression, long enough for the string_view parameters it is passed to.
std::string Key(std::string_view prefix, std::string_view id) {
    std::string key(prefix);
    key += id;
    return key;
}

}  // namespace

// A missing key gives an empty optional, which never equals 1, so the default of false needs no
// check of its own.
bool SaveManager::GetFlag(CatalogStorage& storage, std::string_view key) {
    return storage.Store()->GetInt(key) == 1;
}
void SaveManager::SetFlag(CatalogStorage& storage, std::string_view key, bool value) {
    storage.Store()->SetInt(key, value ? 1 : 0);
}
int32_t SaveManager::GetCounter(CatalogStorage& storage, std::string_view key) {
    return storage.Store()->GetInt(key).value_or(0);
}
void SaveManager::SetCounter(CatalogStorage& storage, std::string_view key, int32_t value) {
    storage.Store()->SetInt(key, value);
}
// The sum is taken in 64 bits because overflow of a signed 32-bit addition is undefined. For
// example 2147483647 + 1 becomes 2147483648 there, and the clamp brings it back to 2147483647
// before the cast.
int32_t SaveManager::SaturatedAdd(int32_t value, int32_t delta) {
    const int64_t sum = int64_t{value} + int64_t{delta};
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// Returns the value actually stored, which near the ends of the range can differ from the old
// value plus delta.
int32_t SaveManager::AddCounter(CatalogStorage& storage, std::string_view key, int32_t delta) {
    const int32_t value = SaturatedAdd(GetCounter(storage, key), delta);
    SetCounter(storage, key, value);
    return value;
}

bool SaveManager::GetPpAccepted(CatalogStorage& storage) {
    return GetFlag(storage, "ppAccepted");
}
void SaveManager::SetPpAccepted(CatalogStorage& storage, bool value) {
    SetFlag(storage, "ppAccepted", value);
}
bool SaveManager::GetIsDebug(CatalogStorage& storage) {
    return GetFlag(storage, "isDebug");
}
void SaveManager::SetIsDebug(CatalogStorage& storage, bool value) {
    SetFlag(storage, "isDebug", value);
}
bool SaveManager::GetInterstitialsDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "interstitialsDisabled");
}
void SaveManager::SetInterstitialsDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "interstitialsDisabled", value);
}
bool SaveManager::GetRewardedDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "rewardedDisabled");
}
void SaveManager::SetRewardedDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "rewardedDisabled", value);
}
bool SaveManager::GetBannerDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "bannerDisabled");
}
void SaveManager::SetBannerDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "bannerDisabled", value);
}
bool SaveManager::GetAutoNextColorDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "autoNextColorDisabled");
}
void SaveManager::SetAutoNextColorDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "autoNextColorDisabled", value);
}
int32_t SaveManager::GetHintCount(CatalogStorage& storage) {
    return GetCounter(storage, "hintCount");
}
void SaveManager::SetHintCount(CatalogStorage& storage, int32_t value) {
    // Stored before the signal, so a listener that reads the balance back finds the new value. On
    // another thread the write still happens, but no listener is told.
    SetCounter(storage, "hintCount", value);
    // The hint counters follow the balance; their signal belongs to the main thread.
    if (!MainThread::IsMainThread()) return;
    // The signal carries the whole balance, not the change. Without a session nothing is emitted
    // and the stored number is all that is kept.
    if (GameSession* session = FindSession()) session->hints.BalanceChanged.Emit(value);
}
// Goes through SetHintCount and not AddCounter, which would change the stored number without
// emitting BalanceChanged.
int32_t SaveManager::AddHintCount(CatalogStorage& storage, int32_t delta) {
    const int32_t value = SaturatedAdd(GetHintCount(storage), delta);
    SetHintCount(storage, value);
    return value;
}
bool SaveManager::GetFirstHintsAdded(CatalogStorage& storage) {
    return GetFlag(storage, "firstHintsAdded");
}
void SaveManager::SetFirstHintsAdded(CatalogStorage& storage, bool value) {
    SetFlag(storage, "firstHintsAdded", value);
}
int32_t SaveManager::GetColoredCounter(CatalogStorage& storage) {
    return GetCounter(storage, "coloredCounter");
}
void SaveManager::SetColoredCounter(CatalogStorage& storage, int32_t value) {
    SetCounter(storage, "coloredCounter", value);
}
int32_t SaveManager::AddColoredCounter(CatalogStorage& storage, int32_t delta) {
    return AddCounter(storage, "coloredCounter", delta);
}
int32_t SaveManager::GetColoredCount(CatalogStorage& storage) {
    return GetCounter(storage, "coloredCount");
}
void SaveManager::SetColoredCount(CatalogStorage& storage, int32_t value) {
    SetCounter(storage, "coloredCount", value);
}
int32_t SaveManager::AddColoredCount(CatalogStorage& storage, int32_t delta) {
    return AddCounter(storage, "coloredCount", delta);
}
bool SaveManager::GetRated(CatalogStorage& storage) {
    return GetFlag(storage, "rated");
}
void SaveManager::SetRated(CatalogStorage& storage, bool value) {
    SetFlag(storage, "rated", value);
}

bool SaveManager::GetNumbersOnPicture(CatalogStorage& storage) {
    return GetFlag(storage, "numbersOnPicture");
}
void SaveManager::SetNumbersOnPicture(CatalogStorage& storage, bool value) {
    SetFlag(storage, "numbersOnPicture", value);
}
bool SaveManager::GetSoundDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "soundDisabled");
}
void SaveManager::SetSoundDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "soundDisabled", value);
}
bool SaveManager::GetMusicDisabled(CatalogStorage& storage) {
    return GetFlag(storage, "musicDisabled");
}
void SaveManager::SetMusicDisabled(CatalogStorage& storage, bool value) {
    SetFlag(storage, "musicDisabled", value);
}

bool SaveManager::IsHintReceivedFromImage(CatalogStorage& storage, std::string_view imageId) {
    return GetFlag(storage, Key("isHintReceivedFromImage_", imageId));
}
void SaveManager::SetHintReceivedFromImage(CatalogStorage& storage, std::string_view imageId) {
    SetFlag(storage, Key("isHintReceivedFromImage_", imageId), true);
}
bool SaveManager::IsImageUnlocked(CatalogStorage& storage, std::string_view imageId) {
    return GetFlag(storage, Key("isImageUnlocked_", imageId));
}
void SaveManager::UnlockImage(CatalogStorage& storage, std::string_view imageId) {
    SetFlag(storage, Key("isImageUnlocked_", imageId), true);
}
bool SaveManager::IsPngDownloaded(CatalogStorage& storage, std::string_view id) {
    return GetFlag(storage, Key("isPngDownloaded_", id));
}
// False writes a 0 and leaves the key in place; it reads the same as a key that was never written.
void SaveManager::SetPngDownloaded(CatalogStorage& storage, std::string_view id, bool downloaded) {
    SetFlag(storage, Key("isPngDownloaded_", id), downloaded);
}
bool SaveManager::IsSvgDownloaded(CatalogStorage& storage, std::string_view id) {
    return GetFlag(storage, Key("isSvgDownloaded_", id));
}
void SaveManager::SetSvgDownloaded(CatalogStorage& storage, std::string_view id, bool downloaded) {
    SetFlag(storage, Key("isSvgDownloaded_", id), downloaded);
}

int32_t SaveManager::GetDrawingVersion(CatalogStorage& storage, std::string_view id) {
    // The floor is applied when reading, since the setter stores any number unchanged: a missing
    // key, 0 and -3 all read as 1, while 4 reads as 4.
    return std::max(storage.Store()->GetInt(Key("drawingVersion_", id)).value_or(1), int32_t{1});
}
void SaveManager::SetDrawingVersion(CatalogStorage& storage, std::string_view id, int32_t version) {
    storage.Store()->SetInt(Key("drawingVersion_", id), version);
}

void SaveManager::AddFirstHints(CatalogStorage& storage, int32_t hintStartBalance) {
    // A configured 5000 grants 1000, and -5 grants 0.
    const int32_t grant = std::clamp(hintStartBalance, int32_t{0}, kMaxHintStartBalance);
    // The first grant replaces the balance and does not add to it: 3 hints held and a grant of 10
    // give 10. Later calls write the current balance back, which also emits BalanceChanged again
    // on the main thread.
    SetHintCount(storage, GetFirstHintsAdded(storage) ? GetHintCount(storage) : grant);
    // Marked after the balance is written, so a run that ends between the two writes grants again
    // next time and does not leave the mark without the hints.
    SetFirstHintsAdded(storage, true);
}

bool SaveManager::IsImageDone(CatalogStorage& storage, const std::string& imageId) {
    const auto data = FileManager::LoadState(storage, imageId);
    // A part count of 0 leaves just the flags to judge, so a record with a clear flag ends here
    // without the cost of loading the drawing. 40 set flags for a drawing of 42 parts pass this
    // test and fail the last one.
    if (!data || !data->IsComplete(0)) return false;
    // Every flag set: finished only when there is one for every part of the drawing.
    const PictureLoadResult picture =
        LoadPicture(FileManager::LoadSvg(storage, imageId), {.name = "Picture " + imageId});
    // Imported has to be asked as well: a drawing that failed to load could count 0 parts, and the
    // record has already passed for 0.
    return picture.Imported() && data->IsComplete(picture.GeometryCount());
}

// The "firstHintsAdded" mark goes too, so the next AddFirstHints grants the starting balance
// again.
void SaveManager::DeleteAll(CatalogStorage& storage) {
    storage.Store()->DeleteAll();
}

}  // namespace hueleaf
