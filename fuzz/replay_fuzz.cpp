// A replay file as --replay reads it, then played out frame by frame.
#include <limits>

#include "app/replay.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    Replay replay = Replay::Parse(fuzz::Text(data, size), "fuzz");
    const size_t total = replay.events().size();
    std::vector<InputEvent> due;
    for (float time = 0.0f; time < 600.0f && !replay.Finished(); time += 0.5f) replay.TakeDue(time, due);
    replay.TakeDue(std::numeric_limits<float>::infinity(), due);
    fuzz::Expect(replay.Finished() && due.size() == total);
    return 0;
}
