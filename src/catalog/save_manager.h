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
// Every getter reads the store and every setter writes it at once; nothing is cached here. The
// store is set once at start (SetStore); until then an in-memory store is used, with one warning.
//
// Counters change by Add<K>(delta), which saturates at the ends of the 32-bit range: a reward at
// INT32_MAX keeps INT32_MAX, a spend at INT32_MIN keeps INT32_MIN. Nothing wraps around.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/preferences.h"

namespace hueleaf {

class SaveManager {
  public:
    static void SetStore(std::shared_ptr<IPreferenceStore> store);
    static std::shared_ptr<IPreferenceStore> Store();

    // "ppAccepted": the terms of use and privacy policy were accepted. Flag, default false.
    static bool GetPpAccepted();
    static void SetPpAccepted(bool value);
    // "isDebug": debug mode is on. Flag, default false.
    static bool GetIsDebug();
    static void SetIsDebug(bool value);
    // "interstitialsDisabled": interstitial adverts are off. Flag, default false.
    static bool GetInterstitialsDisabled();
    static void SetInterstitialsDisabled(bool value);
    // "rewardedDisabled": rewarded videos are off. Flag, default false.
    static bool GetRewardedDisabled();
    static void SetRewardedDisabled(bool value);
    // "bannerDisabled": the banner is off. Flag, default false.
    static bool GetBannerDisabled();
    static void SetBannerDisabled(bool value);
    // "autoNextColorDisabled": a finished colour leaves the next one for the player to pick (off:
    // the next unfinished colour is selected by itself). Flag, default false.
    static bool GetAutoNextColorDisabled();
    static void SetAutoNextColorDisabled(bool value);
    // "hintCount": the hint balance. Counter, default 0.
    static int32_t GetHintCount();
    static void SetHintCount(int32_t value);
    // Adds `delta` (a reward, or -1 for a spend), saturated; returns the new balance.
    static int32_t AddHintCount(int32_t delta);
    // "firstHintsAdded": the starting hint balance was granted. Flag, default false.
    static bool GetFirstHintsAdded();
    static void SetFirstHintsAdded(bool value);
    // "coloredCounter": pictures finished since the last bonus offer. Counter, default 0.
    static int32_t GetColoredCounter();
    static void SetColoredCounter(int32_t value);
    static int32_t AddColoredCounter(int32_t delta);  // saturated; the new value
    // "coloredCount": pictures finished in total. Counter, default 0.
    static int32_t GetColoredCount();
    static void SetColoredCount(int32_t value);
    static int32_t AddColoredCount(int32_t delta);  // saturated; the new value
    // "rated": the rating prompt was answered with rate or never. Flag, default false.
    static bool GetRated();
    static void SetRated(bool value);

    // The player's setting: numbers on the parts of every colour, not only the selected one's.
    static bool GetNumbersOnPicture();
    static void SetNumbersOnPicture(bool value);
    // "soundDisabled": no tap and window sounds. Flag, default false.
    static bool GetSoundDisabled();
    static void SetSoundDisabled(bool value);
    // "musicDisabled": no background music. Flag, default false.
    static bool GetMusicDisabled();
    static void SetMusicDisabled(bool value);

    // "isHintReceivedFromImage_" + id: the sharing reward was given. Only ever set (writes 1).
    static bool IsHintReceivedFromImage(std::string_view imageId);
    static void SetHintReceivedFromImage(std::string_view imageId);
    // "isImageUnlocked_" + id: the picture is unlocked. Only ever set (writes 1).
    static bool IsImageUnlocked(std::string_view imageId);
    static void UnlockImage(std::string_view imageId);
    // "isPngDownloaded_" + id: the white image was downloaded completely. Writes 1 or 0.
    static bool IsPngDownloaded(std::string_view id);
    static void SetPngDownloaded(std::string_view id, bool downloaded);
    // "isSvgDownloaded_" + id: the drawing was downloaded completely. Writes 1 or 0.
    static bool IsSvgDownloaded(std::string_view id);
    static void SetSvgDownloaded(std::string_view id, bool downloaded);
    // "drawingVersion_" + id: the catalog version the picture's files on the device came with;
    // 1 when never written.
    static int32_t GetDrawingVersion(std::string_view id);
    static void SetDrawingVersion(std::string_view id, int32_t version);

    // The largest starting balance a grant gives: the remote value is a tuning figure, and one
    // far above any real offer (up to INT32_MAX) would leave no room for rewards.
    static constexpr int32_t kMaxHintStartBalance = 1000;

    // Grants the starting hint balance once per store: sets "hintCount" to `hintStartBalance`
    // (clamped to 0..kMaxHintStartBalance) unless "firstHintsAdded" is already true (then the
    // balance is written back unchanged), sets "firstHintsAdded". Called from the remote
    // configuration's apply step.
    static void AddFirstHints(int32_t hintStartBalance);

    // `value` + `delta`, held within the 32-bit range.
    static int32_t SaturatedAdd(int32_t value, int32_t delta);

    // Whether the picture's progress record exists and is complete for its drawing on the device: a
    // set flag for every part (SaveData::IsComplete). Without a drawing that imports, false.
    static bool IsImageDone(const std::string& imageId);

    // Empties the whole store (the settings window's delete-all action): every key reads its
    // default afterwards.
    static void DeleteAll();

  private:
    static bool GetFlag(std::string_view key);
    static void SetFlag(std::string_view key, bool value);
    static int32_t GetCounter(std::string_view key);
    static void SetCounter(std::string_view key, int32_t value);
    static int32_t AddCounter(std::string_view key, int32_t delta);
};

}  // namespace hueleaf
