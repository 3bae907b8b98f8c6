#include "catalog/save_manager.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "engine/main_thread.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

std::mutex storeMutex;
std::shared_ptr<IPreferenceStore> store;

std::string Key(std::string_view prefix, std::string_view id) {
    std::string key(prefix);
    key += id;
    return key;
}

}  // namespace

void SaveManager::SetStore(std::shared_ptr<IPreferenceStore> newStore) {
    std::lock_guard lock(storeMutex);
    store = std::move(newStore);
}

std::shared_ptr<IPreferenceStore> SaveManager::Store() {
    std::lock_guard lock(storeMutex);
    if (!store) {
        Log::Warning("No preference store was set: preferences are kept in memory for this run");
        store = std::make_shared<MemoryPreferenceStore>();
    }
    return store;
}

bool SaveManager::GetFlag(std::string_view key) {
    return Store()->GetInt(key) == 1;
}
void SaveManager::SetFlag(std::string_view key, bool value) {
    Store()->SetInt(key, value ? 1 : 0);
}
int32_t SaveManager::GetCounter(std::string_view key) {
    return Store()->GetInt(key).value_or(0);
}
void SaveManager::SetCounter(std::string_view key, int32_t value) {
    Store()->SetInt(key, value);
}
int32_t SaveManager::SaturatedAdd(int32_t value, int32_t delta) {
    const int64_t sum = int64_t{value} + int64_t{delta};
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
int32_t SaveManager::AddCounter(std::string_view key, int32_t delta) {
    const int32_t value = SaturatedAdd(GetCounter(key), delta);
    SetCounter(key, value);
    return value;
}

bool SaveManager::GetPpAccepted() {
    return GetFlag("ppAccepted");
}
void SaveManager::SetPpAccepted(bool value) {
    SetFlag("ppAccepted", value);
}
bool SaveManager::GetIsDebug() {
    return GetFlag("isDebug");
}
void SaveManager::SetIsDebug(bool value) {
    SetFlag("isDebug", value);
}
bool SaveManager::GetInterstitialsDisabled() {
    return GetFlag("interstitialsDisabled");
}
void SaveManager::SetInterstitialsDisabled(bool value) {
    SetFlag("interstitialsDisabled", value);
}
bool SaveManager::GetRewardedDisabled() {
    return GetFlag("rewardedDisabled");
}
void SaveManager::SetRewardedDisabled(bool value) {
    SetFlag("rewardedDisabled", value);
}
bool SaveManager::GetBannerDisabled() {
    return GetFlag("bannerDisabled");
}
void SaveManager::SetBannerDisabled(bool value) {
    SetFlag("bannerDisabled", value);
}
bool SaveManager::GetAutoNextColorDisabled() {
    return GetFlag("autoNextColorDisabled");
}
void SaveManager::SetAutoNextColorDisabled(bool value) {
    SetFlag("autoNextColorDisabled", value);
}
int32_t SaveManager::GetHintCount() {
    return GetCounter("hintCount");
}
void SaveManager::SetHintCount(int32_t value) {
    SetCounter("hintCount", value);
    // The hint counters follow the balance; their signal belongs to the main thread.
    if (!MainThread::IsMainThread()) return;
    if (GameSession* session = FindSession()) session->hints.BalanceChanged.Emit(value);
}
int32_t SaveManager::AddHintCount(int32_t delta) {
    const int32_t value = SaturatedAdd(GetHintCount(), delta);
    SetHintCount(value);
    return value;
}
bool SaveManager::GetFirstHintsAdded() {
    return GetFlag("firstHintsAdded");
}
void SaveManager::SetFirstHintsAdded(bool value) {
    SetFlag("firstHintsAdded", value);
}
int32_t SaveManager::GetColoredCounter() {
    return GetCounter("coloredCounter");
}
void SaveManager::SetColoredCounter(int32_t value) {
    SetCounter("coloredCounter", value);
}
int32_t SaveManager::AddColoredCounter(int32_t delta) {
    return AddCounter("coloredCounter", delta);
}
int32_t SaveManager::GetColoredCount() {
    return GetCounter("coloredCount");
}
void SaveManager::SetColoredCount(int32_t value) {
    SetCounter("coloredCount", value);
}
int32_t SaveManager::AddColoredCount(int32_t delta) {
    return AddCounter("coloredCount", delta);
}
bool SaveManager::GetRated() {
    return GetFlag("rated");
}
void SaveManager::SetRated(bool value) {
    SetFlag("rated", value);
}

bool SaveManager::GetNumbersOnPicture() {
    return GetFlag("numbersOnPicture");
}
void SaveManager::SetNumbersOnPicture(bool value) {
    SetFlag("numbersOnPicture", value);
}
bool SaveManager::GetSoundDisabled() {
    return GetFlag("soundDisabled");
}
void SaveManager::SetSoundDisabled(bool value) {
    SetFlag("soundDisabled", value);
}
bool SaveManager::GetMusicDisabled() {
    return GetFlag("musicDisabled");
}
void SaveManager::SetMusicDisabled(bool value) {
    SetFlag("musicDisabled", value);
}

bool SaveManager::IsHintReceivedFromImage(std::string_view imageId) {
    return GetFlag(Key("isHintReceivedFromImage_", imageId));
}
void SaveManager::SetHintReceivedFromImage(std::string_view imageId) {
    SetFlag(Key("isHintReceivedFromImage_", imageId), true);
}
bool SaveManager::IsImageUnlocked(std::string_view imageId) {
    return GetFlag(Key("isImageUnlocked_", imageId));
}
void SaveManager::UnlockImage(std::string_view imageId) {
    SetFlag(Key("isImageUnlocked_", imageId), true);
}
bool SaveManager::IsPngDownloaded(std::string_view id) {
    return GetFlag(Key("isPngDownloaded_", id));
}
void SaveManager::SetPngDownloaded(std::string_view id, bool downloaded) {
    SetFlag(Key("isPngDownloaded_", id), downloaded);
}
bool SaveManager::IsSvgDownloaded(std::string_view id) {
    return GetFlag(Key("isSvgDownloaded_", id));
}
void SaveManager::SetSvgDownloaded(std::string_view id, bool downloaded) {
    SetFlag(Key("isSvgDownloaded_", id), downloaded);
}

int32_t SaveManager::GetDrawingVersion(std::string_view id) {
    return std::max(Store()->GetInt(Key("drawingVersion_", id)).value_or(1), int32_t{1});
}
void SaveManager::SetDrawingVersion(std::string_view id, int32_t version) {
    Store()->SetInt(Key("drawingVersion_", id), version);
}

void SaveManager::AddFirstHints(int32_t hintStartBalance) {
    const int32_t grant = std::clamp(hintStartBalance, int32_t{0}, kMaxHintStartBalance);
    SetHintCount(GetFirstHintsAdded() ? GetHintCount() : grant);
    SetFirstHintsAdded(true);
}

bool SaveManager::IsImageDone(const std::string& imageId) {
    const auto data = FileManager::LoadState(imageId);
    if (!data || !data->IsComplete(0)) return false;
    // Every flag set: finished only when there is one for every part of the drawing.
    const PictureLoadResult picture =
        LoadPicture(FileManager::LoadSvg(imageId), {.name = "Picture " + imageId});
    return picture.Imported() && data->IsComplete(picture.GeometryCount());
}

void SaveManager::DeleteAll() {
    Store()->DeleteAll();
}

}  // namespace hueleaf
