// MainController: the colouring scene's controls around the picture: the hint counter and the
// hint button's icon, the debug fill buttons, the level-start advert, sharing the finished picture
// (with a one-time hint per picture for it), going back to the menu and colouring the same
// picture again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/graphics.h"
#include "platform/share.h"
#include "platform/signal.h"

namespace hueleaf {

class MainController : public Component {
  public:
    // Set in the scene.
    Handle<GameObject> fillObjectButtonsCheat;  // the debug fill buttons, shown only in debug mode
    Handle<Image> bulbImage;                    // the hint (bulb) icon
    Handle<Image> bulbImage2;                   // a second image of the same icon
    std::vector<std::shared_ptr<const Sprite>> bulbSprites;  // icon variants, by the tuning's iconNum
    Handle<Text> hintCountText;                              // the hint counter label
    Handle<Component> windowInfo;      // tells the player a hint was received for sharing
    Handle<GameObject> loadingObject;  // loading overlay while the scene is left
    Handle<Button> hintButton;         // the top bar's hint button, which H presses
    // The app's store page, the first line of the share text
    // ("https://play.google.com/store/apps/details?id=com.varnelo.hueleaf").
    std::string storePageLink;

    // Android package ids of the apps offered as share targets, in this order.
    const std::array<std::string, 11> socialNetworksListAndroid{"com.facebook.katana",
                                                                "com.facebook.lite",
                                                                "com.viber.voip",
                                                                "com.zhiliaoapp.musically",
                                                                "com.zhiliaoapp.musically.go",
                                                                "com.instagram.android",
                                                                "org.telegram.messenger",
                                                                "com.whatsapp",
                                                                "com.twitter.android",
                                                                "com.twitter.android.lite",
                                                                "com.vkontakte.android"};

    // The hint icon variant and the share-for-a-hint switch are the session's GameTuning.

    void Awake() override;
    void Start() override;
    // The back key (Escape on the desktop, a phone's back button) closes the window on top, or else
    // does what the shown page's back control does. H presses the hint button while no window is
    // open and the picture is not finished.
    void Update() override;

    // Writes the hint balance into hintCountText (also whenever the balance changes).
    void UpdateHintsCount();
    // Shares the finished picture through the share sheet: the coloured picture as "Image.png",
    // the store page and a line about it, to the apps of socialNetworksListAndroid installed here.
    void _SharePicture_();
    // The share result arrived: logs it and, when sharing earns a hint and it was Shared, calls
    // ShareCallback.
    void OnShareResult(ShareResult result);
    // Grants the current picture's one-time sharing hint: opens windowInfo, adds a hint, marks
    // the picture and lets the picture controller show the plain share button. Nothing when the
    // picture already received it.
    void ShareCallback();
    // Opens windowInfo.
    void OpenHintReceivedWindow();
    // Saves progress and returns to the menu; `win`: the picture was finished (its level end
    // was already recorded).
    void BackToMenu(bool win);
    // Deletes the picture's progress and loads the colouring scene again.
    void _ColorAgain();
    // What the back key does now: closes the open window on top; on the finished page, the menu
    // button; on the colouring page, the back button. Nothing while the scene is being left.
    void Back();

  private:
    Connection hintBalance_;
};

}  // namespace hueleaf
