/*
 * Ties a scene's debug objects to a stored preference. The last manager to wake holds the
 * session's active slot; a toggle reaches that one alone.
 */
#include "menu/debug_manager.h"

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "session/game_session.h"

namespace hueleaf {

void DebugManager::Awake() {
    Session().debug.activeManager = this;
}

void DebugManager::Start() {
    UpdateDebugItems();
}

void DebugManager::OnDestroy() {
    // A manager that woke later may already hold the slot, and clearing it then would cut that one
    // off from toggles.
    if (GameSession* session = FindSession(); session && session->debug.activeManager == this)
        session->debug.activeManager = nullptr;
}

void DebugManager::UpdateDebugItems() {
    const bool debug = SaveManager::GetIsDebug(Storage());
    for (const Handle<GameObject>& object : debugObjects)
        if (GameObject* o = object.get()) o->SetActive(debug);
}

void DebugManager::ToggleDebugState() {
    // Written first, because UpdateDebugItems reads the preference back from storage.
    SaveManager::SetIsDebug(Storage(), !SaveManager::GetIsDebug(Storage()));
    if (DebugManager* active = Active()) active->UpdateDebugItems();
}

DebugManager* DebugManager::Active() {
    const GameSession* session = FindSession();
    return session ? session->debug.activeManager.get() : nullptr;
}

}  // namespace hueleaf
