// CategoryButton: one tab of the menu's category row. Shows the category's name, draws itself in
// the selected or the unselected colours and switches the menu to its category.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/types.h"

namespace hueleaf {

class CategoryButton : public Component {
  public:
    // Set in the scene.
    Handle<Text> categoryNameText;
    Handle<Image> buttonImage;
    Color colorButtonEnabled = Color::White();  // background while its category is shown
    Color colorButtonDisabled = Color::White();
    Color colorTextEnabled = Color::Black();  // name while its category is shown
    Color colorTextDisabled = Color::Black();

    std::string categoryName;

    // Stores the name and shows it.
    void Init(const std::string& name);
    // Selected exactly when the menu shows this category (exact text equality).
    void UpdateVisibility();
    void SetEnable(bool isEnabled);
    // Switches the menu to this category.
    void _ButtonAction_();
};

}  // namespace hueleaf
