/*
 * Publishes one manager through the session's catalog handle: Awake claims it or destroys its own
 * object when another manager holds it, and Instance() reads it back, null without a session.
 */
#include "catalog/colorings_manager.h"

#include "session/game_session.h"

namespace hueleaf {

ColoringsManager* ColoringsManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.catalog.get() : nullptr;
}

void ColoringsManager::Awake() {
    // A reference, so the assignment below writes the session's own handle.
    Handle<ColoringsManager>& instance = Session().singletons.catalog;
    if (instance && instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(&gameObject());
}

}  // namespace hueleaf
