/*
 * Keeps a tab's stored name, label and colours in step: the name given to Init is compared with
 * the session's current category and passed to the menu controller on a tap.
 */
#include "menu/category_button.h"

#include "menu/menu_controller.h"
#include "session/game_session.h"

namespace hueleaf {

void CategoryButton::Init(const std::string& name) {
    categoryName = name;
    if (Text* text = categoryNameText.get()) text->text = name;
}

void CategoryButton::UpdateVisibility() {
    const std::optional<std::string>& current = Session().menu.currentCategory;
    // While no category is chosen the optional is empty, so the tab takes the unselected colours.
    SetEnable(current && *current == categoryName);
}

void CategoryButton::SetEnable(bool isEnabled) {
    if (Image* background = buttonImage.get())
        background->color = isEnabled ? colorButtonEnabled : colorButtonDisabled;
    if (Text* text = categoryNameText.get()) text->color = isEnabled ? colorTextEnabled : colorTextDisabled;
}

void CategoryButton::_ButtonAction_() {
    if (MenuController* menu = MenuController::Instance()) menu->ChangeCategory(categoryName);
}

}  // namespace hueleaf
