#include "backends/gles3/gpu_pacer.h"

#include <cstdint>

#include "backends/gles3/gl_vertex.h"

namespace hueleaf {

namespace {

#if defined(__EMSCRIPTEN__)
// WebGL 2 lets no client wait on a fence (its longest wait is 0): the fences are only polled.
constexpr GLuint64 kWaitNanoseconds = 0;
#else
constexpr GLuint64 kWaitNanoseconds = 5'000'000'000ULL;  // a GPU this late is not waited for longer
#endif

}  // namespace

GpuPacer::~GpuPacer() {
    Clear();
}

void GpuPacer::Submitted(size_t triangles) {
    sinceFence_ += triangles;
    if (sinceFence_ < kTrianglesPerStep) return;
    sinceFence_ = 0;
    DriverTimer timer(driverSeconds_);
    // Fences the GPU has passed go first, so a frame after a pause starts with none outstanding.
    while (!fences_.empty() && glClientWaitSync(fences_.front(), 0, 0) != GL_TIMEOUT_EXPIRED) {
        glDeleteSync(fences_.front());
        fences_.pop_front();
    }
    const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return;
    fences_.push_back(fence);
    ++steps_;
    while (fences_.size() > kStepsAhead) {
        glClientWaitSync(fences_.front(), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        glDeleteSync(fences_.front());
        fences_.pop_front();
        ++waits_;
    }
}

void GpuPacer::Forget() {
    fences_.clear();
    sinceFence_ = 0;
}

void GpuPacer::Clear() {
    for (GLsync fence : fences_) glDeleteSync(fence);
    fences_.clear();
    sinceFence_ = 0;
}

}  // namespace hueleaf
