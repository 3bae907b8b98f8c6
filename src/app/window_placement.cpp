/*
 * Stores the window's size and fullscreen flag as a small JSON object and reads it back, checking
 * every value before use, so a damaged file costs only the remembered placement.
 */
#include "app/window_placement.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

std::optional<WindowPlacement> WindowPlacement::Load(const std::string& path) {
    if (!Files::Exists(path)) return std::nullopt;
    const std::optional<std::string> text = Files::ReadText(path, {.followLinks = false});
    // Malformed text parses to a discarded value and unreadable text becomes null; neither is an
    // object, so side() gives 0 for both.
    const nlohmann::json doc =
        text ? nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false) : nlohmann::json();
    // 0 marks a missing, non-integer or out-of-range side: 64 stays 64, while 63 and 800.5 give 0.
    // The range is tested before narrowing to int.
    const auto side = [&doc](const char* key) -> int {
        if (!doc.is_object() || !doc.contains(key) || !doc[key].is_number_integer()) return 0;
        const auto value = doc[key].get<long long>();
        return value >= 64 && value <= 16384 ? static_cast<int>(value) : 0;
    };
    WindowPlacement state;
    state.width = side("width");
    state.height = side("height");
    if (state.width == 0 || state.height == 0) {
        Log::Warning("Window placement " + path + " cannot be used; the window opens at its default size");
        return std::nullopt;
    }
    // A missing or non-boolean flag means windowed; the size is still kept.
    state.fullscreen =
        doc.contains("fullscreen") && doc["fullscreen"].is_boolean() && doc["fullscreen"].get<bool>();
    return state;
}

bool WindowPlacement::Save(const std::string& path) const {
    const nlohmann::json doc = {{"width", width}, {"height", height}, {"fullscreen", fullscreen}};
    if (Files::WriteAtomic(path, doc.dump(2) + "\n")) return true;
    Log::Warning("Window placement " + path + " cannot be written; the next run opens at the default size");
    return false;
}

}  // namespace hueleaf
