#include "services/rotate_animation.h"

#include <cmath>

#include "engine/time.h"

namespace hueleaf {

void RotateAnimation::FixedUpdate() {
    // Kept within one turn, so the angle keeps its precision however long the mark spins.
    transform().localRotation =
        std::fmod(transform().localRotation + kDegreesPerSecond * Time::deltaTime, 360.0f);
}

}  // namespace hueleaf
