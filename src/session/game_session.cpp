/*
 * Finds the session among the running engine's services; Session() makes a fresh one only when an
 * engine runs without it.
 */
#include "session/game_session.h"

#include <stdexcept>

#include "engine/engine.h"
#include "engine/services.h"
#include "platform/log.h"

namespace hueleaf {

GameSession* FindSession() {
    return FindService<GameSession>();
}

GameSession& Session() {
    if (GameSession* session = FindSession()) return *session;
    if (!Engine::Current()) throw std::logic_error("the game session is asked for with no engine running");
    Log::Warning("The engine has no game session; starting a fresh one");
    // The reference outlives the temporary pointer because the engine keeps the session too.
    return *ProvideFreshSession();
}

std::shared_ptr<GameSession> ProvideFreshSession() {
    auto session = std::make_shared<GameSession>();
    ProvideService(session);
    return session;
}

}  // namespace hueleaf
