// WindowFillColor: the colouring scene's hint window. It shows the hint balance, a use button that
// spends one hint on an auto-fill run of the picture controller, and a watch-video button that
// shows a rewarded video and adds one hint when the video grants its reward.
//
// A hint is spent only for a run that starts: while the picture controller is busy (its set-up or
// another run) or the picture is finished, the use button is not interactable, and a use that
// still finds it so spends nothing. A used hint is charged only once the progress holding the
// run's parts is on disk (HintEvents::unchargedSpends counts it as spent until then), so a crash
// right after the use either keeps the hint or keeps its parts. The window follows the run state,
// the video's availability and the balance through the session's signals, so its labels and
// buttons are always current.
//
// Subscriptions: the video's availability, the run state and the balance from creation to
// destruction; the reward only while the window is open (a reward raised while it is closed adds
// nothing here).
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/window.h"
#include "platform/signal.h"

namespace hueleaf {

class SVGController;

class WindowFillColor : public Window {
  public:
    // The rewarded video placement the watch-video button asks for.
    static constexpr const char* kRewardedPlacement = "HintButtonRV";

    // Set in the scene.
    Handle<Text> countText;               // the hint balance, in decimal
    Handle<Text> useText;                 // the use button's label
    Handle<Text> videoText;               // the watch-video button's label
    Handle<Button> buttonUse;             // spends a hint: _UseHint_
    Handle<Button> buttonWatchAds;        // requests a rewarded video: _WatchAds_
    Handle<SVGController> svgController;  // the scene's picture controller, which runs the hint

    void Awake() override;
    void OnDestroy() override;

    // Labels, button states and the balance, from the balance, the video's availability and the
    // picture controller's run state.
    void UpdateElements();
    // Starts a hint run and spends one hint for it (charged once the run's parts are saved), then
    // closes; spends nothing when no run starts.
    void _UseHint_();
    // Asks for a rewarded video (in the editor: the reward at once).
    void _WatchAds_();
    // One hint more; the window stays open.
    void OnRecieveReward();
    // The scene's hint control was pressed (analytics only).
    void HintClicked();

  protected:
    // The pop-in first, then the refresh and the reward subscription.
    void OnEnable() override;
    void OnDisable() override;

  private:
    Connection videoLoaded_;
    Connection runChanged_;
    Connection balanceChanged_;
    Connection rewardEarned_;
};

}  // namespace hueleaf
