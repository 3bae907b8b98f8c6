// ImageButton: one picture of the menu's grid.
//
// Shows the picture's thumbnail (its progress image when there is progress, else its white
// image), a lock mark on a premium picture that is still locked, a loading mark while there is no
// thumbnail yet (and while a tap waits for the picture's drawing to arrive), a drawing mark while
// the drawing is not on the device, an error mark when the white image failed to download, a tick
// on a finished picture (every part of its progress record set) and an in-progress mark on a picture
// with some parts coloured. A locked bonus
// picture has no button on screen: its object is inactive until the picture is unlocked.
//
// The button keeps only the picture's id and looks the item up in the catalog manager at every
// use, so it always sees the manager's current item. It fills itself in before its first frame
// and again whenever the menu refreshes its buttons; the menu's recycled grid binds it to another
// picture (InitButton, then UpdateButton) as rows scroll in and out of view.
//
// A press held kLongPressSeconds raises LongPressed with the picture's id (the menu asks there
// whether to remove one of the player's own pictures); the release that ends it opens nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/signal.h"

namespace hueleaf {

class ColoringItem;

class ImageButton : public Component {
  public:
    // Set in the scene.
    Handle<Image> image;                   // the thumbnail
    Handle<GameObject> premiumImage;       // lock mark of a locked premium picture
    Handle<GameObject> loadingImage;       // while there is no thumbnail yet
    Handle<GameObject> loadingSVGImage;    // while the drawing is not on the device
    Handle<GameObject> errorLoadingImage;  // the white image's download failed and nothing is shown
    Handle<GameObject> doneImage;          // the tick of a finished picture
    Handle<GameObject> progressImage;      // the mark of a picture begun and not finished

    static constexpr float kLongPressSeconds = 0.6f;

    std::string itemId;    // catalog id of the picture
    bool opening = false;  // set by the menu: a tap waits for this picture's drawing

    // The catalog manager's item with `itemId` (null without a manager or such an item).
    std::shared_ptr<ColoringItem> myItem() const;

    // Raised once per press held kLongPressSeconds, with the picture's id.
    Signal<std::string> LongPressed;

    void InitButton(const ColoringItem& item);
    // Fills the button in, unless that was done since it was made.
    void Start() override;
    // Times a press on the button for LongPressed.
    void Update() override;
    // Brings the thumbnail and the marks up to date with the item.
    void UpdateButton();
    // Shows the button as loading, with no thumbnail and no marks, until UpdateButton fills it in:
    // the menu's recycled grid does this for a button bound when the frame's thumbnail loads are
    // spent, so it never shows the picture it was bound to before.
    void ShowUnfilled();
    // Whether UpdateButton has run since the button was made or last shown unfilled.
    bool filled() const { return filled_; }
    // The tap: the menu opens the picture, or the unlock window for a locked premium picture;
    // while the drawing is not on the device it is fetched first. Nothing after a long press.
    void _ButtonAction_();

  private:
    bool filled_ = false;    // UpdateButton has run since the button was made or shown unfilled
    bool unfilled_ = false;  // shown unfilled: the menu fills it in, not its start
    Handle<Button> button_;  // the control on the same object, looked up at the first frame
    PressTimer longPress_{kLongPressSeconds};  // times the current press for LongPressed
};

}  // namespace hueleaf
