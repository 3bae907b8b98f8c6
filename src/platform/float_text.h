// Floats as text, locale-free: std::to_chars where the standard library has it for floating
// point, else the C library's formatting (the game never changes the C locale, so its '.' stays).
// libc++ before 14 (emscripten 3.1.6's) has no floating-point to_chars.
//
//     ShortestText(0.9f)         // "0.9": the shortest text that reads back as the same float
//     FixedText(2.50, 3)         // "2.500": `decimals` digits after the point
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace hueleaf {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
// As to_chars: the shorter of the plain and the exponent forms that read back exactly, the plain
// one on a tie.
inline std::string ShortestText(float value) {
    char exponent[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(exponent, sizeof exponent, "%.*e", digits - 1, static_cast<double>(value));
        if (std::strtof(exponent, nullptr) == value) break;
    }
    char plain[64] = "";
    for (int decimals = 0; decimals <= 45; ++decimals) {
        std::snprintf(plain, sizeof plain, "%.*f", decimals, static_cast<double>(value));
        if (std::strtof(plain, nullptr) == value) break;
    }
    // "%e" writes at least two exponent digits ("1e+10"), as to_chars does.
    return std::string(plain).size() <= std::string(exponent).size() ? plain : exponent;
}

inline std::string FixedText(double value, int decimals) {
    char buffer[352];  // the largest double in full, its sign and point, and the decimals asked for
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return length < 0 || length >= static_cast<int>(sizeof buffer) ? std::string() : std::string(buffer);
}
#else
inline std::string ShortestText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string FixedText(double value, int decimals) {
    char buffer[352];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}
#endif

}  // namespace hueleaf
