// What every fuzz target shares: the log is kept quiet (the readers log each bad input, and a
// fuzzer feeds millions), and the input is taken as text or as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Silences the log (fuzz_target.cpp, linked into every target).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace hueleaf::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
inline std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) {
    return {data, size};
}

// A property the reader promises; a broken one stops the run the way a crash does.
inline void Expect(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace hueleaf::fuzz
