// The preference store's typed accessors: every key the game keeps, and nothing else spells one.
//
// Naming: each global key `k` has a getter Get<K>() and a setter Set<K>(value), where <K> is the
// key with its first letter in upper case ("hintCount" -> GetHintCount / SetHintCount,
// "isDebug" -> GetIsDebug / SetIsDebug, "ppAccepted" -> GetPpAccepted / SetPpAccepted). The
// per-picture keys keep their own operation names (IsImageUnlocked / UnlockImage, ...).
//
// Values are 32-bit integers. A counter reads as stored (0 when missing). A flag is written as
// 1 or 0 and reads true only when the stored value is exactly 1. Per-picture keys are the prefix
// immediately followed by the picture's id, with nothing added or escaped.
//
// Every getter reads the store and every setter writes it at once; nothing is cached here. Each
// operation works on the preference store of the storage it is given (CatalogStorage::Store).
//
// Counters change by Add<K>(delta), which saturates at the ends of the 32-bit range: a reward at
// INT32_MAX keeps INT32_MAX, a spend at INT32_MIN keeps INT32_MIN. Nothing wraps around.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hueleaf {

class CatalogStorage;

class SaveManager {
  public:
    // "ppAccepted": the terms of use and privacy policy were accepted. Flag, default false.
    static bool GetPpAccepted(CatalogStorage& storage);
    static void SetPpAccepted(CatalogStorage& storage, bool value);
    // "isDebug": debug mode is on. Flag, default false.
    static bool GetIsDebug(CatalogStorage& storage);
    static void SetIsDebug(CatalogStorage& storage, bool value);
    // "interstitialsDisabled": interstitial adverts are off. Flag, default false.
    static bool GetInterstitialsDisabled(CatalogStorage& storage);
    static void SetInterstitialsDisabled(CatalogStorage& storage, bool value);
    // "rewardedDisabled": rewarded videos are off. Flag, default false.
    static bool GetRewardedDisabled(CatalogStorage& storage);
    static void SetRewardedDisabled(CatalogStorage& storage, bool value);
    // "bannerDisabled": the banner is off. Flag, default false.
    static bool GetBannerDisabled(CatalogStorage& storage);
    static void SetBannerDisabled(CatalogStorage& storage, bool value);
    // "autoNextColorDisabled": a finished colour leaves the next one for the player to pick (off:
    // the next unfinished colour is selected by itself). Flag, default false.
    static bool GetAutoNextColorDisabled(CatalogStorage& storage);
    static void SetAutoNextColorDisabled(CatalogStorage& storage, bool value);
    // "hintCount": the hint balance. Counter, default 0.
    static int32_t GetHintCount(CatalogStorage& storage);
    static void SetHintCount(CatalogStorage& storage, int32_t value);
    // Adds `delta` (a reward, or -1 for a spend), saturated; returns the new balance.
    static int32_t AddHintCount(CatalogStorage& storage, int32_t delta);
    // "firstHintsAdded": the starting hint balance was granted. Flag, default false.
    static bool GetFirstHintsAdded(CatalogStorage& storage);
    static void SetFirstHintsAdded(CatalogStorage& storage, bool value);
    // "coloredCounter": pictures finished since the last bonus offer. Counter, default 0.
    static int32_t GetColoredCounter(CatalogStorage& storage);
    static void SetColoredCounter(CatalogStorage& storage, int32_t value);
    static int32_t AddColoredCounter(CatalogStorage& storage, int32_t delta);  // saturated; the new value
    // "coloredCount": pictures finished in total. Counter, default 0.
    static int32_t GetColoredCount(CatalogStorage& storage);
    static void SetColoredCount(CatalogStorage& storage, int32_t value);
    static int32_t AddColoredCount(CatalogStorage& storage, int32_t delta);  // saturated; the new value
    // "rated": the rating prompt was answered with rate or never. Flag, default false.
    static bool GetRated(CatalogStorage& storage);
    static void SetRated(CatalogStorage& storage, bool value);

    // The player's setting: numbers on the parts of every colour, not only the selected one's.
    static bool GetNumbersOnPicture(CatalogStorage& storage);
    static void SetNumbersOnPicture(CatalogStorage& storage, bool value);
    // "soundDisabled": no tap and window sounds. Flag, default false.
    static bool GetSoundDisabled(CatalogStorage& storage);
    static void SetSoundDisabled(CatalogStorage& storage, bool value);
    // "musicDisabled": no background music. Flag, default false.
    static bool GetMusicDisabled(CatalogStorage& storage);
    static void SetMusicDisabled(CatalogStorage& storage, bool value);

    // "isHintReceivedFromImage_" + id: the sharing reward was given. Only ever set (writes 1).
    static bool IsHintReceivedFromImage(CatalogStorage& storage, std::string_view imageId);
    static void SetHintReceivedFromImage(CatalogStorage& storage, std::string_view imageId);
    // "isImageUnlocked_" + id: the picture is unlocked. Only ever set (writes 1).
    static bool IsImageUnlocked(CatalogStorage& storage, std::string_view imageId);
    static void UnlockImage(CatalogStorage& storage, std::string_view imageId);
    // "isPngDownloaded_" + id: the white image was downloaded completely. Writes 1 or 0.
    static bool IsPngDownloaded(CatalogStorage& storage, std::string_view id);
    static void SetPngDownloaded(CatalogStorage& storage, std::string_view id, bool downloaded);
    // "isSvgDownloaded_" + id: the drawing was downloaded completely. Writes 1 or 0.
    static bool IsSvgDownloaded(CatalogStorage& storage, std::string_view id);
    static void SetSvgDownloaded(CatalogStorage& storage, std::string_view id, bool downloaded);
    // "drawingVersion_" + id: the catalog version the picture's files on the device came with;
    // 1 when never written.
    static int32_t GetDrawingVersion(CatalogStorage& storage, std::string_view id);
    static void SetDrawingVersion(CatalogStorage& storage, std::string_view id, int32_t version);

    // The largest starting balance a grant gives: the remote value is a tuning figure, and one
    // far above any real offer (up to INT32_MAX) would leave no room for rewards.
    static constexpr int32_t kMaxHintStartBalance = 1000;

    // Grants the starting hint balance once per store: sets "hintCount" to `hintStartBalance`
    // (clamped to 0..kMaxHintStartBalance) unless "firstHintsAdded" is already true (then the
    // balance is written back unchanged), sets "firstHintsAdded". Called from the remote
    // configuration's apply step.
    static void AddFirstHints(CatalogStorage& storage, int32_t hintStartBalance);

    // `value` + `delta`, held within the 32-bit range.
    static int32_t SaturatedAdd(int32_t value, int32_t delta);

    // Whether the picture's progress record exists and is complete for its drawing on the device: a
    // set flag for every part (SaveData::IsComplete). Without a drawing that imports, false.
    static bool IsImageDone(CatalogStorage& storage, const std::string& imageId);

    // Empties the whole store (the settings window's delete-all action): every key reads its
    // default afterwards.
    static void DeleteAll(CatalogStorage& storage);

  private:
    static bool GetFlag(CatalogStorage& storage, std::string_view key);
    static void SetFlag(CatalogStorage& storage, std::string_view key, bool value);
    static int32_t GetCounter(CatalogStorage& storage, std::string_view key);
    static void SetCounter(CatalogStorage& storage, std::string_view key, int32_t value);
    static int32_t AddCounter(CatalogStorage& storage, std::string_view key, int32_t delta);
};

}  // namespace hueleaf
