// The phones whose safe areas NewSafeArea can simulate in the editor, and their names as the
// settings spell them. Plain values, so the settings can read them without the engine.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace hueleaf {

enum class SimDevice { None = 0, iPhoneX = 1, iPhoneXsMax = 2, Pixel3XL_LSL = 3, Pixel3XL_LSR = 4 };

// The device of a name as the enumeration spells it ("None", "iPhoneX", ...); none for another text.
inline std::optional<SimDevice> SimDeviceNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, SimDevice> kNames[] = {
        {"None", SimDevice::None},
        {"iPhoneX", SimDevice::iPhoneX},
        {"iPhoneXsMax", SimDevice::iPhoneXsMax},
        {"Pixel3XL_LSL", SimDevice::Pixel3XL_LSL},
        {"Pixel3XL_LSR", SimDevice::Pixel3XL_LSR},
    };
    for (const auto& [text, device] : kNames)
        if (text == name) return device;
    return std::nullopt;
}

}  // namespace hueleaf
