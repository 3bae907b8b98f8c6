// The vertex layout every sprite mesh has on the GPU, for single draws and batches alike, and
// the making of the renderer's own textures.
#pragma once

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace hueleaf {

struct GpuVertex {
    float x, y;                   // mesh units
    uint8_t r, g, b, a;           // fill colour
    float u, v;                   // texture coordinates
    uint8_t slot0, slot1, slot2;  // batches: where the sprite's state lives (low byte first, as a float
                                  // held it: exact below 2^24); 0 for single draws
    uint8_t textured;             // 255: the texture supplies the colour
};
static_assert(sizeof(GpuVertex) == 24);

inline uint8_t ColorByte(float c) {
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

inline GpuVertex PackVertex(const SpriteVertex& v, Vector2 uv, uint32_t slot) {
    return {v.position.x,
            v.position.y,
            ColorByte(v.color.r),
            ColorByte(v.color.g),
            ColorByte(v.color.b),
            ColorByte(v.color.a),
            uv.x,
            uv.y,
            static_cast<uint8_t>(slot & 0xFF),
            static_cast<uint8_t>(slot >> 8 & 0xFF),
            static_cast<uint8_t>(slot >> 16 & 0xFF),
            ColorByte(v.textured)};
}

// Points attributes 0..4 of the bound vertex array at the bound GL_ARRAY_BUFFER of GpuVertex.
// A width x height RGBA8 texture of fixed size, clamped at its edges, filtered by `filter`; left
// bound.
inline GLuint NewTexture(int width, int height, GLint filter) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// With `firstVertex`, vertex 0 of the draws is that vertex of the buffer.
inline void SetGpuVertexLayout(size_t firstVertex = 0) {
    constexpr auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    const size_t start = firstVertex * sizeof(GpuVertex);
    auto attribute = [start](GLuint index, GLint size, GLenum type, GLboolean normalised, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalised, stride, reinterpret_cast<void*>(start + offset));
    };
    attribute(0, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, x));
    attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, r));
    attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, u));
    attribute(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, textured));
    attribute(4, 3, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(GpuVertex, slot0));
}

// Adds the time the driver spends in one call (a draw, a clear, a copy) to `total`, so that a
// frame's cost can be told apart from the software rasteriser's, which works inside these calls.
class DriverTimer {
  public:
    explicit DriverTimer(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~DriverTimer() {
        total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    DriverTimer(const DriverTimer&) = delete;
    DriverTimer& operator=(const DriverTimer&) = delete;

  private:
    double& total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace hueleaf
