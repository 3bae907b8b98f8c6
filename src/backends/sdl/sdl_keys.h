// SDL's keycodes as the platform's keys. Used by the SDL window and by the replay reader, which
// takes SDL key names and keycode numbers.
#pragma once

#include <SDL_keycode.h>

#include "platform/keys.h"

namespace hueleaf {

// The key an SDL keycode stands for; Key::Unknown for the keys the game has no name for.
Key KeyFromSdl(SDL_Keycode code);

}  // namespace hueleaf
