// Objects the game hands the running engine for its components to find, one per type:
//
//     engine.Provide(session);                                 // src/app, or a test
//     if (GameSession* s = FindService<GameSession>()) ...     // any game code on the main thread
//
// The engine keeps each provided object alive until it is destroyed itself, after its last
// component's OnDestroy, so components may use them in every hook. A later Provide of the same
// type replaces the earlier object. With no engine running nothing is found.
#pragma once

#include <memory>
#include <typeindex>

namespace hueleaf {

namespace detail {
void* FindService(std::type_index type);
void ProvideService(std::type_index type, std::shared_ptr<void> service);
}  // namespace detail

// The running engine's object of type T, or null.
template <class T>
T* FindService() {
    return static_cast<T*>(detail::FindService(std::type_index(typeid(T))));
}

// Hands `service` to the running engine (null removes the one there). Logs an error when no
// engine is running.
template <class T>
void ProvideService(std::shared_ptr<T> service) {
    detail::ProvideService(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(service)));
}

}  // namespace hueleaf
