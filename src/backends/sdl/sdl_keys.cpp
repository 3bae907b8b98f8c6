/*
 * Maps SDL keycodes to the platform's keys: letters, digits and F1 to F12 by their distance from
 * the first of their range, the rest through a switch that ends in Key::Unknown.
 */
#include "backends/sdl/sdl_keys.h"

namespace hueleaf {

Key KeyFromSdl(SDL_Keycode code) {
    // SDL's letter and digit keycodes are the characters themselves; F1..F12 are consecutive.
    if (code >= SDLK_a && code <= SDLK_z) return KeyAfter(Key::A, code - SDLK_a);
    // SDLK_7 lies 7 after SDLK_0, so KeyAfter gets Key::Digit0 and 7.
    if (code >= SDLK_0 && code <= SDLK_9) return KeyAfter(Key::Digit0, code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12) return KeyAfter(Key::F1, code - SDLK_F1);
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        // Where plus is typed as Shift and equals, SDL reports the unshifted key, so both codes
        // count as plus.
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return Key::Plus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::Minus;
        default:
            return Key::Unknown;
    }
}

}  // namespace hueleaf
