/*
 * Fills in the version label once at start; an object without a text control only logs a warning.
 */
#include "menu/version_text.h"

#include "engine/ui.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf {

void VersionText::Start() {
    Text* label = GetComponent<Text>();
    if (label == nullptr) {
        Log::Warning("VersionText: " + gameObject().name + " carries no text control");
        return;
    }
    label->text = kPrefix + Application::Version();
}

}  // namespace hueleaf
