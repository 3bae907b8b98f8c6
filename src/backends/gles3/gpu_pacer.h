// Keeps the GPU's queue of submitted work short.
//
// A software GPU (Mesa's llvmpipe) bins every triangle of a flush into a scene before its threads
// draw it, a few hundred bytes each, and keeps a scene's memory after the scene is drawn until it
// happens to take that scene for new work. A frame that redraws a large picture whole submits
// far more triangles than the rasterizer drains while they come, so scenes pile up and their
// memory stays with the process (hundreds of megabytes on two cores). The pacer sets a fence after
// every kTrianglesPerStep triangles submitted and, once more than kStepsAhead of them are
// outstanding, waits for the oldest: the GPU still has a whole step queued while the CPU submits
// the next, and the driver never holds more than a few steps' triangles. A hardware GPU passes
// its fences long before they are waited for.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <deque>

namespace hueleaf {

class GpuPacer {
  public:
    // Measured at 10,000 parts: a whole redraw takes about a tenth longer paced on two cores (each
    // step is a scene of its own, and smaller steps cost more) and a twentieth on thirteen, and the
    // process keeps 280 MB instead of 540 on two cores with the picture open. Two steps ahead
    // sometimes kept one more scene's memory (295 MB); larger steps kept more on many cores.
    static constexpr size_t kTrianglesPerStep = 32768;
    static constexpr size_t kStepsAhead = 1;

    GpuPacer() = default;
    ~GpuPacer();  // the GL context must be current
    GpuPacer(const GpuPacer&) = delete;
    GpuPacer& operator=(const GpuPacer&) = delete;

    // Counts triangles just submitted; sets a fence and waits for an old one when due.
    void Submitted(size_t triangles);
    // Forgets the outstanding fences without waiting for them.
    void Clear();
    // Forgets them without a GL call: their context is gone.
    void Forget();

    size_t Steps() const { return steps_; }  // fences set so far
    size_t Waits() const { return waits_; }  // of them waited for
    // Seconds spent in the driver setting and waiting for fences so far: the GPU's time, not the
    // caller's.
    double DriverSeconds() const { return driverSeconds_; }

  private:
    std::deque<GLsync> fences_;
    size_t sinceFence_ = 0;
    size_t steps_ = 0;
    size_t waits_ = 0;
    double driverSeconds_ = 0.0;
};

}  // namespace hueleaf
