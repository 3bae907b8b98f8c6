/*
 * Turns single-finger touches into a growing string of digits and, after each new digit, compares
 * the whole string with the scene's codes.
 */
#include "menu/easter_eggs.h"

#include "engine/input.h"
#include "menu/debug_manager.h"
#include "menu/window_easter.h"
#include "platform/application.h"

namespace hueleaf {

void EasterEggs::Update() {
    CheckTouches();
}

void EasterEggs::CheckTouches() {
    const std::vector<Touch>& touches = Input::touches();
    if (touches.size() == 2 && touches.back().phase == TouchPhase::Began) currentCode.clear();
    if (touches.size() != 1) return;
    const Touch& touch = touches.front();
    // A held finger stays listed over many frames; counting only its first makes one tap one
    // digit.
    if (touch.phase != TouchPhase::Began) return;
    // Dividing as floats keeps the half pixel: at width 1125 the middle is 562.5, so 562 types 0
    // and 563 types 1.
    currentCode += touch.position.x > static_cast<float>(Screen::Width()) / 2.0f ? '1' : '0';
    CheckCode();
}

void EasterEggs::CheckCode() {
    if (currentCode == codeScreensaverLogo0) {
        if (WindowEaster* window = windowScreensaver.get()) window->Open(0);
    }
    if (currentCode == codeScreensaverLogo1) {
        if (WindowEaster* window = windowScreensaver.get()) window->Open(1);
    }
    if (currentCode == codeErrorWindow) {
        if (WindowEasterError* window = windowEasterEggError.get()) window->Open();
    }
    if (currentCode == codeDebugToggle) DebugManager::ToggleDebugState();
}

}  // namespace hueleaf
