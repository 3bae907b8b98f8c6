// What the menu's reward windows ask of the ad controller: whether a rewarded video can be
// offered and showing one. The player's rewarded switch plays no part in the offer: with it off,
// the ad controller grants the reward at once instead of showing the video.
#pragma once

#include <string>

namespace hueleaf::reward_video {

// Inside the engine's editor always; otherwise when the ad controller exists and has a video.
bool CanBeOffered();
// Asks the ad controller for the video at `placement`; false (logged) when there is none to ask.
// The reward, if any, comes as the session's OnRewardEarned.
bool Show(const std::string& placement);

}  // namespace hueleaf::reward_video
