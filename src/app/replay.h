// A replay: input events with the game time at which each one happens, read from a text file.
//
// One event per line, "TIME EVENT ARGS", times in seconds of game time, positions in pixels with
// the origin at the bottom-left of the window; '#' starts a comment:
//     0.50 press 360 640        primary button down (the mouse; a touch screen's first finger)
//     0.55 move 380 650         pointer moves
//     0.60 release 380 650      primary button up
//     1.00 touch-down 1 200 300 a finger (id, x, y); also touch-move and touch-up
//     2.00 wheel -1.5           wheel notches, > 0 away from the player
//     2.50 key Escape           a key by SDL name (the rest of the line: "AC Back") or keycode number
//     3.00 quit                 the player closes the window
//     3.50 context-loss         the window's GPU context is lost and a new one made
// Each event is delivered in the first frame whose time is at or after its time, in file order
// for equal times. A line that cannot be read is reported with its number and skipped.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace hueleaf {

struct TimedEvent {
    float time = 0.0f;  // seconds of game time
    InputEvent event;
};

class Replay {
  public:
    // Parses replay text; unreadable lines are logged as warnings (with `sourceName` and the line
    // number) and skipped.
    static Replay Parse(std::string_view text, const std::string& sourceName = "replay");
    // Reads and parses a file; a missing file is logged and gives an empty replay.
    static Replay Load(const std::string& path);

    // Appends the events due by `time` that were not taken yet.
    void TakeDue(float time, std::vector<InputEvent>& out);
    bool Finished() const { return next_ >= events_.size(); }
    // The game time of the next event not taken yet; infinity when none is left.
    float NextTime() const {
        return Finished() ? std::numeric_limits<float>::infinity() : events_[next_].time;
    }
    const std::vector<TimedEvent>& events() const { return events_; }

  private:
    std::vector<TimedEvent> events_;  // sorted by time, file order kept for equal times
    size_t next_ = 0;
};

}  // namespace hueleaf
