// Keys as the game sees them, whatever the window system: a backend maps its own key codes to
// these, and keys without a name here arrive as Key::Unknown.
#pragma once

namespace hueleaf {

// Letters, digits and function keys each form one unbroken run, in order, so a backend may map a
// range of its codes by offset (KeyAfter(Key::A, 2) is Key::C).
enum class Key {
    Unknown,
    Escape,
    Back,  // the system's back action: a phone's back button, a keyboard's Back key
    Return,
    Space,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // clang-format on
    Plus,     // + on the main keys (with or without Shift: the = key) or the keypad
    Minus,    // - on the main keys or the keypad
    BackTab,  // Tab with Shift held
};

// The key `offset` places after `first` in its run (letters, digits, function keys).
constexpr Key KeyAfter(Key first, int offset) {
    return static_cast<Key>(static_cast<int>(first) + offset);
}

}  // namespace hueleaf
